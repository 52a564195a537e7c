#include "pdf/content/pdf_image.h"

#include <algorithm>

#include "codec/filter/ffs_jpx.h"
#include "image/packed_samples.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/object/pdf_lexer.h"
#include "pdf/object/pdf_objects.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

constexpr int kMaxMaskNesting = 4;
// Decoding, converting and reducing a sample of 8 bits or more costs about as much as an eighth of
// an operator, and one of fewer bits less, by its bits, down to a quarter of that for one bit.
constexpr uint64_t kSamplesPerStep = 8;
constexpr int kFullDepth = 8;
constexpr int kLeastCountedDepth = 2;
constexpr int kDepths[] = {1, 2, 4, 8, 12, 16};

// Inline images may abbreviate their keys.
PdfItem* Entry(PdfStream& image, std::string_view key, std::string_view abbreviation) {
  PdfItem* value = image.Find(key);
  return value ? value : image.Find(abbreviation);
}

int IntEntry(PdfStream& image, std::string_view key, std::string_view abbreviation) {
  const int value = image.GetInt(key, 0);
  return value != 0 ? value : image.GetInt(abbreviation, 0);
}

Ref<FFs> OpenData(PdfStream& image, ContentCache* cache) {
  Ref<FFs> data;
  const auto error =
      rt_seh_filter([&] { data = cache ? cache->OpenImageData(image) : image.OpenRead(); });
  if (error && error->code == Error::Abort) rt_RethrowException(*error);
  if (error) rt_Warning_Message("Image stream failed to open");
  return data;
}

// A colour space in the dictionary takes the code stream's components as they are. Otherwise the
// rows are what the decoder makes of the file's own colour description.
void DescribeJpx(FFsJpx& decoder, ImageInfo& info, Ref<Clr>& space,
                 const std::optional<JpxFit>& fit) {
  if (space) decoder.KeepCodeStreamComponents(space->GetNComponents());
  if (fit) decoder.FitTo(*fit);
  decoder.HasData();  // decodes now, where that was deferred
  const JpxInfo decoded = decoder.GetInfo().value_or(JpxInfo());
  info.Width = decoded.width;
  info.Height = decoded.height;
  info.BitsPerComponent = decoded.bits;
  info.NComponents = decoded.components;
  if (info.MaskType == kStencilMask) info.MaskType = kNoMask;
  if (!space || space->GetNComponents() != info.NComponents) {
    space = CLR_GetDeviceSpace(info.NComponents);
  }
}

void CheckDescription(const ImageInfo& info, const Clr* space) {
  const bool known_depth = std::ranges::find(kDepths, info.BitsPerComponent) != std::end(kDepths);
  const int64_t row_bits =
      int64_t{info.Width} * info.NComponents * (known_depth ? info.BitsPerComponent : 0);
  if (info.Height <= 0 || row_bits <= 0 || !std::in_range<int32_t>(row_bits) ||
      (!space && info.MaskType != kStencilMask)) {
    ERR_Raise(PdfException::SyntaxError);
  }
}

std::vector<double> DefaultDecode(const ImageInfo& info, const Clr* space) {
  if (!space) return {0, 1};
  if (space->GetType() == ClrType::kIndexed) return {0, 1.0 * MaxSample(info.BitsPerComponent)};
  return space->GetRanges();
}

void ReadDecode(PdfStream& image, const Clr* space, ImageInfo& info) {
  auto* array = Cast<PdfArray>(Entry(image, "/Decode", "/D"));
  if (!array) return;
  const std::span decode = std::span(info.Decode).first(2 * info.NComponents);
  const int pairs = array->GetNumbersFrom(decode, 0) / 2;
  if (pairs == 0) return;
  if (pairs < info.NComponents) ERR_Raise(PdfException::SyntaxError);
  if (!std::ranges::equal(decode, DefaultDecode(info, space))) info.NDecode = pairs;
}

void ReadColorKey(PdfStream& image, ImageInfo& info) {
  PdfArray* ranges = image.GetArray("/Mask");
  const int count = 2 * info.NComponents;
  // Numbers beyond those of the components are left unread.
  if (!ranges || ranges->Count() < count || info.MaskType != kNoMask) return;
  ranges->GetIntsFrom(std::span(info.ColorKey).first(count), 0);
  info.MaskType = kColorKeyMask;
}

ImageInfo Describe(PdfStream& image, FFs& data, const PdfRes* resources, Ref<Clr>& space,
                   const std::optional<JpxFit>& fit) {
  ImageInfo info = {};
  info.Width = IntEntry(image, "/Width", "/W");
  info.Height = IntEntry(image, "/Height", "/H");
  if (image.GetBool("/ImageMask", false) || image.GetBool("/IM", false)) {
    info.MaskType = kStencilMask;
    info.NComponents = info.BitsPerComponent = 1;
  } else if (PdfItem* entry = Entry(image, "/ColorSpace", "/CS")) {
    space = PdfRes::ColorSpaceFromObject(resources, *entry);
    info.NComponents = space->GetNComponents();
    info.BitsPerComponent = IntEntry(image, "/BitsPerComponent", "/BPC");
  }
  if (auto* jpx = Cast<FFsJpx>(&data)) DescribeJpx(*jpx, info, space, fit);
  CheckDescription(info, space.get());
  ReadDecode(image, space.get(), info);
  ReadColorKey(image, info);
  info.ColorSpace = ToHeader(space.get());
  info.ObjectId = static_cast<int32_t>(image.GetObjNum());
  return info;
}

}  // namespace

// While an image's data is read, what its filters decode beyond the rows that reach the image is
// charged to the page as the bytes that the filters of content streams decode are, so that data
// that decodes to much that is passed over, such as fill bytes before the markers of a JPEG image,
// ends at the page's limit. The image's rows and what the filters may read ahead are free, since
// the samples are charged as they are read.
class PdfImage::DecodingWatch final : public WorkWatch {
 public:
  // The bytes of `wanted` rows may be decoded besides those delivered.
  DecodingWatch(DvProgress& progress, Decoding& decoding, uint64_t wanted)
      : progress_(progress),
        decoding_(decoding),
        start_(FFS_DecodedBytes()),
        allowed_(decoding.delivered + wanted + kReadAhead),
        watching_(*this) {}
  ~DecodingWatch() { decoding_.decoded += FFS_DecodedBytes() - start_; }
  DecodingWatch(const DecodingWatch&) = delete;
  DecodingWatch& operator=(const DecodingWatch&) = delete;

  void Step() override {
    const uint64_t decoded = decoding_.decoded + (FFS_DecodedBytes() - start_);
    const uint64_t excess = decoded > allowed_ ? decoded - allowed_ : 0;
    const uint64_t steps =
        (excess - std::min(excess, decoding_.charged)) / PdfDraw::kDecodedBytesPerStep;
    decoding_.charged += steps * PdfDraw::kDecodedBytesPerStep;
    if (!progress_.StepWork(steps)) ERR_Raise(PDE::LimitCheck);
  }
  bool Charge(uint64_t steps) override { return progress_.StepWork(steps); }

 private:
  static constexpr uint64_t kReadAhead = uint64_t{1} << 20;

  DvProgress& progress_;
  Decoding& decoding_;
  uint64_t start_;
  uint64_t allowed_;
  ScopedWorkWatch watching_;
};

Ref<PdfImage> PdfImage::New(const PdfRes* resources, PdfStream& stream, DvProgress* progress,
                            const std::optional<JpxFit>& fit, ContentCache* cache) {
  return Read({resources, progress, fit, cache}, stream, 0);
}

Ref<PdfImage> PdfImage::NewInline(PdfStore* doc, const PdfRes* resources, FFs& content,
                                  Ref<FFs> data, DvProgress* progress) {
  return New(resources, *PdfStream::ParseInline(doc, content, std::move(data)), progress);
}

// Once the page has taken all the work it may, the image ends, keeping the rows drawn, and so
// does the page after it.
int PdfImage::ReadRows(uint8_t* rows, int count) {
  if (!progress_) return FFsImageSource::ReadRows(rows, count);
  if (progress_->IsSpent()) return 0;
  const uint64_t row_bytes = GetInfo().BytesPerRow;
  int read = 0;
  const auto error = rt_seh_filter([&] {
    const DecodingWatch watch(*progress_, decoding_,
                              static_cast<uint64_t>(std::max(count, 0)) * row_bytes);
    read = FFsImageSource::ReadRows(rows, count);
  });
  if (error && !progress_->IsSpent()) rt_RethrowException(*error);
  decoding_.delivered += static_cast<uint64_t>(read) * row_bytes;
  const auto depth =
      static_cast<uint64_t>(std::clamp(BitsPerComponent(), kLeastCountedDepth, kFullDepth));
  constexpr uint64_t kBitsPerStep = kSamplesPerStep * kFullDepth;
  uncounted_bits_ += static_cast<uint64_t>(read) * static_cast<uint64_t>(Width()) *
                     static_cast<uint64_t>(NComponents()) * depth;
  progress_->Step(uncounted_bits_ / kBitsPerStep);
  uncounted_bits_ %= kBitsPerStep;
  return read;
}

void PdfImage::SkipPastInlineEnd(FFs& content) {
  for (int byte = content.GetC(); byte != kEndOfData; byte = content.GetC()) {
    if (byte != 'E' || content.PeekC() != 'I') continue;
    content.GetC();
    if (content.PeekC() == kEndOfData || PDF_IsWhiteSpace(content.PeekC())) return;
  }
  ERR_Raise(PDE::IOError);
}

PdfImage::PdfImage(const ImageInfo& info, Ref<FFs> data, bool is_inline)
    : FFsImageSource(info, std::move(data)), is_inline_(is_inline) {}

Ref<PdfImage> PdfImage::Read(const Reading& reading, PdfStream& stream, int depth) {
  if (depth > kMaxMaskNesting) ERR_Raise(PDE::LimitCheck);
  const Ref<FFs> data = OpenData(stream, reading.cache);
  if (!data) return nullptr;
  Ref<Clr> space;
  ImageInfo info;
  const auto describe = [&] {
    info = Describe(stream, *data, reading.resources, space, reading.fit);
  };
  if (reading.progress) {
    Decoding decoding;  // JPEG 2000 data is decoded here
    const DecodingWatch watch(*reading.progress, decoding, 0);
    describe();
  } else {
    describe();
  }
  Ref<PdfImage> image = Make<PdfImage>(info, data, stream.IsInline());
  image->progress_ = reading.progress;
  // JPEG 2000 data gives rows that depend on the size it is drawn at.
  if (reading.cache && !stream.IsInline() && !Cast<FFsJpx>(data.get())) {
    image->SetOrigin(reading.cache->IdentityOf(stream));
  }
  if (info.MaskType != kStencilMask) image->ReadMasks(reading, stream, depth + 1);
  return image;
}

void PdfImage::ReadMasks(const Reading& reading, PdfStream& stream, int depth) {
  PdfStream* soft = stream.GetStream("/SMask");
  PdfStream* source = soft ? soft : stream.GetStream("/Mask");
  const Ref<PdfImage> mask = source ? Read(reading, *source, depth) : nullptr;
  if (!mask) return;
  SetMask(soft && !mask->TryAsExplicitMask() ? kSoftMask : kExplicitMask, mask.get());
}

// A soft mask of one bit is an explicit mask with the opposite meaning of its samples.
bool PdfImage::TryAsExplicitMask() {
  constexpr double kInverted[] = {1, 0};
  const bool inverted = std::ranges::equal(GetDecode(), kInverted);
  if (BitsPerPixel() != 1 || (!inverted && !GetDecode().empty())) return false;
  ImageInfo info = GetInfo();
  info.NDecode = inverted ? 0 : 1;
  std::ranges::copy(kInverted, info.Decode);
  SetInfo(info);
  return true;
}

}  // namespace veltrip
