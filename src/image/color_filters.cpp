/*
 * Converts rows of pixels between colour layouts and spaces, one filter for each kind of
 * conversion. Constructors describe the output format to the base class first, then check the
 * source and prepare tables or steps; ConvertRow later turns one source row into one output row.
 * ImageColorConverter chains up to three converters through plain gray, RGB or CMYK, while other
 * filters hand the pixels to a colour space, plate map, transform or palette.
 * ImageIndexedFromOneBpc differs in that it changes only the description of the image.
 */
#include "image/color_filters.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "color/clr_index.h"
#include "color/color_xform.h"
#include "image/image_buffer.h"
#include "image/opaque_pixels.h"
#include "image/packed_samples.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// Keeps kCount samples, from kFirst on, of each pixel of kSamples.
template <int kBytes, int kSamples, int kFirst, int kCount>
void KeepSamples(const uint8_t* in, uint8_t* out, int count) {
  // The same loop drops padding or extracts alpha: with 4, 3, 1 it keeps just the fourth sample of
  // four.
  for (; count > 0; --count, in += kSamples * kBytes, out += kCount * kBytes) {
    std::memcpy(out, in + kFirst * kBytes, size_t{kCount} * kBytes);
  }
}

// Reversing three samples is its own inverse, so this serves both from and to BGR. The input and
// output must not overlap, since the first write would destroy a sample still to be read.
template <int kBytes>
void ExchangeRedAndBlue(const uint8_t* in, uint8_t* out, int count) {
  for (; count > 0; --count, in += 3 * kBytes) {
    for (int k = 2; k >= 0; --k, out += kBytes) std::memcpy(out, in + k * kBytes, kBytes);
  }
}

// A pixel without any alpha becomes white.
template <int kBytes, int kColors>
void Unpremultiply(const uint8_t* in, uint8_t* out, int count) {
  constexpr uint32_t kMax = MaxSample(8 * kBytes);
  // No ink is white in CMYK, whereas full samples are white in gray and RGB.
  constexpr uint32_t kWhite = kColors == ComponentsOf(ColorModel::kCmyk) ? 0 : kMax;
  if constexpr (kBytes == 1 && kColors == ComponentsOf(ColorModel::kRgb)) {
    // The count returned covers pixels at the start of the row that are already written, so the
    // general loop goes on from there.
    const ptrdiff_t opaque = CopyOpaqueRgb(in, out, count);
    in += opaque * (kColors + 1);
    out += opaque * kColors;
    count -= static_cast<int>(opaque);
  }
  for (; count > 0; --count, in += kBytes) {
    const uint32_t alpha = LoadSample<kBytes>(in + kColors * kBytes);
    for (int k = 0; k < kColors; ++k, in += kBytes, out += kBytes) {
      uint32_t color = LoadSample<kBytes>(in);
      // Dividing by alpha undoes the premultiplication: at 8 bits, colour 64 with alpha 128 gives
      // 64 * 255 / 128 = 127. The minimum catches a colour larger than its alpha, and at 16 bits
      // the product still fits 32 bits.
      if (alpha != kMax) color = alpha == 0 ? kWhite : std::min(color * kMax / alpha, kMax);
      StoreSample<kBytes>(out, color);
    }
  }
}

// A layout, and the way to it or from it to the plain pixels of its colour model.
struct LayoutSteps {
  ColorLayout layout = ColorLayout::kGray;
  int samples = 0;
  int colors = 0;
  RowConverter to_model = nullptr;    // null for a plain layout
  RowConverter from_model = nullptr;  // the same, or for one that cannot be made
  RowConverter to_alpha = nullptr;
};

// The columns are layout, samples per pixel, colours among them, then the converters. The 8- and
// 16-bit tables differ only in sample size. Layouts with more samples than colours have no
// from_model, and PlanConversion refuses them as targets.
template <int kBytes>
constexpr std::array<LayoutSteps, 10> kLayoutSteps = {{
    {ColorLayout::kGray, 1, 1},
    {ColorLayout::kRgb, 3, 3},
    {ColorLayout::kCmyk, 4, 4},
    {ColorLayout::kBgr, 3, 3, ExchangeRedAndBlue<kBytes>, ExchangeRedAndBlue<kBytes>},
    {ColorLayout::kGrayAlpha, 2, 1, KeepSamples<kBytes, 2, 0, 1>, nullptr,
     KeepSamples<kBytes, 2, 1, 1>},
    {ColorLayout::kRgbPadded, 4, 3, KeepSamples<kBytes, 4, 0, 3>},
    {ColorLayout::kRgba, 4, 3, Unpremultiply<kBytes, 3>, nullptr, KeepSamples<kBytes, 4, 3, 1>},
    {ColorLayout::kCmykPadded, 5, 4, KeepSamples<kBytes, 5, 0, 4>},
    {ColorLayout::kCmyka, 5, 4, Unpremultiply<kBytes, 4>, nullptr, KeepSamples<kBytes, 5, 4, 1>},
    {ColorLayout::kAlpha, 1, 0},
}};

// Widths other than 8 get the 16-bit table, so callers must have ruled them out unless they want
// only the sample counts, which are the same in both.
const LayoutSteps& FindLayout(ColorLayout layout, int bits) {
  const std::span<const LayoutSteps> table = bits == 8 ? kLayoutSteps<1> : kLayoutSteps<2>;
  const auto found = std::ranges::find(table, layout, &LayoutSteps::layout);
  if (found == table.end()) ERR_RaiseMsg(Error::RangeCheck, "unknown color layout");
  return *found;
}

std::vector<RowConverter> PlanConversion(const LayoutSteps& from, const LayoutSteps& to, int bits) {
  if (to.layout == ColorLayout::kAlpha && from.to_alpha) return {from.to_alpha};
  // This refuses alpha as a source, targets with an extra sample, alpha from a layout without it,
  // and equal layouts. Two different layouts with equal colour counts then always leave at least
  // one step from the table.
  if (from.colors == 0 || to.samples != to.colors || from.layout == to.layout) {
    ERR_RaiseMsg(Error::RangeCheck, "no such color conversion");
  }
  const bool fast_cmyk = from.colors == ComponentsOf(ColorModel::kCmyk) && CLR_UseFastCmyk();
  // The order is to the plain model, across models, then to the target layout. From RGBA to BGR,
  // Unpremultiply comes first and the exchange of red and blue last.
  std::vector<RowConverter> steps = {
      from.to_model, CLR_FindRowConverter(from.colors, to.colors, bits, fast_cmyk), to.from_model};
  // Null stands for a step that is not needed, and ConvertPixels calls its steps without testing
  // them.
  std::erase(steps, nullptr);
  return steps;
}

ImageInfo Recolored(const Image& source, int components, Clr* space) {
  ImageInfo info = WithPixelFormat(source.GetInfo(), components, source.BitsPerComponent());
  info.ColorSpace = space;
  return info;
}

void RequireComponents(const Image& source, int components) {
  if (source.NComponents() != components) {
    ERR_RaiseMsg(Error::RangeCheck, "image does not match its color space");
  }
}

// An entry for each combination of the 1-bit components, the first in the highest bit.
std::vector<uint8_t> TabulateBitColors(Clr& space, int components, ColorModel model) {
  // This and SetValues change the space itself, so the caller passes one that may be altered.
  space.SetColorMode(ColorMode::kImage);
  std::vector<uint8_t> table;
  ColorValues values{};
  for (int index = 0; index < 1 << components; ++index) {
    // GetColor overwrites the values with its result, so they are filled anew for each index. For
    // four components, index 9 is binary 1001 and sets the first and the last.
    for (int k = 0; k < components; ++k) values[k] = index >> (components - 1 - k) & 1;
    space.SetValues(std::span(values).first(components));
    const int count = space.GetColor(model, values);
    for (const double value : std::span(values).first(count)) {
      // The fraction is cut off, so 0.5 becomes 127.
      table.push_back(static_cast<uint8_t>(std::clamp(value, 0.0, 1.0) * UINT8_MAX));
    }
  }
  return table;
}

ImageInfo AsIndexed(const Image& source) {
  if (source.BitsPerComponent() != 1 ||
      !(source.NComponents() == 4 || (source.NComponents() == 1 && source.GetColorSpace()))) {
    ERR_Raise(Error::RangeCheck);
  }
  // The components of a pixel become the bits of one index: four 1-bit samples are read as one
  // 4-bit sample, which leaves the row bytes and their size unchanged.
  return WithPixelFormat(source.GetInfo(), 1, source.NComponents());
}

ImageInfo WithPixelsOf(const Image& palette, const Image& source) {
  ImageInfo info =
      WithPixelFormat(source.GetInfo(), palette.NComponents(), palette.BitsPerComponent());
  info.ColorSpace = palette.GetInfo().ColorSpace;
  // Decode ranges of the source apply to its indices, not to the colours that replace them.
  info.NDecode = 0;
  return info;
}

// kFixedSize is 0 where the size of an entry is only known at run time.
template <size_t kFixedSize>
void LookUpPixels(const uint8_t* palette, size_t entry_size, const uint8_t* in, int bits,
                  uint8_t* out, size_t width) {
  // A size known at compile time lets the copies below become plain moves of that many bytes.
  const size_t size = kFixedSize != 0 ? kFixedSize : entry_size;
  if (bits == 8) {
    for (size_t x = 0; x < width; ++x) std::memcpy(out + x * size, palette + in[x] * size, size);
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    std::memcpy(out + x * size, palette + GetSample(in, x, bits) * size, size);
  }
}

}  // namespace

Ref<ImageColorConverter> ImageColorConverter::New(const Ref<ImageSource>& source, ColorLayout from,
                                                  ColorLayout to) {
  if (from == to) return nullptr;
  return Make<ImageColorConverter>(source, from, to);
}

ImageColorConverter::ImageColorConverter(const Ref<ImageSource>& source, ColorLayout from,
                                         ColorLayout to)
    : ImageSourceRow(source, Recolored(*source, FindLayout(to, 8).samples, nullptr)) {
  RequireWholeBytes();
  const int bits = BitsPerComponent();
  RequireComponents(*source, FindLayout(from, bits).samples);
  steps_ = PlanConversion(FindLayout(from, bits), FindLayout(to, bits), bits);
  // Between steps the pixels are in a plain model, which has at most four samples, so a CMYK row
  // is wide enough. A single step needs no buffer; three steps on 100 8-bit pixels need 2 * 400
  // bytes.
  const size_t widest_row =
      static_cast<size_t>(Width()) * ComponentsOf(ColorModel::kCmyk) * bits / 8;
  between_steps_ = Buffer<uint8_t>((steps_.size() - 1) * widest_row);
  ConvertPixelsAlone();
}

void ImageColorConverter::ConvertRow(const uint8_t* in, uint8_t* out) {
  ConvertPixels(in, out, Width());
}

// Handles at most Width() pixels, as the intermediate rows hold no more.
void ImageColorConverter::ConvertPixels(const uint8_t* in, uint8_t* out, int count) {
  const size_t waypoints = steps_.size() - 1;
  for (size_t i = 0; i < waypoints; ++i) {
    // Each intermediate result has a row of its own, so a step never writes over its input. With a
    // single step the loop does not run, and nothing is divided by zero.
    uint8_t* next = between_steps_.data() + between_steps_.size() / waypoints * i;
    steps_[i](in, next, count);
    in = next;
  }
  steps_.back()(in, out, count);
}

IccLabToCieLabConverter::IccLabToCieLabConverter(const Ref<ImageSource>& source, bool drop_fourth)
    : ImageSourceRow(source, Recolored(*source, drop_fourth ? 3 : source->NComponents(),
                                       source->GetColorSpace())) {
  RequireWholeBytes();
  // Four samples are accepted whether or not the last is dropped; otherwise there must be three.
  if (source->NComponents() != 4) RequireComponents(*source, 3);
}

void IccLabToCieLabConverter::ConvertRow(const uint8_t* in, uint8_t* out) {
  constexpr uint8_t kSignBit = 0x80;
  const size_t bytes = BitsPerComponent() / 8;
  const size_t in_step = bytes * source().NComponents();
  const size_t out_step = bytes * NComponents();
  for (int x = 0; x < Width(); ++x, in += in_step, out += out_step) {
    std::memcpy(out, in, out_step);
    // Flipping the top bit subtracts 128 in two's complement: 0x80 becomes 0 and 0xFF becomes 127.
    // Samples are big-endian, so the first byte holds the sign at 16 bits too, and 0x8000 becomes
    // 0.
    out[bytes] ^= kSignBit;
    out[2 * bytes] ^= kSignBit;
  }
}

ImageResolveIndirect::ImageResolveIndirect(const Ref<ImageSource>& source, ClrIndirect& space)
    : ImageSourceRow(source,
                     Recolored(*source, space.GetBase()->GetNComponents(), space.GetBase())),
      space_(&space),
      function_work_(space.FunctionWork()) {
  RequireWholeBytes();
  RequireComponents(*source, space.GetNComponents());
  RepeatEqualRows();
}

// A row is converted a piece at a time, since one wide row of pixels that each run a long tint
// transform may take seconds.
void ImageResolveIndirect::ConvertRow(const uint8_t* in, uint8_t* out) {
  constexpr int kPixelsPerPiece = 256;
  const size_t in_pixel = source().RowSize() / static_cast<size_t>(Width());
  const size_t out_pixel = RowSize() / static_cast<size_t>(Width());
  for (int x = 0; x < Width(); x += kPixelsPerPiece) {
    // The last piece may be short: 600 pixels run as 256, 256 and 88.
    const int count = std::min(kPixelsPerPiece, Width() - x);
    if (BitsPerComponent() == 8) {
      space_->ConvertRow8(in + x * in_pixel, out + x * out_pixel, count);
    } else {
      space_->ConvertRow16(in + x * in_pixel, out + x * out_pixel, count);
    }
    const uint64_t work = space_->FunctionWork();
    if (work == function_work_) continue;
    // Charges the increase since the last charge and remembers the new count, so a rise from 1000
    // to 1600 charges 600 once. When the charge is refused, the rest of the row is left
    // unconverted and the rows end.
    if (!FFS_ChargeWork(work - std::exchange(function_work_, work))) return EndRows();
  }
}

ImagePlateMapper::ImagePlateMapper(const Ref<ImageSource>& source, const PlateMap& plates)
    : ImageSourceRow(source, Recolored(*source, plates.plates, nullptr)), plates_(plates) {
  RequireWholeBytes();
  RepeatEqualRows();
}

void ImagePlateMapper::ConvertRow(const uint8_t* in, uint8_t* out) {
  if (BitsPerComponent() == 8) {
    plates_.MapRow8(in, source().NComponents(), out, Width());
  } else {
    plates_.MapRow16(in, source().NComponents(), out, Width());
  }
}

ImageTransformSource::ImageTransformSource(const Ref<ImageSource>& source, ColorXform& transform)
    : ImageSourceRow(source, Recolored(*source, transform.GetNComponentsOut(), nullptr)),
      transform_(&transform) {
  RequireWholeBytes();
  RequireComponents(*source, transform.GetNComponentsIn());
  RepeatEqualRows();
}

void ImageTransformSource::ConvertRow(const uint8_t* in, uint8_t* out) {
  if (BitsPerComponent() == 8) {
    transform_->TransformRow8(in, out, Width());
  } else {
    // Both orders are spelled out because 16-bit rows are big-endian on either side of these
    // filters, whatever the machine's order.
    transform_->TransformRow16(in, SampleOrder::kBigEndian, out, SampleOrder::kBigEndian, Width());
  }
}

ImageIndexedFromOneBpc::ImageIndexedFromOneBpc(const Ref<ImageSource>& source, int base_components)
    : ImageSourceFilter(source, AsIndexed(*source)) {
  const int components = source->NComponents();
  // The image's space is cloned because tabulating sets its mode and values, which other users of
  // the space would see. Without a space, which AsIndexed allows only for four components, the
  // device space is used.
  const Ref<Clr> space =
      GetColorSpace() ? GetColorSpace()->Clone() : CLR_GetDeviceSpace(components);
  const std::vector<uint8_t> table =
      TabulateBitColors(*space, components, DeviceModelOf(base_components));
  // The table has 2 entries for one component and 16 for four, in the order of the index that a
  // pixel's bits form.
  SetColorSpace(ClrIndex::New(CLR_NewDeviceSpace(base_components), 1 << components, table).get());
}

ImagePaletteLookup::ImagePaletteLookup(const Ref<ImageSource>& source, ImageBuffer& palette)
    : ImageSourceRow(source, WithPixelsOf(palette, *source)), palette_(&palette) {
  // Pixels of 1, 2, 4 or 8 bits never cross a byte, and the palette has an entry for each value
  // they can take. LookUpPixels relies on this and checks no index.
  RT_ASSERT(8 % source->BitsPerPixel() == 0 && palette.Width() == 1 << source->BitsPerPixel());
  RT_ASSERT(palette.BitsPerComponent() % 8 == 0);
}

void ImagePaletteLookup::ConvertRow(const uint8_t* in, uint8_t* out) {
  // An entry takes whole bytes, as asserted in the constructor. Gray, RGB and CMYK at 8 bits get a
  // fixed size; other sizes are passed at run time.
  const size_t size = BitsPerPixel() / 8;
  const auto look_up = size == 1   ? LookUpPixels<1>
                       : size == 3 ? LookUpPixels<3>
                       : size == 4 ? LookUpPixels<4>
                                   : LookUpPixels<0>;
  look_up(palette_->Data(), size, in, source().BitsPerPixel(), out, Width());
}

}  // namespace veltrip
