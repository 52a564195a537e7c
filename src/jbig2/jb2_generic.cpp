#include "jbig2/jb2_generic.h"

#include <algorithm>
#include <cstdlib>

#include "codec/filter/fax_decoder.h"
#include "stream/ffs_buf.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// A stretch of a row above the pixel being decoded.
struct Reach {
  int left = 0;
  int right = -1;

  constexpr int Count() const { return left + right + 1; }
};

// With its adaptive pixels in their usual places, a template is one stretch in each of three rows.
// A context holds those pixels in reading order.
struct GenericTemplate {
  Reach two_above;
  Reach above;
  int before = 0;
  uint32_t typical_context = 0;
  size_t adaptive_count = 0;
  std::array<Jb2Offset, 4> adaptive{};
  std::array<int, 4> adaptive_bits{};

  constexpr int Bits() const { return two_above.Count() + above.Count() + before; }
};

constexpr GenericTemplate kTemplates[] = {
    {{2, 2}, {3, 3}, 4, 0x9B25, 4, {{{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}}, {4, 10, 11, 15}},
    {{1, 2}, {2, 3}, 3, 0x0795, 1, {{{3, -1}}}, {3}},
    {{1, 1}, {2, 2}, 2, 0x00E5, 1, {{{2, -1}}}, {2}},
    {{}, {3, 2}, 4, 0x0195, 1, {{{2, -1}}}, {4}}};

constexpr int kBitsPerByte = 8;

constexpr uint32_t LowBits(uint32_t bits, int count) { return bits & ((1u << count) - 1); }

// A region stops once it has decoded this many pixels past the end of its data: enough for what an
// encoder may leave out, and little work for damaged data.
constexpr int64_t kMaxPixelsPastEnd = int64_t{1} << 22;

// Counts the pixels of a row decoded once the data has run out; false when the region is to stop.
bool MayGoOn(const Jb2MQ& decoder, int width, int64_t& past_end, Jb2Budget* budget) {
  if (!decoder.PastEnd()) return true;
  past_end += width;
  if (budget) budget->SpendPastEnd(width);
  return past_end <= kMaxPixelsPastEnd && !decoder.RanOut();
}

// Three bytes of a row that slide along it: the one over the pixels being decoded, and its
// neighbours.
class RowWindow {
 public:
  RowWindow(const Jb2Bitmap& bitmap, int y)
      : next_(y < 0 ? nullptr : bitmap.Row(y)), end_(y < 0 ? nullptr : next_ + bitmap.stride()) {
    Advance();
  }

  void Advance() { bits_ = bits_ << 8 | (next_ != end_ ? *next_++ : 0); }
  // `bit` counts from the left of the middle byte.
  uint32_t Around(int bit, Reach reach) const {
    return LowBits(bits_ >> (15 - bit - reach.right), reach.Count());
  }
  // Whether Around gives 0 for all eight bits.
  bool IsBlank(Reach reach) const {
    return reach.Count() == 0 || Around(7, {reach.left + 7, reach.right}) == 0;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint32_t bits_ = 0;
};

// The pixels of one row of a bitmap, each some columns from where it is asked for.
class PixelRow {
 public:
  PixelRow() = default;
  // A shift so far that no column of a bitmap can reach the row leaves it out as well.
  PixelRow(const Jb2Bitmap& bitmap, int64_t y, int64_t shift)
      : pixels_(y >= 0 && y < bitmap.height() && std::abs(shift) <= kFarthestShift
                    ? bitmap.Row(static_cast<int>(y))
                    : nullptr),
        shift_(pixels_ ? static_cast<int>(shift) : 0),
        width_(pixels_ ? static_cast<uint32_t>(bitmap.width()) : 0) {}

  uint32_t At(int x) const {
    const auto column = static_cast<uint32_t>(x + shift_);  // those left of the bitmap wrap
    if (column >= width_) return 0;
    return (pixels_[column / kBitsPerByte] >> (kBitsPerByte - 1 - column % kBitsPerByte)) & 1;
  }

 private:
  static constexpr int64_t kFarthestShift = 2 * int64_t{Jb2Size::kMaxSide};

  const uint8_t* pixels_ = nullptr;
  int shift_ = 0;
  uint32_t width_ = 0;  // 0 where the bitmap lacks the row
};

Jb2Offset ReadOffset(Bio& reader) { return {reader.Read<int8_t>(), reader.Read<int8_t>()}; }

// Into a row that is white, leaving it untouched if the other is white too.
void CopyRow(Jb2Bitmap& bitmap, int from, int to) {
  const uint8_t* const source = bitmap.Row(from);
  const uint8_t* const end = source + bitmap.stride();
  if (std::find_if(source, end, [](uint8_t bits) { return bits != 0; }) != end)
    std::copy(source, end, bitmap.Row(to));
}

void CopyContexts(const std::vector<Jb2Context>& from, std::vector<Jb2Context>& to) {
  std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

}  // namespace

Jb2GenericCoder::Jb2GenericCoder(int template_number)
    : template_number_(template_number),
      adaptive_(kTemplates[template_number].adaptive),
      contexts_(size_t{1} << kTemplates[template_number].Bits()) {}

void Jb2GenericCoder::ReadAdaptivePixels(Bio& reader) {
  for (size_t i = 0; i < kTemplates[template_number_].adaptive_count; ++i)
    adaptive_[i] = ReadOffset(reader);
}

void Jb2GenericCoder::AdoptContexts(const Jb2GenericCoder& other) {
  CopyContexts(other.contexts_, contexts_);
}

// `kUsual`: no adaptive pixel has been moved and none is skipped.
template <int kTemplate, bool kUsual>
int Jb2GenericCoder::DecodeRow(Jb2MQ& shared_decoder, Jb2Bitmap& bitmap, int y,
                               const Jb2Bitmap* skip) {
  constexpr GenericTemplate kShape = kTemplates[kTemplate];
  Jb2MQ decoder = shared_decoder;
  Jb2Context* const contexts = contexts_.data();
  RowWindow two_above(bitmap, y - 2), above(bitmap, y - 1);
  uint8_t* out = bitmap.Row(y);
  // The rows of the adaptive pixels and of the skipped ones are found once for the row; a pixel
  // outside the bitmap, in a row or column that it lacks, is white.
  const int width = bitmap.width();
  std::array<PixelRow, 4> adaptive{};
  for (size_t i = 0; !kUsual && i < kShape.adaptive_count; ++i)
    adaptive[i] = PixelRow(bitmap, y + adaptive_[i].y, adaptive_[i].x);
  const PixelRow skipped_row = !kUsual && skip ? PixelRow(*skip, y, 0) : PixelRow();
  uint32_t decoded = 0;
  int decoded_bytes = 0;
  for (int x = 0; x < width; x += kBitsPerByte, ++out) {
    two_above.Advance();
    above.Advance();
    const int count = std::min(kBitsPerByte, width - x);
    if (kUsual && LowBits(decoded, kShape.before) == 0 && above.IsBlank(kShape.above) &&
        two_above.IsBlank(kShape.two_above) && decoder.SkipZeros(contexts[0], count))
      continue;
    ++decoded_bytes;
    const auto decode = [&](int bit) __attribute__((always_inline)) {
      uint32_t context = two_above.Around(bit, kShape.two_above);
      context = context << kShape.above.Count() | above.Around(bit, kShape.above);
      context = context << kShape.before | LowBits(decoded, kShape.before);
      for (size_t i = 0; !kUsual && i < kShape.adaptive_count; ++i) {
        const uint32_t pixel = adaptive[i].At(x + bit);
        const int place = kShape.adaptive_bits[i];
        context = (context & ~(1u << place)) | pixel << place;
      }
      const bool skipped = !kUsual && skipped_row.At(x + bit) != 0;
      decoded = decoded << 1 | (skipped ? 0 : decoder.DecodeBit(contexts[context]));
      // The byte so far, for adaptive pixels in this row; a white pixel leaves it as it was.
      if (!kUsual && (decoded & 1) != 0) *out = static_cast<uint8_t>(decoded << (7 - bit));
    };
    // Within a whole byte each pixel's place is a constant, and so is each shift of its context.
    if (count == kBitsPerByte) {
#pragma GCC unroll 8
      for (int bit = 0; bit < kBitsPerByte; ++bit) decode(bit);
    } else {
      for (int bit = 0; bit < count; ++bit) decode(bit);
    }
    // The bitmap is white, and white bytes are not stored: memory never touched costs nothing.
    const auto bits = static_cast<uint8_t>(decoded << (kBitsPerByte - count));
    if (bits != 0) *out = bits;
  }
  shared_decoder = decoder;
  return static_cast<int>(bitmap.stride()) + decoded_bytes * kBitsPerByte;
}

template <int kTemplate>
void Jb2GenericCoder::DecodeRows(Jb2MQ& decoder, Jb2Bitmap& bitmap, bool typical_prediction,
                                 const Jb2Bitmap* skip, Jb2Budget* budget) {
  const bool usual = !skip && adaptive_ == kTemplates[kTemplate].adaptive;
  uint32_t repeats = 0;
  int64_t past_end = 0;
  // A large region takes long: the page's watch hears of it, and it stops where the page's work
  // runs out, with the rest of it white. A row costs by the pixels decoded one by one.
  Jb2RowTally tally(kJb2DecodedPixelsPerStep);
  for (int y = 0; y < bitmap.height(); ++y) {
    int work = static_cast<int>(bitmap.stride()) + 1;  // for a row that repeats the one above
    if (typical_prediction)
      repeats ^= decoder.DecodeBit(contexts_[kTemplates[kTemplate].typical_context]);
    if (repeats != 0) {
      if (y > 0) CopyRow(bitmap, y - 1, y);
    } else if (!MayGoOn(decoder, bitmap.width(), past_end, budget)) {
      break;
    } else if (usual) {
      work = DecodeRow<kTemplate, true>(decoder, bitmap, y, skip);
    } else {
      work = DecodeRow<kTemplate, false>(decoder, bitmap, y, skip);
    }
    if (!tally.Count(work)) break;
  }
  tally.Flush();
}

void Jb2GenericCoder::Decode(Jb2MQ& decoder, Jb2Bitmap& bitmap, bool typical_prediction,
                             const Jb2Bitmap* skip, Jb2Budget* budget) {
  static constexpr std::array kByTemplate = {
      &Jb2GenericCoder::DecodeRows<0>, &Jb2GenericCoder::DecodeRows<1>,
      &Jb2GenericCoder::DecodeRows<2>, &Jb2GenericCoder::DecodeRows<3>};
  (this->*kByTemplate[template_number_])(decoder, bitmap, typical_prediction, skip, budget);
}

// A refinement's context holds four pixels of the bitmap and then those of the reference, both in
// reading order: all nine around the matching pixel for template 0, six of them for template 1.
Jb2RefinementCoder::Jb2RefinementCoder(int template_number)
    : template_number_(template_number), contexts_(size_t{1} << (template_number == 0 ? 13 : 10)) {}

void Jb2RefinementCoder::ReadAdaptivePixels(Bio& reader) {
  if (template_number_ == 0) adaptive_ = {ReadOffset(reader), ReadOffset(reader)};
}

void Jb2RefinementCoder::AdoptContexts(const Jb2RefinementCoder& other) {
  CopyContexts(other.contexts_, contexts_);
}

void Jb2RefinementCoder::Decode(Jb2MQ& decoder, Jb2Bitmap& bitmap, const Jb2Bitmap& reference,
                                int64_t dx, int64_t dy, bool typical_prediction,
                                Jb2Budget* budget) {
  // That in which only the matching pixel is black.
  const uint32_t typical_context = template_number_ == 0 ? 0x10 : 0x08;
  uint32_t typical = 0;
  int64_t past_end = 0;
  Jb2RowTally tally(kJb2DecodedPixelsPerStep);
  for (int y = 0; y < bitmap.height() && MayGoOn(decoder, bitmap.width(), past_end, budget); ++y) {
    if (!tally.Count(bitmap.width())) break;
    if (typical_prediction) typical ^= decoder.DecodeBit(contexts_[typical_context]);
    DecodeRow(decoder, bitmap, y, reference, -dx, y - dy, typical != 0);
  }
  tally.Flush();
}

void Jb2RefinementCoder::DecodeRow(Jb2MQ& decoder, Jb2Bitmap& bitmap, int y,
                                   const Jb2Bitmap& reference, int64_t reference_x,
                                   int64_t reference_y, bool typical) {
  constexpr uint32_t kAllBlack = 7;
  // Three pixels each: of the row above, and of the reference's rows above, level and below.
  // Their rows, and those of the adaptive pixels, are found once for the row.
  const PixelRow above_row(bitmap, y - 1, 1),
      upper_row(reference, reference_y - 1, reference_x + 1),
      level_row(reference, reference_y, reference_x + 1),
      lower_row(reference, reference_y + 1, reference_x + 1),
      own_row(bitmap, y + adaptive_[0].y, adaptive_[0].x),
      other_row(reference, reference_y + adaptive_[1].y, reference_x + adaptive_[1].x);
  uint32_t above = 0, upper = 0, level = 0, lower = 0;
  const auto slide_to = [&](int x) {
    above = LowBits(above << 1 | above_row.At(x), 3);
    upper = LowBits(upper << 1 | upper_row.At(x), 3);
    level = LowBits(level << 1 | level_row.At(x), 3);
    lower = LowBits(lower << 1 | lower_row.At(x), 3);
  };
  slide_to(-2);
  slide_to(-1);
  uint32_t pixel = 0;
  for (int x = 0; x < bitmap.width(); ++x) {
    slide_to(x);
    if (typical && upper == level && level == lower && (level == 0 || level == kAllBlack)) {
      pixel = level & 1;
    } else if (template_number_ == 0) {
      const uint32_t own = own_row.At(x), other = other_row.At(x);
      pixel =
          decoder.DecodeBit(contexts_[own << 12 | LowBits(above, 2) << 10 | pixel << 9 |
                                      other << 8 | LowBits(upper, 2) << 6 | level << 3 | lower]);
    } else {
      pixel = decoder.DecodeBit(contexts_[above << 7 | pixel << 6 | LowBits(upper >> 1, 1) << 5 |
                                          level << 2 | LowBits(lower, 2)]);
    }
    if (pixel != 0) bitmap.SetBlack(x, y);
  }
}

void Jb2_DecodeMMR(Bio& reader, Jb2Bitmap& bitmap) {
  if (bitmap.width() == 0) return;
  const ByteView data = reader.Rest();
  const Ref<FFs> source = FFsBuf::New(data);
  FaxDecoder decoder({.K = -1, .Columns = bitmap.width(), .BlackIs1 = 1});
  // Each row is decoded aside and stored unless it is white, as the arithmetic decoder does.
  veltrip::Buffer<uint8_t> row(bitmap.stride());
  Jb2RowTally tally(kJb2MmrPixelsPerStep);
  for (int y = 0;
       y < bitmap.height() && tally.Count(bitmap.width()) && decoder.DecodeRow(*source, row); ++y) {
    if (std::ranges::any_of(row, [](uint8_t bits) { return bits != 0; })) {
      std::ranges::copy(row, bitmap.Row(y));
      bitmap.ClearPadding(y);
    }
  }
  tally.Flush();
  decoder.SkipEndOfBlock(*source);
  reader.ReadBytes(data.size() - source->Available().size());
}

}  // namespace veltrip
