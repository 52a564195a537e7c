// Reading the operands and dictionaries of `image`, `imagemask` and `colorimage`.
#include <algorithm>
#include <array>

#include "image/image_buffer.h"
#include "image/stream_image.h"
#include "ps/graphics/graphics.h"
#include "ps/graphics/ps_image.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/io/ffs_image.h"
#include "ps/io/ffs_image_mask.h"
#include "stream/ffs_filter.h"

namespace veltrip {
namespace {

// A depth of 0, which `ReadDict` passes on when an image dictionary names none, is not in the list
// and so ends in rangecheck.
constexpr std::array kDepths = {1, 2, 4, 8, 12, 16};

// The values are those that dictionaries carry, so they must not be renumbered.
enum ImageType { kPlainImage = 1, kMaskedImage = 3, kColorKeyedImage = 4 };
// `DrawMasked` tests the range from first to last, so the values have to stay consecutive.
enum InterleaveType { kBySample = 1, kByRow = 2, kSeparately = 3 };

// An image, or the mask of one, as a program describes it.
struct ImageOperands {
  ImageInfo info{};
  Ref<Clr> color_space;  // that `info` names
  GxMatrix matrix;
  PsObject source;
  // When set, `source` is an array with one source for each component.
  bool multiple_sources = false;
};

// `space` is null for a stencil or a mask.
ImageOperands Describe(int width, int height, int bits, Ref<Clr> space) {
  // A size of zero passes here: `ReadDict` has refused it before, while `Draw` quietly accepts it
  // from plain operands.
  if (width < 0 || height < 0 || std::ranges::count(kDepths, bits) == 0) ERR_Raise(PSE::rangecheck);
  if (space && space->GetType() == ClrType::kPattern) ERR_Raise(PSE::rangecheck);
  ImageOperands image;
  image.info = MakeImageInfo(width, height, space ? space->GetNComponents() : 1, bits);
  // The header has to be taken before the reference is moved away on the next line.
  image.info.ColorSpace = ToHeader(space.get());
  image.color_space = std::move(space);
  return image;
}

// The operands "width height depth matrix", the last of which lies at `depth`.
ImageOperands DescribeOperands(PsiContext& ctx, size_t depth, int bits, Ref<Clr> space) {
  // Depths count from the top of the stack. For `image`, `depth` is 1: the source is at 0, the
  // matrix at 1, the bits at 2, the height at 3 and the width at 4.
  const GxMatrix matrix = PSMATRIX_Get(ctx.operands[depth]);
  ImageOperands image = Describe(ctx.operands[depth + 3].AsInt(), ctx.operands[depth + 2].AsInt(),
                                 bits, std::move(space));
  image.matrix = matrix;
  image.source = ctx.operands[depth - 1];
  return image;
}

// Where no array means the same, a decode array of 0 1 0 1 ... is dropped.
void ReadDecode(const PsDict& dict, ImageOperands& image) {
  const std::optional<std::span<const PsObject>> decode = dict.GetArray("Decode");
  if (!decode) return;
  if (decode->size() > std::size(image.info.Decode)) ERR_Raise(PSE::typecheck);
  // Each component needs a pair, so three components take exactly six numbers.
  if (std::ssize(*decode) != 2 * image.info.NComponents) ERR_Raise(PSE::rangecheck);
  const Clr* space = image.color_space.get();
  // In a space with ranges of its own, or an indexed one, 0 1 is not what a missing array means,
  // so there it is kept.
  bool is_default = !space || (!space->HasRanges() && space->GetType() != ClrType::kIndexed);
  for (size_t i = 0; i < decode->size(); ++i) {
    image.info.Decode[i] = (*decode)[i].AsNumber();
    is_default = is_default && NearlyEqual(image.info.Decode[i], static_cast<double>(i % 2));
  }
  // `NDecode` counts components, not numbers: six limits give 3.
  image.info.NDecode = is_default ? 0 : image.info.NComponents;
}

// A missing size or matrix raises typecheck, but a missing `DataSource` only leaves `source` null,
// which `DrawInterleaved` requires of its mask.
ImageOperands ReadDict(const PsDict& dict, Ref<Clr> space) {
  const int width = dict.GetInt("Width", 0);
  const int height = dict.GetInt("Height", 0);
  const PsObject* matrix = dict.Find("ImageMatrix");
  if (width == 0 || height == 0 || !matrix) ERR_Raise(PSE::typecheck);
  // Only a mask or stencil, which has no space, may leave the depth out; it then gets 1.
  const int bits = dict.GetInt("BitsPerComponent", space ? 0 : 1);
  ImageOperands image = Describe(width, height, bits, std::move(space));
  image.matrix = PSMATRIX_Get(*matrix);
  if (const PsObject* source = dict.Find("DataSource")) image.source = *source;
  image.multiple_sources = dict.GetBool("MultipleDataSources", false);
  if (image.multiple_sources && image.info.NComponents == 1) {
    // Nothing is to be merged, and merging would widen the samples.
    if (image.source.IsArray() && !image.source.IsExecutable()) image.source = image.source.At(0);
    image.multiple_sources = false;
  }
  ReadDecode(dict, image);
  return image;
}

void ReadColorKey(const PsDict& dict, ImageInfo& info) {
  const auto key = dict.GetArray("MaskColor").value_or(std::span<const PsObject>());
  const auto components = static_cast<size_t>(info.NComponents);
  // An empty key is refused here too, which keeps the division below from dividing by zero.
  if (key.size() != components && key.size() != 2 * components) ERR_Raise(PSE::typecheck);
  const size_t repeats = 2 * components / key.size();
  // Single values become ranges of one value: with three components, 10 20 30 has `repeats` 2 and
  // gives 10 10 20 20 30 30. Six values have `repeats` 1 and are taken in order.
  for (size_t i = 0; i < 2 * components; ++i) info.ColorKey[i] = key[i / repeats].AsInt();
  info.MaskType = kColorKeyMask;
}

// Lets the filters that the image has used up consume their end markers, so that the program goes
// on behind them. Data that is left stays for whoever reads the filter next.
void FinishFilters(PsiContext& ctx, const PsObject& source) {
  // Several sources are finished one by one. A data procedure is neither such an array nor a file,
  // and nothing is done for it.
  if (source.IsArray() && !source.IsExecutable()) {
    for (const PsObject& part : source.AsArray()) {
      if (part.IsFile()) FinishFilters(ctx, part);
    }
  }
  if (!source.IsFile()) return;
  const FFs* program = ctx.exec.CurrentFile().AsFile();
  // The walk goes from the outermost filter down to what it reads from, and stops at the file
  // being executed, whose next bytes belong to the program.
  for (auto* filter = Cast<FFsFilter>(source.AsFile()); filter && filter != program;
       filter = Cast<FFsFilter>(filter->File)) {
    if (filter->IsOpen()) filter->HasData();
  }
}

// Merging several sources changes the depth of the samples, which the ranges must follow.
void RescaleColorKey(ImageInfo& info, int old_bits) {
  const int bits = info.BitsPerComponent;
  const int old_maximum = (1 << old_bits) - 1;
  for (int32_t& limit : std::span(info.ColorKey).first(2 * info.NComponents)) {
    // Limits outside the old depth are clamped before scaling. From 8 bits to 4, 200 becomes 200
    // >> 4 = 12; from 4 bits to 8, 7 becomes 7 * 255 / 15 = 119. At an unchanged depth the limits
    // stay as given.
    const int value = std::clamp(limit, 0, old_maximum);
    if (bits < old_bits) limit = value >> (old_bits - bits);
    if (bits > old_bits) limit = RoundToPixel(value * ((1 << bits) - 1.0) / old_maximum);
  }
}

Ref<FFsImageSource> OpenSource(PsiContext& ctx, ImageOperands& image) {
  // The depth is noted first because opening the source may change it in `image.info`. The
  // rescaled key must be in place before the image source is made from that info.
  const int bits = image.info.BitsPerComponent;
  Ref<FFs> data = FFSIMAGE_OpenDataSource(ctx, image.info, image.source, image.multiple_sources);
  if (image.info.MaskType == kColorKeyMask) RescaleColorKey(image.info, bits);
  return FFsImageSource::New(image.info, std::move(data));
}

// Consumes all of the image's data, however much of it shows.
void DrawRows(PsiContext& ctx, FFsImageSource& rows, const ImageOperands& image) {
  PSIMAGE_Draw(ctx, rows, image.matrix);
  // `PSIMAGE_Draw` returns early when marks are discarded or the image misses the clip. Without
  // this the program would go on in the middle of the image's data.
  rows.SkipRest();
  FinishFilters(ctx, image.source);
}

// A data procedure finds the stack without the operands, so they are popped before the first row.
void Draw(PsiContext& ctx, ImageOperands image, size_t operand_count) {
  // An image without area takes its operands away but opens no source and reads no data.
  if (image.info.Width == 0 || image.info.Height == 0) return ctx.operands.Pop(operand_count);
  // The source is opened while the operands are still on the stack, so an error raised by opening
  // it leaves them there.
  const Ref<FFsImageSource> rows = OpenSource(ctx, image);
  ctx.operands.Pop(operand_count);
  DrawRows(ctx, *rows, image);
}

// Both sources may draw on the program's own file, where the whole mask comes first.
void DrawWithSeparateMask(PsiContext& ctx, ImageOperands& data, ImageOperands& mask) {
  const Ref<FFsImageSource> rows = OpenSource(ctx, data);
  const Ref<FFsImageSource> mask_rows = OpenSource(ctx, mask);
  ctx.operands.Pop();
  // The mask is read into memory as a whole before the first row of the image is asked for.
  rows->SetMask(kExplicitMask, ImageBuffer::FromSource(*mask_rows).get());
  // This must come before the rows are drawn: where both read one file, the image's data begins
  // behind the end marker of the mask's filters.
  FinishFilters(ctx, mask.source);
  DrawRows(ctx, *rows, data);
}

void DrawInterleaved(PsiContext& ctx, ImageOperands& data, ImageOperands& mask, int type) {
  // Here the mask's samples come mixed into the image's data, so a mask with a source of its own
  // is an error.
  if (!mask.source.IsNull()) ERR_Raise(PSE::typecheck);
  // One reader of the common source supplies two streams, and the image and its mask are each
  // built on one of them.
  const auto master = FFsImageMaskMaster::New(ctx, data.info, mask.info, data.source, type);
  const Ref<FFsImageSource> rows = FFsImageSource::New(data.info, master->ImageStream());
  rows->SetMask(kLockStepMask, FFsImageSource::New(mask.info, master->MaskStream()).get());
  ctx.operands.Pop();
  DrawRows(ctx, *rows, data);
}

void DrawMasked(PsiContext& ctx, const PsDict& dict) {
  const PsDict* data_dict = dict.GetDict("DataDict");
  const PsDict* mask_dict = dict.GetDict("MaskDict");
  const int interleave = dict.GetInt("InterleaveType", 0);
  // A missing `InterleaveType` reads as 0 and fails here as well.
  if (!data_dict || !mask_dict || interleave < kBySample || interleave > kSeparately) {
    ERR_Raise(PSE::typecheck);
  }
  ImageOperands data = ReadDict(*data_dict, PSGX_Block(ctx).color_space);
  // Without a space the mask gets one component, and a depth of 1 unless its dictionary names
  // another.
  ImageOperands mask = ReadDict(*mask_dict, nullptr);
  if (interleave == kSeparately) return DrawWithSeparateMask(ctx, data, mask);
  DrawInterleaved(ctx, data, mask, interleave);
}

void DrawDict(PsiContext& ctx, const PsDict& dict) {
  const int type = dict.GetInt("ImageType", 0);
  if (type == kMaskedImage) return DrawMasked(ctx, dict);
  if (type != kPlainImage && type != kColorKeyedImage) ERR_Raise(PSE::typecheck);
  ImageOperands image = ReadDict(dict, PSGX_Block(ctx).color_space);
  // The key can be read only now, since its length is checked against the component count that
  // `ReadDict` found, and it must be set before `Draw` opens the source and rescales it.
  if (type == kColorKeyedImage) ReadColorKey(dict, image.info);
  Draw(ctx, std::move(image), 1);
}

// The operands beneath the data source or sources.
constexpr size_t kShapeOperands = 4;

}  // namespace

void PSIMAGE_Image(PsiContext& ctx) {
  if (ctx.operands[0].IsDict()) return DrawDict(ctx, ctx.operands[0].AsDict());
  // The operand form ignores the current colour space and takes the device space of one component.
  Draw(ctx, DescribeOperands(ctx, 1, ctx.operands[2].AsInt(), CLR_GetDeviceSpace(1)),
       kShapeOperands + 1);
}

void PSIMAGE_ImageMask(PsiContext& ctx) {
  const bool has_dict = ctx.operands[0].IsDict();
  ImageOperands image =
      has_dict ? ReadDict(ctx.operands[0].AsDict(), nullptr) : DescribeOperands(ctx, 1, 1, nullptr);
  // Only a dictionary can fail this, as the operand form passes a depth of 1 itself.
  if (image.info.BitsPerComponent != 1) ERR_Raise(PSE::rangecheck);
  image.info.MaskType = kStencilMask;
  // In the operand form a boolean stands where `image` has its depth. True sets a decode that
  // starts at 1.
  if (!has_dict && ctx.operands[2].AsBool()) {
    image.info.NDecode = 1;
    image.info.Decode[0] = 1;
  }
  Draw(ctx, std::move(image), has_dict ? 1 : kShapeOperands + 1);
}

void PSIMAGE_ColorImage(PsiContext& ctx) {
  const int components = ctx.operands[0].AsInt();
  // The count is checked before it serves to find other operands, since a wrong one would reach
  // for the wrong places on the stack.
  if (components > kMaxColorComponents) ERR_Raise(PSE::typecheck);
  if (DeviceModelOf(components) == ColorModel::kUnknown) ERR_Raise(PSE::rangecheck);
  const bool multiple = ctx.operands[1].AsBool() && components > 1;
  const size_t sources = multiple ? components : 1;
  // With three sources, the count is at 0, the boolean at 1, the sources at 2 to 4 and the matrix
  // at 5.
  const size_t matrix_depth = 2 + sources;
  ImageOperands image = DescribeOperands(ctx, matrix_depth, ctx.operands[matrix_depth + 1].AsInt(),
                                         CLR_GetDeviceSpace(components));
  if (multiple) {
    // A global array may not refer to local objects, and the sources may be local, so the array is
    // made in local memory whatever the current mode.
    const ScopedValue<bool> local(ctx.vm.modes.global, false);
    image.source = ctx.vm.NewArray(ctx.operands.Top(matrix_depth).first(sources));
    image.multiple_sources = true;
  }
  // For three sources this pops 5 + 4 = 9 operands: the count, the boolean, the sources, the
  // matrix, the depth, the height and the width.
  Draw(ctx, std::move(image), matrix_depth + kShapeOperands);
}

}  // namespace veltrip
