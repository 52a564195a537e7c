/*
 * Turns an image into device colours by wrapping its source in filters, each of which pulls rows
 * from the one before. A chain applies the decode array, resolves indirect colour spaces, decodes
 * again to the final depth and converts to the wanted layout. An image with few possible pixel
 * values sends a one-row ramp of those values through the chain instead, and its own pixels become
 * lookups into the result. The copy functions at the end drive a source by reading its rows in
 * order into a target, and can make up rows that it lacks.
 */
#include "image/pipeline.h"

#include <algorithm>
#include <vector>

#include "color/clr_indirect.h"
#include "image/image_buffer.h"
#include "image/image_decoder.h"
#include "image/packed_samples.h"

namespace veltrip {
namespace {

constexpr size_t kCopyChunkSize = size_t{256} * 1024;

bool IsIndexed(const Image& image) {
  return image.GetColorSpace() && image.GetColorSpace()->GetType() == ClrType::kIndexed;
}

Ref<ImageSource> ConvertToLayout(const Ref<ImageSource>& source, ColorLayout layout) {
  const ColorModel model = DeviceModelOf(source->NComponents());
  if (model == ColorModel::kUnknown) ERR_RaiseMsg(Error::Unimplemented, "unknown color space");
  // The cast relies on the device models having the same numeric values in both enumerations.
  const auto from = static_cast<ColorLayout>(model);
  if (from == layout) return source;
  return ImageColorConverter::New(source, from, layout);
}

Ref<ImageSource> BuildChain(const Ref<ImageSource>& source, int bits,
                            std::optional<ColorLayout> layout) {
  // Deep indexes keep all their bits until they have been looked up.
  const int index_bits = IsIndexed(*source) && source->BitsPerComponent() > 8 ? 16 : bits;
  std::optional<ColorModel> onto;
  // A layout that is no device model leaves `onto` empty, so no space is mapped straight onto
  // plates.
  if (layout && IsDeviceModel(static_cast<ColorModel>(*layout)))
    onto = static_cast<ColorModel>(*layout);
  const Ref<ImageSource> decoded = ImageSource_Decode(source, index_bits);
  // The second decode brings looked-up colours to the final depth, as after a 16-bit index in an
  // 8-bit chain. It adds no filter where depth and decode array need no change.
  const Ref<ImageSource> resolved = ImageSource_Decode(ImageSource_Resolve(decoded, onto), bits);
  return layout ? ConvertToLayout(resolved, *layout) : resolved;
}

// Whether converting each possible pixel once is less work than converting the image.
bool WantsPalette(const Image& image) {
  const int bits = image.BitsPerPixel();
  // Only pixels of 1, 2, 4 or 8 bits pass the first test, which also keeps the shift small. At 4
  // bits the ramp has 16 entries, so a 4 by 4 image takes the direct chain and a 5 by 4 image may
  // use the table.
  if (8 % bits != 0 || int64_t{image.Width()} * image.Height() <= 1 << bits) return false;
  return bits < 8 || image.NComponents() > 1 || !image.GetDecode().empty() ||
         Cast<ClrIndirect>(image.GetColorSpace());
}

// One row that holds every value a pixel of the image can have, in order.
Ref<ImageSource> EveryPixelOf(const Image& image) {
  ImageInfo info = WithPixelFormat(image.GetInfo(), image.NComponents(), image.BitsPerComponent());
  info.Width = 1 << image.BitsPerPixel();
  info.Height = 1;
  const Ref<ImageBuffer> ramp = ImageBuffer::New(info);
  for (int value = 0; value < info.Width; ++value) {
    // The whole pixel is put as one sample, whatever its components, so that entry x is the pixel
    // whose packed bits read x. With two components of 2 bits, entry 13 (binary 1101) holds the
    // samples 3 and 1.
    PutSample(ramp->Data(), value, image.BitsPerPixel(), value);
  }
  return ramp->OpenSource();
}

bool Matches(const Image& source, const Image* target) {
  return !target || (target->Width() == source.Width() && target->Height() == source.Height() &&
                     target->NComponents() == source.NComponents() &&
                     target->BitsPerComponent() == source.BitsPerComponent());
}

// Below four components full samples are white, and from CMYK up zero means no ink. Both bytes
// hold at any sample depth, since all their bits are alike.
uint8_t WhiteByte(const Image& image) {
  return image.NComponents() < ComponentsOf(ColorModel::kCmyk) ? UINT8_MAX : 0;
}

// Copies rows one at a time, making up those that the source lacks.
class PaddedRowCopier {
 public:
  PaddedRowCopier(ImageSource& source, ImageTarget* target, uint8_t padding)
      : source_(source), target_(target), padding_(padding), row_(source.RowSize()) {}

  void CopyRow() {
    // After the first failed read the source is not asked again, and `row_` keeps the padding for
    // the calls that follow. Without a target the rows are still read.
    if (!exhausted_ && source_.ReadRows(row_.data(), 1) != 1) {
      exhausted_ = true;
      std::ranges::fill(row_, padding_);
    }
    if (target_) target_->WriteRows(row_.data(), 1);
  }

 private:
  ImageSource& source_;
  ImageTarget* target_ = nullptr;
  uint8_t padding_ = 0;
  Buffer<uint8_t> row_;
  bool exhausted_ = false;
};

}  // namespace

Ref<ImageSource> ImageSource_Decode(const Ref<ImageSource>& source, int bits_per_component) {
  const std::span<const double> decode = source->GetDecode();
  // A decode array calls for a decoder even when the depth is right already.
  if (decode.empty() && source->BitsPerComponent() == bits_per_component) return source;
  const Clr* space = source->GetColorSpace();
  std::vector<double> ranges;
  // The ranges are those that a decode array of colours refers to; indexes are decoded without
  // them.
  if (space && !decode.empty() && !IsIndexed(*source)) ranges = space->GetRanges();
  return Make<ImageDecoder>(source, bits_per_component, IsIndexed(*source), decode, ranges);
}

Ref<ImageSource> ImageSource_Resolve(Ref<ImageSource> source, std::optional<ColorModel> onto) {
  // Each turn tries the plates first, so a space without a plate map is resolved one step and the
  // space beneath it is then asked in its turn.
  while (ClrIndirect* space = Cast<ClrIndirect>(source->GetColorSpace())) {
    if (const PlateMap* plates = onto ? space->GetPlateMap(*onto) : nullptr) {
      Ref<ImageSource> mapped = Make<ImagePlateMapper>(source, *plates);
      mapped->SetColorSpace(CLR_NewDeviceSpace(plates->plates).get());
      return mapped;
    }
    // This sets the mode on the colour space object itself, before the filter that uses it is
    // made.
    space->SetColorMode(ColorMode::kImage);
    source = Make<ImageResolveIndirect>(source, *space);
  }
  return source;
}

Ref<ImageSource> ImageSource_BuildPipeline(const Ref<ImageSource>& source, int bits_per_component,
                                           std::optional<ColorLayout> layout) {
  if (!WantsPalette(*source)) return BuildChain(source, bits_per_component, layout);
  // The ramp is converted here and now by FromSource, while the image is read only when rows are
  // pulled. The lookup takes the undecoded source, because its raw pixel bits are the index into
  // the table.
  const Ref<ImageSource> colors = BuildChain(EveryPixelOf(*source), bits_per_component, layout);
  return Make<ImagePaletteLookup>(source, *ImageBuffer::FromSource(*colors));
}

int ImageSource_CopyRows(ImageSource& source, ImageTarget* target, bool pad) {
  if (!target) return source.SkipRows(source.Height());
  if (!Matches(source, target) || source.RowSize() == 0) return 0;
  // As many whole rows as fit the chunk, but at least one: rows of 7650 bytes go 34 at a time, and
  // a row above 256 KiB goes alone.
  const int chunk = static_cast<int>(std::max<size_t>(kCopyChunkSize / source.RowSize(), 1));
  Buffer<uint8_t> rows(std::min(chunk, source.Height()) * source.RowSize());
  int copied = 0;
  while (copied < source.Height()) {
    const int count = source.ReadRows(rows.data(), std::min(chunk, source.Height() - copied));
    if (count == 0) break;
    const int written = target->WriteRows(rows.data(), count);
    copied += written;
    // A target that takes fewer rows than it was given ends the copy without padding. A short read
    // does not end it; only a read of no rows does.
    if (written < count) return copied;
  }
  if (!pad || copied == source.Height()) return copied;
  std::ranges::fill(rows, WhiteByte(source));
  for (; copied < source.Height(); ++copied) target->WriteRows(rows.data(), 1);
  return source.Height() + 1;
}

bool ImageSource_CopyPairTo(ImageSource& source, ImageSource& second_source, ImageTarget* target,
                            ImageTarget* second_target) {
  // Both pairs are checked before a row is read from either source.
  if (!Matches(source, target) || !Matches(second_source, second_target)) return false;
  PaddedRowCopier first(source, target, WhiteByte(source));
  PaddedRowCopier second(second_source, second_target, 0);
  // The loop runs to the taller height, and the shorter image simply stops taking part at its own.
  for (int row = 0; row < std::max(source.Height(), second_source.Height()); ++row) {
    if (row < source.Height()) first.CopyRow();
    if (row < second_source.Height()) second.CopyRow();
  }
  return true;
}

}  // namespace veltrip
