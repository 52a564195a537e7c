#include "driver/image_sender.h"

#include <algorithm>
#include <vector>

#include "color/clr_cms.h"
#include "color/clr_index.h"
#include "color/clr_pat.h"
#include "driver/compressed_image.h"
#include "driver/image_runs.h"
#include "driver/transfer_tables.h"
#include "image/color_key.h"
#include "image/image_buffer.h"
#include "image/image_decoder.h"
#include "image/pipeline.h"
#include "image/resample.h"
#include "image/stream_image.h"
#include "runtime/pse.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

bool IsIndexed(const Clr& space) { return space.GetType() == ClrType::kIndexed; }

// The work of reducing an image goes by its stated size, however little data there is.
void RequireSensibleSize(const Image& image) {
  constexpr int kLongestSide = 1 << 20;
  if (std::max(image.Width(), image.Height()) > kLongestSide) {
    ERR_RaiseMsg(Error::LimitCheck, "image too large");
  }
}

// The model that a space's samples are in as they stand; for other spaces, their type's code.
ColorModel ModelOfSamples(const Clr& space) {
  if (IsIndexed(space)) return ModelOfSamples(*space.GetBase());
  if (space.GetType() == ClrType::kCalGray) return ColorModel::kGray;
  if (space.GetType() == ClrType::kCalRgb) return ColorModel::kRgb;
  return static_cast<ColorModel>(space.GetType());
}

bool IsBlackOrWhite(const Clr& color) {
  constexpr double kTolerance = 2.0 / UINT8_MAX;
  const auto [darkest, lightest] = std::ranges::minmax(color.GetRgb());
  return lightest <= kTolerance || darkest >= 1 - kTolerance;
}

// The stencil in the form in which set bits paint.
Ref<ImageSource> WithSetBitsPainting(const Ref<ImageSource>& stencil) {
  if (stencil->IsDecodeInverted()) return stencil;
  ImageInfo info = stencil->GetInfo();
  info.NDecode = 1;
  info.Decode[0] = 1;
  info.Decode[1] = 0;
  return Make<ImageSourceNot>(stencil, info);
}

// A mask as single bits of which the set ones hide, whether it holds those or opacities.
Ref<ImageSource> AsHidingBits(const Ref<ImageSource>& mask, bool holds_opacity) {
  ImageInfo info = WithPixelFormat(mask->GetInfo(), 1, 1);
  info.NDecode = 0;
  info.MaskType = kNoMask;
  Ref<ImageSource> bits = mask;
  if (mask->BitsPerComponent() != 1) {
    bits = Make<ImageDecoder>(mask, 1, false, std::span<const double>());
  }
  if (mask->IsDecodeInverted() != holds_opacity) return Make<ImageSourceNot>(bits, info);
  return Make<ImageSourceFilter>(bits, info);
}

// The same with the sense turned over: the set bits show.
Ref<ImageSource> AsShowingBits(const Ref<ImageSource>& mask, bool holds_opacity) {
  return AsHidingBits(mask, !holds_opacity);
}

// Bytes of the share of set bits as the coverage with which a stencil paints.
Ref<ImageSource> AsCoverage(const Ref<ImageSource>& levels) {
  ImageInfo info = levels->GetInfo();
  info.NDecode = 0;
  info.MaskType = kSoftStencilMask;
  return Make<ImageSourceFilter>(levels, info);
}

}  // namespace

// Passes the rows of a source on, and keeps a copy of each in a buffer of the same description.
class RecordedImageSource final : public ImageSource {
  GCO_CLASS(RecordedImageSource, ImageSource);

 public:
  explicit RecordedImageSource(Ref<ImageSource> source)
      : ImageSource(source->GetInfo()),
        source_(std::move(source)),
        copy_(ImageBuffer::New(source_->GetInfo())) {}

  int ReadRows(uint8_t* rows, int count) override {
    const int read = source_->ReadRows(rows, count);
    for (int i = 0; i < read; ++i) Record(rows + RowSize() * static_cast<size_t>(i));
    return read;
  }
  const uint8_t* BorrowRow(uint8_t* scratch) override {
    const uint8_t* row = source_->BorrowRow(scratch);
    if (row) Record(row);
    return row;
  }
  // The rows are read all the same, into the copy.
  int SkipRows(int count) override {
    int done = 0;
    while (done < count && rows_ < Height() && source_->ReadRows(copy_->Row(rows_), 1) == 1) {
      ++rows_;
      ++done;
    }
    return done;
  }

  // Reads the rows that were not asked for, and answers the copy if the source delivered them all.
  Ref<ImageBuffer> Finish() {
    SkipRows(Height() - rows_);
    return rows_ == Height() ? copy_ : nullptr;
  }

 private:
  void Record(const uint8_t* row) {
    if (rows_ < Height()) std::copy_n(row, RowSize(), copy_->Row(rows_++));
  }

  Ref<ImageSource> source_;
  Ref<ImageBuffer> copy_;
  int rows_ = 0;
};

ImageSender::~ImageSender() = default;

ImageSender::ImageSender(DvPsi& device, Image& image, const ImageQuad& quad)
    : device_(device), caps_(device.caps()), source_(image.OpenSource()) {
  RT_ASSERT(source_);
  const GxPoint across = quad[1] - quad[0];
  const GxPoint down = quad[2] - quad[0];
  matrix_ = {across.x, across.y, down.x, down.y, quad[0].x, quad[0].y};
  if (caps_.image_indexed) {
    converts_ = caps_.image_any_space ? DriverConverts::kAllSpaces : DriverConverts::kDirectSpaces;
  }
}

void ImageSender::Draw() {
  if (source_->Width() == 0 || source_->Height() == 0 || !matrix_.IsFinite()) return;
  if (IsStencil() && source_->BitsPerPixel() != 1) ERR_RaiseMsg(Error::RangeCheck, "invalid mask");
  space_ = IsStencil() ? device_.GetAttributes().fill_color : source_->GetColorSpace();
  if (!space_) space_ = CLR_GetDeviceSpace(source_->NComponents());
  if (space_->IsNone()) return;
  space_->SetColorMode(ColorMode::kImage);
  SeparateMask();
  RequireSensibleSize(*source_);
  if (mask_) RequireSensibleSize(*mask_);
  if (IsStencil() && caps_.stencils_as_images && !FillsWithPattern()) TurnStencilIntoImage();

  const Offer offer = IsSendable() ? OfferImage() : Offer::kRefused;
  if (offer == Offer::kTaken) SendSamples();
  if (offer == Offer::kRefused) SendPolygons();
}

bool ImageSender::FillsWithPattern() const {
  return IsStencil() && space_->GetType() == ClrType::kPattern;
}

void ImageSender::SeparateMask() {
  if (source_->GetInfo().MaskType == kColorKeyMask) {
    source_ = Make<ImageExplicitFromChromaKey>(source_);
  }
  Image* mask = source_->GetInfo().MaskType >= kExplicitMask ? source_->GetMask() : nullptr;
  if (!mask || mask->Width() == 0 || mask->Height() == 0) return;
  if (mask->NComponents() != 1) ERR_RaiseMsg(Error::SyntaxError, "invalid mask");
  mask_ = mask->OpenSource();
  soft_mask_ = source_->GetInfo().MaskType == kSoftMask;
  // A mask made of a colour key has the number of the image.
  if (!Cast<ImageExplicitFromChromaKey>(source_)) mask_object_ = mask->GetInfo().ObjectId;
}

// An image of the fill colour all over, with the stencil as its mask.
void ImageSender::TurnStencilIntoImage() {
  constexpr int kEntries = 2;
  std::vector<uint8_t> table;
  for (int entry = 0; entry < kEntries; ++entry) {
    for (const double value : space_->GetRgb()) {
      table.push_back(static_cast<uint8_t>(RoundToPixel(ClampUnit(value) * UINT8_MAX)));
    }
  }
  space_ = ClrIndex::New(CLR_NewDeviceSpace(ComponentsOf(ColorModel::kRgb)), kEntries, table);
  mask_ = source_;
  ImageInfo info = MakeImageInfo(mask_->Width(), mask_->Height(), 1, 1);
  info.ColorSpace = space_.get();
  source_ = ImageBuffer::New(info)->OpenSource();
}

// An image and its mask are brought to the finer of their resolutions. Samples that the driver is
// to interpret cannot be averaged, so then the mask gives way.
ImageSize ImageSender::CommonSize() const {
  if (!mask_ || converts_ != DriverConverts::kNothing) return {source_->Width(), source_->Height()};
  return {std::max(source_->Width(), mask_->Width()), std::max(source_->Height(), mask_->Height())};
}

// The size is settled for the whole image, so that all bands of a page get the same samples.
bool ImageSender::Place(ImageSize size) {
  size_ = size;
  visible_ = {0, 0, size.width, size.height};
  const std::optional<GxRect> clip = caps_.image_cropping ? device_.GetClipRect() : std::nullopt;
  if (clip) visible_ = VisibleSamples(size, matrix_, *clip);
  return !visible_.IsEmpty();
}

// The image start.

bool ImageSender::IsSendable() const {
  constexpr int kShortestRow = 32;
  const DvAttributes& attributes = device_.GetAttributes();
  if (!caps_.image || attributes.image_clipper || FillsWithPattern()) return false;
  if (mask_) return caps_.image_mask;
  const bool single_row = source_->Height() == 1 && device_.glyph_depth_ == 0;
  if (IsStencil()) return caps_.image_mask && !single_row;
  return !single_row || source_->Width() >= kShortestRow;
}

ImageSender::Offer ImageSender::OfferImage() {
  ImageSize size = CommonSize();
  if (converts_ == DriverConverts::kNothing && !caps_.no_image_reduction) {
    const bool one_bit = source_->BitsPerPixel() == 1;
    size = ReduceImageSize(size, one_bit, matrix_, device_.image_limits_, caps_);
  }
  if (!Place(size)) return Offer::kFinished;
  for (;;) {
    args_ = {};
    DescribePlacement();
    DescribeSamples();
    if (PassCompressed()) return Offer::kFinished;
    const DvAnswer answer = device_.Paint(DvRequest::kImgStr, &args_, space_.get());
    if (answer == DvAnswer::kDone) return Offer::kTaken;
    if (answer == DvAnswer::kFailed) return Offer::kFinished;
    if (converts_ == DriverConverts::kNothing) return Offer::kRefused;
    converts_ = converts_ == DriverConverts::kAllSpaces ? DriverConverts::kDirectSpaces
                                                        : DriverConverts::kNothing;
  }
}

void ImageSender::DescribePlacement() {
  const double width = size_.width;
  const double height = size_.height;
  const GxRect window = {visible_.x0 / width, visible_.y0 / height, visible_.x1 / width,
                         visible_.y1 / height};
  args_.width = visible_.Width();
  args_.height = visible_.Height();
  args_.whole_matrix = matrix_;
  args_.window = window;
  args_.matrix = GxMatrix{window.Width(), 0, 0, window.Height(), window.x0, window.y0} * matrix_;
  ImageQuad quad = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  args_.matrix.TransformPoints(quad);
  std::ranges::transform(quad, args_.corners.begin(), GxIPt::Floor);
  args_.alpha = static_cast<float>(device_.GetAttributes().fill_alpha);
  args_.source = source_.get();
}

void ImageSender::DescribeSamples() {
  args_.color_model = caps_.native_color;
  args_.bits_per_component = args_.components = 1;
  bit_levels_ = false;
  if (IsStencil()) {
    args_.kind = DvImageKind::kStencil;
    args_.color = device_.FillColor();
    DescribeBitLevels();
    return;
  }
  if (DescribeTwoColors()) return;

  args_.kind = DvImageKind::kColor;
  if (mask_) {
    // A reduced mask averages its bits into opacities.
    const bool opacities = soft_mask_ || IsReduced(*mask_);
    args_.mask_kind = opacities && caps_.image_alpha ? DvMaskKind::kAlpha : DvMaskKind::kStencil;
  }
  const bool deep = source_->BitsPerComponent() > 8 && caps_.image_16bit && !IsIndexed(*space_);
  args_.bits_per_component = deep ? 16 : 8;
  const ColorModel own_model = ModelOfSamples(*space_);
  if (converts_ == DriverConverts::kNothing) {
    const bool stays_gray =
        caps_.image_gray && own_model == ColorModel::kGray && args_.mask_kind != DvMaskKind::kAlpha;
    args_.color_model = stays_gray ? ColorModel::kGray : caps_.img_native_color;
    args_.components = IsDeviceModel(args_.color_model)
                           ? ComponentsOf(args_.color_model)
                           : static_cast<int>(space_->GetResolvedValues().size());
    return;
  }
  const bool looked_up = converts_ == DriverConverts::kDirectSpaces && IsIndexed(*space_);
  args_.color_space = looked_up ? space_->GetBase() : space_.get();
  args_.color_model = own_model == ColorModel::kUnknown ? caps_.img_native_color : own_model;
  args_.components = args_.color_space->GetNComponents();
}

bool ImageSender::DescribeTwoColors() {
  if (mask_ || source_->BitsPerPixel() != 1 || !(caps_.image_two_color || caps_.image_mono)) {
    return false;
  }
  const std::span<const double> decode = source_->GetDecode();
  std::array<Ref<Clr>, 2> colors;
  for (size_t bit = 0; bit < colors.size(); ++bit) {
    colors[bit] = space_->Clone();
    colors[bit]->SetValues({decode.empty() ? static_cast<double>(bit) : decode[bit]});
  }
  const bool gray = !IsIndexed(*space_) && ModelOfSamples(*space_) == ColorModel::kGray;
  if (!caps_.image_two_color && !gray &&
      !(IsBlackOrWhite(*colors[0]) && IsBlackOrWhite(*colors[1]))) {
    return false;
  }
  args_.kind = DvImageKind::kTwoColor;
  args_.color0 = device_.ToDvColor(*colors[0]);
  args_.color = device_.ToDvColor(*colors[1]);
  DescribeBitLevels();
  return true;
}

bool ImageSender::IsReduced(const Image& image) const {
  return size_.width < image.Width() || size_.height < image.Height();
}

// Bits that are reduced go as the mean of those under each sample, where the driver takes that.
void ImageSender::DescribeBitLevels() {
  bit_levels_ = caps_.image_levels && IsReduced(*source_);
  if (bit_levels_) args_.bits_per_component = 8;
}

bool ImageSender::PassCompressed() {
  const DvContext& context = device_.context_;
  if (!caps_.image_compressed || mask_ || IsStencil() || context.state->transfer) return false;
  const ColorModel model = IsIndexed(*space_) ? ColorModel::kUnknown : ModelOfSamples(*space_);
  const bool icc = space_->GetType() == ClrType::kIccBased && device_.grab_icc_jpeg_;
  if (model != ColorModel::kGray && model != ColorModel::kRgb && !icc) return false;
  std::optional<DvCompressedImageArgs> compressed = FindCompressedData(*source_, icc);
  if (!compressed) return false;

  DvImageArgs whole = args_;
  whole.width = source_->Width();
  whole.height = source_->Height();
  whole.matrix = matrix_;
  whole.window = DvImageArgs().window;
  whole.color_model = icc ? DeviceModelOf(source_->NComponents()) : model;
  compressed->image = &whole;
  compressed->in_program = compressed->encoded == context.program;
  return device_.Paint(DvRequest::kCompressedImage, &*compressed, space_.get()) == DvAnswer::kDone;
}

// The samples.

// Converts a source and brings it to the size and the part that are sent.
// With `levels`, the converted source has one-bit samples that are averaged into bytes.
Ref<ImageSource> ImageSender::Fit(
    Ref<ImageSource> source, bool levels,
    FunctionRef<Ref<ImageSource>(const Ref<ImageSource>&)> convert) const {
  if (size_ == ImageSize{source->Width(), source->Height()}) return convert(Crop(source));
  return Crop(Reduce(convert(source), levels));
}

Ref<ImageSource> ImageSender::Reduce(const Ref<ImageSource>& converted, bool levels) const {
  if (levels) return Make<BitLevelSizer>(converted, size_.width, size_.height);
  return SizeImageSource::New(converted, size_.width, size_.height);
}

// The part of the whole image, at the size it is sent, that is sent.
Ref<ImageSource> ImageSender::Crop(const Ref<ImageSource>& whole) const {
  if (visible_ == GxIRect{0, 0, size_.width, size_.height}) return whole;
  return CropImageSource::New(whole, visible_);
}

Ref<ImageSource> ImageSender::ConvertColors(const Ref<ImageSource>& source) const {
  if (args_.kind == DvImageKind::kStencil) return WithSetBitsPainting(source);
  if (args_.kind == DvImageKind::kTwoColor) return source;
  if (converts_ != DriverConverts::kNothing) {
    Ref<ImageSource> decoded = ImageSource_Decode(source, args_.bits_per_component);
    if (args_.color_space == space_.get()) return decoded;
    return Make<ImageResolveIndirect>(decoded, *Cast<ClrIndirect>(space_));
  }
  const ColorModel model = args_.color_model;
  std::optional<ColorLayout> layout;
  if (IsDeviceModel(model)) layout = static_cast<ColorLayout>(model);
  Ref<ImageSource> converted = ImageSource_BuildPipeline(source, args_.bits_per_component, layout);
  const std::span<const DvTransferTable> tables = TransferTablesFor(*device_.context_.state, model);
  if (tables.empty()) return converted;
  return Make<ImageGammaConverter>(converted, tables, model == ColorModel::kCmyk);
}

Ref<ImageSource> ImageSender::ConvertMask(const Ref<ImageSource>& mask) const {
  if (args_.mask_kind != DvMaskKind::kAlpha) return AsHidingBits(mask, soft_mask_);
  if (!soft_mask_) return AsShowingBits(mask, false);
  if (mask->BitsPerComponent() == 8 && mask->GetDecode().empty()) return mask;
  return Make<ImageDecoder>(mask, 8, false, mask->GetDecode());
}

// A mask that is reduced is read from what the page kept of it, where it can be, and else kept
// for the next time, when it is drawn for the second time at that size.
Ref<ImageSource> ImageSender::FitMask() {
  const bool levels = args_.mask_kind == DvMaskKind::kAlpha && !soft_mask_;
  const auto convert = [&](const Ref<ImageSource>& rows) { return ConvertMask(rows); };
  if (mask_object_ <= 0 || size_ == ImageSize{mask_->Width(), mask_->Height()}) {
    return Fit(mask_, levels, convert);
  }
  mask_key_ = {.object = mask_object_,
               .width = size_.width,
               .height = size_.height,
               .form = (levels ? 1 : 0) | (soft_mask_ ? 2 : 0) |
                       (args_.mask_kind == DvMaskKind::kAlpha ? 4 : 0)};
  ReducedMasks& kept = device_.reduced_masks_;
  Ref<ImageSource> whole = kept.Find(mask_key_);
  if (!whole) {
    whole = Reduce(convert(mask_), levels);
    if (kept.WantsToKeep(mask_key_, whole->RowSize() * static_cast<size_t>(whole->Height()))) {
      recorded_mask_ = Make<RecordedImageSource>(whole);
      whole = recorded_mask_;
    }
  }
  return Crop(whole);
}

// Colours that are reduced are read in the same way from what the page kept of them.
Ref<ImageSource> ImageSender::FitSamples() {
  const auto convert = [&](const Ref<ImageSource>& rows) { return ConvertColors(rows); };
  std::optional<ReducedImages::Key> key = SamplesKey();
  if (!key) return Fit(source_, bit_levels_, convert);
  ReducedImages& kept = device_.reduced_images_;
  Ref<ImageSource> whole = kept.Find(*key);
  if (!whole) {
    whole = Reduce(convert(source_), bit_levels_);
    if (kept.WantsToKeep(*key, whole->RowSize() * static_cast<size_t>(whole->Height()))) {
      recorded_samples_ = Make<RecordedImageSource>(whole);
      whole = recorded_samples_;
      samples_key_ = std::move(*key);
    }
  }
  return Crop(whole);
}

// What decides the converted and reduced colours, where all of it is known: rows that the same
// object always gives, and a colour space that converts them by a transform straight into a device
// space. Any other image is converted afresh.
std::optional<ReducedImages::Key> ImageSender::SamplesKey() {
  const bool reduced = size_ != ImageSize{source_->Width(), source_->Height()};
  if (!reduced || args_.kind != DvImageKind::kColor || converts_ != DriverConverts::kNothing) {
    return std::nullopt;
  }
  const auto* streamed = Cast<FFsImageSource>(source_.get());
  Generic* origin = streamed ? streamed->GetOrigin() : nullptr;
  auto* managed = Cast<ClrManaged>(space_.get());
  if (!origin || !managed || space_.get() != source_->GetColorSpace()) return std::nullopt;
  managed->SetColorMode(ColorMode::kImage);
  const Clr* base = managed->GetBase();
  const ColorModel model = args_.color_model;
  if (Cast<ClrIndirect>(base) || (IsDeviceModel(model) && managed->GetPlateMap(model))) {
    return std::nullopt;
  }
  const std::span<const double> decode = source_->GetDecode();
  return ReducedImages::Key{
      .origin = origin,
      .transform = &managed->GetTransform(),
      .layout = {source_->Width(), source_->Height(), source_->NComponents(),
                 source_->BitsPerComponent()},
      .decode = {decode.begin(), decode.end()},
      .ranges = space_->GetRanges(),
      .base_type = base->GetType(),
      .base_components = base->GetNComponents(),
      .revision = ColorMgr::Current().Revision(),
      .transfer = device_.context_.state->transfer,
      .width = size_.width,
      .height = size_.height,
      .bits = args_.bits_per_component,
      .components = args_.components,
      .model = model,
      .levels = bit_levels_,
  };
}

// Keeps what was recorded of the reduced mask and colours, once they have been read whole. Rows
// that fail to be read are not kept.
void ImageSender::KeepReduced() {
  if (recorded_mask_) {
    if (Ref<ImageBuffer> mask = recorded_mask_->Finish()) {
      device_.reduced_masks_.Keep(mask_key_, std::move(mask));
    }
    recorded_mask_ = nullptr;
  }
  if (recorded_samples_) {
    Ref<ImageBuffer> samples;
    const auto error = rt_seh_filter([&] { samples = recorded_samples_->Finish(); });
    if (error && error->code == Error::Abort) rt_RethrowException(*error);
    if (samples) device_.reduced_images_.Keep(samples_key_, std::move(samples));
    recorded_samples_ = nullptr;
  }
}

// The source, with its mask, exactly as `args_` describes it.
Ref<ImageSource> ImageSender::Prepare() {
  Ref<ImageSource> samples = FitSamples();
  if (IsStencil() && bit_levels_) samples = AsCoverage(samples);
  const bool swapped = samples->BitsPerComponent() == 16 && caps_.image_16bit_order <= 0;
  // Always a filter of our own, since its description is changed.
  Ref<ImageSource> prepared =
      swapped ? Make<ImageByteSwap>(samples) : Make<ImageSourceFilter>(samples);
  prepared->SetFlipped(true);
  if (IsStencil()) return prepared;
  if (!prepared->GetColorSpace()) {
    prepared->SetColorSpace(CLR_NewDeviceSpace(prepared->NComponents()).get());
  }
  prepared->SetMask(kNoMask, nullptr);
  if (mask_) {
    prepared->SetMask(args_.mask_kind == DvMaskKind::kAlpha ? kSoftMask : kExplicitMask,
                      FitMask().get());
  }
  return prepared;
}

void ImageSender::SendSamples() {
  ScopeExit end_after_error([this] { device_.context_.Send(DvRequest::kImgEnd); });
  const Ref<ImageSource> prepared = Prepare();
  args_.source = prepared.get();
  if (!caps_.image_objects ||
      device_.Paint(DvRequest::kImageObject, &args_, space_.get()) != DvAnswer::kDone) {
    SendRows(*prepared);
  }
  end_after_error.Cancel();
  if (device_.Paint(DvRequest::kImgEnd) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
  KeepReduced();
}

void ImageSender::SendRows(ImageSource& source) {
  for (MaskedRowReader rows(source); rows.Next();) {
    DvImgRowArgs args;
    args.columns = source.Width();
    args.row = rows.Samples();
    args.mask_row = rows.Mask();
    if (device_.Paint(DvRequest::kImgRow, &args, space_.get()) != DvAnswer::kDone) {
      ERR_Raise(PSE::unregistered);
    }
  }
}

// Polygons.

void ImageSender::SendPolygons() {
  converts_ = DriverConverts::kNothing;
  const ImageSize size = CommonSize();
  if (!Place(caps_.no_image_reduction ? size : PolygonImageSize(size, matrix_, caps_))) return;
  args_ = {};
  bit_levels_ = false;
  args_.kind = IsStencil() ? DvImageKind::kStencil : DvImageKind::kColor;
  args_.color_model = caps_.native_color;
  args_.bits_per_component = 8;
  const Ref<ImageSource> prepared = Prepare();
  const GxMatrix from_samples = GxMatrix::Translation(visible_.x0, visible_.y0) *
                                GxMatrix::Scaling(1.0 / size_.width, 1.0 / size_.height) * matrix_;

  if (const Ref<ClrPat> pattern = FillsWithPattern() ? Cast<ClrPat>(space_) : nullptr) {
    const Ref<Pth> shape = Pth::New();
    ForEachImageRun(*prepared, from_samples,
                    [&](const Pth& outline, ByteView) { shape->AppendPath(outline); });
    if (!shape->IsEmpty()) pattern->FillPath(*shape, FillRule::kNonZero);
    return;
  }
  ForEachImageRun(*prepared, from_samples,
                  [&](const Pth& outline, ByteView pixel) { SendRun(outline, pixel); });
  if (const ImageClipper& clipper = device_.GetAttributes().image_clipper) clipper({}, {});
  KeepReduced();
}

void ImageSender::SendRun(const Pth& outline, ByteView pixel) {
  DvPolyArgs args;
  device_.DescribeFill(args, &outline, FillRule::kNonZero);
  const int maximum = caps_.ColorMaximum();
  for (size_t k = 0; k < pixel.size(); ++k) {
    args.color[k] = static_cast<uint16_t>(pixel[k] * (maximum / UINT8_MAX));
  }
  if (const ImageClipper& clipper = device_.GetAttributes().image_clipper) {
    ColorValues values{};
    const size_t count = pixel.empty() ? ComponentsOf(caps_.native_color) : pixel.size();
    for (size_t k = 0; k < count; ++k) values[k] = static_cast<double>(args.color[k]) / maximum;
    if (clipper(outline.ExportIntPoints().points, std::span(values).first(count))) return;
  }
  if (device_.Paint(DvRequest::kPoly, &args, space_.get()) != DvAnswer::kDone) {
    ERR_Raise(GXE::Failure);
  }
}

}  // namespace veltrip
