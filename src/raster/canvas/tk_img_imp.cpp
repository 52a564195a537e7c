/*
 * Brings the rows of an image into a form that a raster's entry points accept, and falls back step
 * by step until one does. The mask type picks the route, after the placement has been turned to
 * suit the row order. Colour and masked images that are refused get their alpha merged into the
 * pixels, are offered once more, and end as filled runs. Stencils go to that emulation straight
 * from their refusal. The same rows can be offered twice because an entry point that refuses has
 * not read them.
 */
#include "raster/canvas/tk_img_imp.h"

#include <bit>
#include <vector>

#include "color/clr_index.h"
#include "image/alpha_filters.h"
#include "image/color_key.h"
#include "image/pipeline.h"
#include "image/resample.h"
#include "raster/canvas/tk_img_emulation.h"

namespace veltrip {
namespace {

// A 1-bit mask with its decode array applied.
Ref<ImageSource> DecodeBits(const Ref<ImageSource>& bits) {
  if (!bits->IsDecodeInverted()) return bits;
  ImageInfo info = bits->GetInfo();
  // The flip now happens in the samples, so the decode array must go, or a later decode would turn
  // the bits back.
  info.NDecode = 0;
  return Make<ImageSourceNot>(bits, info);
}

// A mask of one bit whose set bits hide, or of bytes that are opacities.
Ref<ImageSource> OpenMask(const Image& image) {
  const Ref<ImageSource> mask = image.GetMask() ? image.GetMask()->OpenSource() : nullptr;
  if (!mask || mask->NComponents() != 1) ERR_RaiseMsg(Error::SyntaxError, "invalid mask");
  const bool soft = image.GetInfo().MaskType == kSoftMask;
  // A soft mask of one bit goes to bytes too: its samples are opacities, and left as bits they
  // would be taken for bits that hide.
  return mask->BitsPerComponent() == 1 && !soft ? DecodeBits(mask) : ImageSource_Decode(mask, 8);
}

// Bytes of level from one colour to the other, as an image in the palette that they span.
Ref<ImageSource> MixedColors(const Ref<ImageSource>& levels, const tk_TwoColors& colors,
                             int components) {
  constexpr int kLevels = UINT8_MAX + 1;
  std::vector<uint8_t> table;
  for (int level = 0; level < kLevels; ++level) {
    for (int k = 0; k < components; ++k) {
      // Level 0 gives the first colour and 255 the second. From 0.2 to 1, level 51 gives 0.36,
      // stored as 92.
      const double value = colors[0][k] + (colors[1][k] - colors[0][k]) * level / UINT8_MAX;
      table.push_back(static_cast<uint8_t>(RoundToPixel(ClampUnit(value) * UINT8_MAX)));
    }
  }
  const Ref<Clr> palette = ClrIndex::New(CLR_NewDeviceSpace(components), kLevels, table);
  ImageInfo info = levels->GetInfo();
  // The levels serve as palette indices from here on, so no decode array may remap them.
  info.NDecode = 0;
  info.ColorSpace = palette.get();
  return Make<ImageSourceFilter>(levels, info);
}

tk_ImagePlace TurnedOver(const tk_ImagePlace& place) {
  // The flip of y comes before the placement. The window's ends trade places to stay in order: 0.2
  // to 0.5 becomes 0.5 to 0.8.
  return {GxMatrix{1, 0, 0, -1, 0, 1} * place.matrix,
          {place.window.x0, 1 - place.window.y1, place.window.x1, 1 - place.window.y0}};
}

}  // namespace

Ref<ImageSource> tk_ToMachineOrder(const Ref<ImageSource>& rows) {
  // Swapping twice restores the samples, so the same call serves in both directions.
  if (rows->BitsPerComponent() != 16 || std::endian::native == std::endian::big) return rows;
  return Make<ImageByteSwap>(rows);
}

bool tk_IMGImp::DrawImage(tk_Canvas& canvas, Image& image, const tk_ImagePlace& place,
                          const tk_TwoColors* colors) {
  const Ref<ImageSource> rows = image.OpenSource();
  if (!rows) return false;
  // Nothing to paint counts as drawn; false is kept for an image that cannot be opened or has an
  // unknown mask type.
  if (rows->Width() == 0 || rows->Height() == 0) return true;
  const Job job = {canvas, image.GetInfo().Flipped == 1 ? place : TurnedOver(place)};
  switch (image.GetInfo().MaskType) {
    case kNoMask:
      if (rows->BitsPerPixel() == 1 || (colors && rows->BitsPerPixel() == 8))
        DrawBilevel(job, rows, colors);
      else
        DrawColor(job, rows);
      return true;
    case kStencilMask:
      DrawStencil(job, rows);
      return true;
    case kSoftStencilMask:
      DrawCoverageRows(job, rows);
      return true;
    // The key is tried on raw samples first. On refusal it becomes an explicit mask, and the image
    // takes the masked route.
    case kColorKeyMask:
      if (!DrawColorKeyImage(job, rows)) DrawMasked(job, Make<ImageExplicitFromChromaKey>(rows));
      return true;
    case kExplicitMask:
    case kLockStepMask:
    case kSoftMask:
      DrawMasked(job, rows);
      return true;
    default:
      return false;
  }
}

// Big-endian at 16 bits. A raster of no device model takes any samples of its component count.
Ref<ImageSource> tk_IMGImp::ToDeviceColors(Rows rows) const {
  const tk_ImageCaps caps = GetCaps();
  if (!IsDeviceModel(caps.color_model)) {
    // Without a device model only the component count has to match. If it does not, the samples
    // are converted to the device model of that count, and a count that has none raises.
    Ref<ImageSource> resolved = ImageSource_Resolve(ImageSource_Decode(rows, caps.image_bpc));
    if (resolved->NComponents() == caps.n_components) return resolved;
    if (!IsDeviceModel(DeviceModelOf(caps.n_components)))
      ERR_RaiseMsg(Error::Unimplemented, "unknown color space");
  }
  return ImageSource_BuildPipeline(rows, caps.image_bpc,
                                   static_cast<ColorLayout>(caps.n_components));
}

tk_TwoColors tk_IMGImp::ColorsOf(const Image& bilevel) const {
  const Clr* const own = bilevel.GetColorSpace();
  // Values are set on a clone, so the image's own space keeps its state. Without a space the bits
  // are gray.
  const Ref<Clr> space = own ? own->Clone() : CLR_NewDeviceSpace(1);
  space->SetColorMode(ColorMode::kImage);
  const std::span<const double> decode = bilevel.GetDecode();
  tk_TwoColors colors{};
  for (const int bit : {0, 1}) {
    // With a decode array of 1 and 0, bit 0 takes the value 1, so the colours already include the
    // inversion.
    space->SetValues({decode.empty() ? bit : decode[bit]});
    space->GetColor(DeviceModelOf(GetCaps().n_components), colors[bit]);
  }
  return colors;
}

// Bits, or with the colours given, bytes of level from the first to the second.
void tk_IMGImp::DrawBilevel(const Job& job, Rows rows, const tk_TwoColors* colors) {
  if (DrawTwoColourMask(job, rows, colors ? *colors : ColorsOf(*rows))) return;
  if (rows->BitsPerPixel() == 1) return DrawColor(job, rows);
  // Only 8-bit rows come this far, and DrawImage sends those here only with colours, so the
  // pointer is not null.
  DrawColor(job, MixedColors(rows, *colors, GetCaps().n_components));
}

void tk_IMGImp::DrawColor(const Job& job, Rows rows) {
  const Ref<ImageSource> colors = tk_ToMachineOrder(ToDeviceColors(rows));
  if (!DrawColorImage(job, colors)) DrawWithAlpha(job, Make<ImageAlphaFromImage>(colors, 1.0));
}

void tk_IMGImp::DrawStencil(const Job& job, Rows rows) {
  if (rows->BitsPerPixel() != 1) ERR_Raise(Error::RangeCheck);
  const Ref<ImageSource> bits = DecodeBits(rows);
  // Entry points paint in a single colour, so a pattern goes directly to the emulation, which uses
  // the canvas's fill.
  if (job.canvas.State().fill.IsPattern() || !DrawStencilMask(job, bits))
    tk_EmulateStencil(job.canvas, ImageSource_Decode(bits, 8), job.place.OfSamples());
}

void tk_IMGImp::DrawCoverageRows(const Job& job, Rows rows) {
  if (rows->NComponents() != 1) ERR_Raise(Error::RangeCheck);
  // The emulation paints low samples, hence the inversion there: a coverage of 200 becomes 55 and
  // is painted, 100 becomes 155 and is not.
  const Ref<ImageSource> coverage = ImageSource_Decode(rows, 8);
  if (job.canvas.State().fill.IsPattern() || !DrawSoftStencil(job, coverage))
    tk_EmulateStencil(job.canvas, Make<ImageSourceNot>(coverage), job.place.OfSamples());
}

// Neither side loses detail when they differ in size.
void tk_IMGImp::DrawMasked(const Job& job, Rows rows) {
  Ref<ImageSource> mask = OpenMask(*rows);
  // An image of 100 by 50 with a mask of 40 by 80 gives 100 by 80 for both.
  const int width = std::max(rows->Width(), mask->Width());
  const int height = std::max(rows->Height(), mask->Height());
  mask = SizeImageSource::New(mask, width, height);
  const Ref<ImageSource> colors =
      tk_ToMachineOrder(SizeImageSource::New(ToDeviceColors(rows), width, height));
  const bool drawn = mask->BitsPerComponent() == 1 ? DrawMaskedImage(job, colors, mask)
                                                   : DrawSoftMaskedImage(job, colors, mask);
  if (!drawn) DrawWithAlpha(job, Make<ImageAlphaFromExplicit>(colors, mask));
}

void tk_IMGImp::DrawWithAlpha(const Job& job, Rows rows) {
  if (DrawConvertedImage(job, rows)) return;
  // The rows arrive in machine order; the second swap makes them big-endian again for the decoder.
  tk_EmulateImage(job.canvas, ImageSource_Decode(tk_ToMachineOrder(rows), 8),
                  job.place.OfSamples());
}

}  // namespace veltrip
