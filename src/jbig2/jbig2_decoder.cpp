/*
 * Walks through segments and turns them into results kept under their numbers or into paint on the
 * current page. Run reads a header, cuts the segment's data out of the stream and passes it to
 * Interpret, which stores dictionaries and tables and leaves regions to DecodeRegion. The data
 * gets a reader of its own, so a decoder that stops early does not shift the next header. Kept
 * results outlast a run, while the page and the budget start anew with it; an immediate region
 * needs page information before it.
 */
#include "jbig2/jbig2_decoder.h"

#include <algorithm>

#include "jbig2/jb2_halftone.h"
#include "jbig2/jb2_text.h"

namespace veltrip {
namespace {

// Of each kind of region there is the intermediate type, named here, and two immediate ones.
enum class SegmentType : uint8_t {
  kSymbolDictionary = 0,
  kTextRegion = 4,
  kPatternDictionary = 16,
  kHalftoneRegion = 20,
  kGenericRegion = 36,
  kRefinementRegion = 40,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kProfiles = 52,
  kTable = 53,
  kExtension = 62,
};

constexpr int kImmediateBit = 2;
constexpr int kLosslessBit = 1;
constexpr uint32_t kUnknown = UINT32_MAX;
constexpr size_t kRegionHeaderSize = 17;

// Types 38 and 39 both reduce to 36, a generic region. The kind has to be checked as well as the
// bit, since 50, the end of a stripe, has the same bit set.
bool IsImmediateRegion(int type) {
  using enum SegmentType;
  const auto kind = static_cast<SegmentType>(type & ~(kImmediateBit | kLosslessBit));
  return (type & kImmediateBit) != 0 && (kind == kTextRegion || kind == kHalftoneRegion ||
                                         kind == kGenericRegion || kind == kRefinementRegion);
}

// Skips the flags that say which segments will be needed again: all results are kept.
uint32_t ReadReferredCount(Bio& reader) {
  constexpr uint32_t kLongForm = 7, kLongCountMask = 0x1FFFFF;
  const uint32_t short_count = reader.ReadBits(3);
  if (short_count != kLongForm) return short_count;
  const uint32_t count = reader.ReadBits(29) & kLongCountMask;
  // One bit for each referred segment and one for this segment, in whole bytes: 7 segments take 1
  // byte, 8 take 2.
  reader.ReadBytes(count / 8 + 1);
  return count;
}

// Members are initialized in the order of their declaration, which is therefore the order of the
// bits. The last flag is taken before the template is tested, and counts only with template 0.
struct GenericFlags {
  explicit GenericFlags(Jb2Flags flags)
      : mmr(flags.TakeFlag()),
        template_number(flags.Take(2)),
        typical_prediction(flags.TakeFlag()),
        extended_template(flags.TakeFlag() && template_number == 0) {}

  bool mmr;
  int template_number;
  bool typical_prediction;
  bool extended_template;
};

// A generic region of unknown length runs to an end mark and the count of its rows.
size_t MeasureGenericRegion(Bio reader) {
  const size_t available = reader.Rest().size();
  reader.ReadBytes(kRegionHeaderSize);
  const GenericFlags flags(Jb2Flags(reader.Read<uint8_t>()));
  // Passed over before the search, so that the bytes of these positions are not taken for the
  // mark.
  if (!flags.mmr) Jb2GenericCoder(flags.template_number).ReadAdaptivePixels(reader);
  using namespace std::string_view_literals;
  // The literals must be string views: as a plain C string the mark of two zero bytes would have
  // length 0 and be found at once.
  const std::string_view mark = flags.mmr ? "\0\0"sv : "\xFF\xAC"sv;
  const size_t position = AsText(reader.Rest()).find(mark);
  if (position == std::string_view::npos) ERR_Raise(Error::EOFError);
  reader.ReadBytes(position + mark.size() + sizeof(uint32_t));
  return available - reader.Rest().size();
}

Jb2Bitmap GenericRegion(Jb2SegmentInput& input, Jb2Size size) {
  const GenericFlags flags(Jb2Flags(input.reader.Read<uint8_t>()));
  Jb2Bitmap bitmap(size, input.budget);
  if (flags.mmr) {
    Jb2_DecodeMMR(input.reader, bitmap);
    return bitmap;
  }
  if (flags.extended_template) Jb2_RaiseFormatError();
  Jb2GenericCoder coder(flags.template_number);
  coder.ReadAdaptivePixels(input.reader);
  Jb2MQ decoder(input.reader.Rest());
  coder.Decode(decoder, bitmap, flags.typical_prediction, nullptr, &input.budget);
  return bitmap;
}

}  // namespace

// For an immediate region `type` holds the intermediate type of its kind, and `immediate` tells
// the two apart. The pointers lead into `segments_`, whose elements stay in place when others are
// added.
struct JBig2Decoder::Header {
  uint32_t number = 0;
  SegmentType type = SegmentType::kSymbolDictionary;
  bool immediate = false;
  std::vector<const Jb2Segment*> referred;
  uint32_t length = 0;
};

const Jb2Segment* JBig2Decoder::GetSegment(uint32_t number) const {
  const auto found = segments_.find(number);
  return found == segments_.end() ? nullptr : &found->second;
}

JBig2Decoder::Header JBig2Decoder::ReadHeader(Bio& reader) const {
  constexpr uint32_t kByteNumbers = 256, kShortNumbers = 65536;
  Header header = {reader.Read<uint32_t>()};
  Jb2Flags flags(reader.Read<uint8_t>());
  const int type = flags.Take(6);
  header.immediate = IsImmediateRegion(type);
  header.type =
      static_cast<SegmentType>(header.immediate ? type & ~(kImmediateBit | kLosslessBit) : type);

  const uint32_t count = ReadReferredCount(reader);
  // A segment refers to numbers below its own, so its own number sets their width: segment 256
  // refers to 255 at most and needs 8 bits, segment 257 needs 16.
  const int number_bits = header.number <= kByteNumbers    ? 8
                          : header.number <= kShortNumbers ? 16
                                                           : 32;
  // The short form leaves five flag bits of its byte unread.
  reader.Align();
  // Numbers without a result are read but dropped, so `referred` can be shorter than `count`.
  for (uint32_t i = 0; i < count; ++i)
    if (const Jb2Segment* segment = GetSegment(reader.ReadBits(number_bits)))
      header.referred.push_back(segment);
  reader.ReadBytes(flags.TakeFlag() ? sizeof(uint32_t) : 1);  // the page it belongs to
  header.length = reader.Read<uint32_t>();
  return header;
}

JBig2Decoder::Stop JBig2Decoder::Run(Bio& reader) {
  page_.reset();
  budget_ = {};
  while (!reader.Rest().empty()) {
    Header header;
    // Only the header is read under the filter; faults in measuring or interpreting the segment
    // pass through to the caller.
    if (rt_seh_filter([&] { header = ReadHeader(reader); })) {
      reader = Bio();
      break;
    }
    const bool measured = header.length == kUnknown && header.type == SegmentType::kGenericRegion;
    // A length beyond the data is cut to what is there: 500 with 120 bytes left gives 120. An
    // unknown length on other types takes all the rest in this way.
    const size_t length = measured ? MeasureGenericRegion(reader)
                                   : std::min<size_t>(header.length, reader.Rest().size());
    Jb2SegmentInput input = {Bio(reader.ReadBytes(length)), std::move(header.referred), budget_};
    // The segment's data has been consumed by now, so the next run starts at the segment after it.
    if (header.type == SegmentType::kEndOfPage) return Stop::kEndOfPage;
    if (header.type == SegmentType::kEndOfFile) return Stop::kEndOfFile;
    Interpret(header, input);
  }
  return Stop::kEndOfData;
}

void JBig2Decoder::Interpret(const Header& header, Jb2SegmentInput& input) {
  switch (header.type) {
    case SegmentType::kSymbolDictionary:
      segments_.insert_or_assign(header.number, Jb2SymDict::FromSegment(input));
      break;
    case SegmentType::kPatternDictionary:
      segments_.insert_or_assign(header.number, Jb2PatDict::FromSegment(input));
      break;
    case SegmentType::kTable:
      segments_.insert_or_assign(header.number, Jb2Huffman::FromSegment(input.reader));
      break;
    case SegmentType::kTextRegion:
    case SegmentType::kHalftoneRegion:
    case SegmentType::kGenericRegion:
    case SegmentType::kRefinementRegion:
      DecodeRegion(header, input);
      break;
    case SegmentType::kPageInformation:
      BeginPage(input.reader);
      break;
    case SegmentType::kEndOfStripe:
      // The segment gives the number of the stripe's last row, so row 99 means a height of 100.
      // The sum is made in 64 bits because the largest number would wrap to 0.
      if (input.reader.Rest().size() >= sizeof(uint32_t))
        ExtendPage(int64_t{input.reader.Read<uint32_t>()} + 1);
      break;
    case SegmentType::kProfiles:
    case SegmentType::kExtension:
      break;
    default:
      ERR_RaiseMsg(Error::SyntaxError, "unrecognized segment type in JBIG2 stream");
  }
}

void JBig2Decoder::BeginPage(Bio& reader) {
  constexpr uint8_t kBlackFlag = 0x04;
  constexpr uint16_t kStripeSizeMask = 0x7FFF;
  const uint32_t width = reader.Read<uint32_t>();
  const uint32_t height = reader.Read<uint32_t>();
  reader.ReadBytes(2 * sizeof(uint32_t));  // the resolution
  page_is_black_ = (reader.Read<uint8_t>() & kBlackFlag) != 0;
  const uint32_t stripe_size = reader.Read<uint16_t>() & kStripeSizeMask;
  page_grows_ = height == kUnknown;
  // A page of unknown height begins with one stripe and grows as stripes end or immediate regions
  // reach further down.
  const int64_t rows = page_grows_ ? stripe_size : height;
  page_ = Jb2Bitmap({width, std::min(rows, RowsRead(width))}, budget_);
  // A black page is stored inverted, so a decoded region could not simply take its place.
  page_is_blank_ = !page_is_black_;
}

int64_t JBig2Decoder::RowsRead(uint32_t width) const {
  const uint64_t stride = (uint64_t{width} + 7) / 8;
  if (stride == 0) return INT64_MAX;
  // Rounds up without an addition that could overflow at the default limit. A width of 20 has a
  // stride of 3, so a limit of 10 bytes gives 3 + 1 = 4 rows.
  const uint64_t rows = page_limit_ / stride + (page_limit_ % stride != 0);
  return static_cast<int64_t>(std::min<uint64_t>(rows, INT64_MAX));
}

void JBig2Decoder::ExtendPage(int64_t height) {
  if (page_ && page_grows_)
    page_->GrowTo(std::min(height, RowsRead(page_->width())), false, budget_);
}

Jb2Bitmap& JBig2Decoder::Page() {
  if (!page_) Jb2_RaiseFormatError();
  return *page_;
}

void JBig2Decoder::DecodeRegion(const Header& header, Jb2SegmentInput& input) {
  Bio& reader = input.reader;
  const uint32_t width = reader.Read<uint32_t>();
  uint32_t height = reader.Read<uint32_t>();
  const int64_t x = reader.Read<int32_t>();
  const int64_t y = reader.Read<int32_t>();
  Jb2Flags flags(reader.Read<uint8_t>());
  const auto op = static_cast<Jb2Operator>(flags.Take(3));
  if (flags.TakeFlag()) Jb2_RaiseFormatError();  // the region is in colour
  // The true row count stands in the last four bytes, where MeasureGenericRegion ended the data.
  // It has to replace the header's height before the page is extended and the rows are cut;
  // `reader` itself does not move.
  if (header.length == kUnknown && header.type == SegmentType::kGenericRegion)
    height = Bio(reader.Rest().last(sizeof(uint32_t))).Read<uint32_t>();
  if (header.immediate) ExtendPage(y + height);
  // Rows are decoded from the top, and those below the page would not be seen, so they are not
  // decoded. A halftone region skips its cells by where they lie in all of it, so it stays whole.
  int64_t rows = height;
  if (header.immediate && header.type != SegmentType::kHalftoneRegion)
    rows = std::clamp<int64_t>(Page().height() - y, 0, rows);
  const Jb2Size size(width, rows);
  // A region that is all of a blank page becomes the page, so that a large one is not held twice.
  const bool is_page =
      header.immediate && page_is_blank_ && !page_grows_ && x == 0 && y == 0 &&
      size.width() == Page().width() && size.height() == Page().height() &&
      header.type != SegmentType::kRefinementRegion &&
      (op == Jb2Operator::kOr || op == Jb2Operator::kXor || op == Jb2Operator::kReplace);
  // Or, xor and replace on white all give the region's own pixels, so nothing of the old page is
  // needed. A refinement is excluded because it may read the page while it is decoded.
  if (is_page) page_.reset();

  Jb2Bitmap region = header.type == SegmentType::kTextRegion       ? Jb2_TextRegion(input, size)
                     : header.type == SegmentType::kHalftoneRegion ? Jb2_HalftoneRegion(input, size)
                     : header.type == SegmentType::kGenericRegion
                         ? GenericRegion(input, size)
                         : RefinementRegion(input, size, x, y);
  if (is_page) {
    page_ = std::move(region);
  } else if (header.immediate) {
    Page().Compose(region, x, y, op, budget_, page_is_black_);
  } else {
    segments_.insert_or_assign(header.number, std::move(region));
  }
  if (header.immediate) page_is_blank_ = false;
}

// Refines an intermediate region, or without one the page's own pixels at that place.
Jb2Bitmap JBig2Decoder::RefinementRegion(Jb2SegmentInput& input, Jb2Size size, int64_t x,
                                         int64_t y) {
  Jb2Flags flags(input.reader.Read<uint8_t>());
  Jb2RefinementCoder coder(flags.Take(1));
  coder.ReadAdaptivePixels(input.reader);
  const std::vector<const Jb2Bitmap*> regions = input.Referred<Jb2Bitmap>();
  // The page's pixels are copied out first; an empty bitmap stands in when a referred region
  // serves as the reference.
  const Jb2Bitmap of_page =
      regions.empty() ? Page().Extract(x, y, size, budget_, page_is_black_) : Jb2Bitmap();
  Jb2Bitmap refined(size, budget_);
  Jb2MQ decoder(input.reader.Rest());
  // Both bitmaps share their top left corner, hence the zero offsets. The template bit was taken
  // above, so the flag taken here is the one for typical prediction.
  coder.Decode(decoder, refined, regions.empty() ? of_page : *regions.front(), 0, 0,
               flags.TakeFlag(), &budget_);
  return refined;
}

}  // namespace veltrip
