// Drawing an image: through a device that turns it into image requests, or as filled
// quadrilaterals where the driver cannot take it or cannot clip it.
#include <algorithm>
#include <utility>
#include <vector>

#include "driver/dv_psi.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_image.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

// Keeps one device for all images, since a bitmap font draws one for every glyph.
struct PsImages final : PsService {
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kImages;
  explicit PsImages(PsiContext& /*ctx*/) {}

  Ref<DvPsi> idle_device;
};

// Fills the runs of an image, those of one colour in succession as one path.
class QuadPainter {
 public:
  explicit QuadPainter(PsiContext& ctx, bool is_stencil)
      : ctx_(ctx), saved_(ctx), is_stencil_(is_stencil) {}

  bool operator()(std::span<const GxIPt> quad, std::span<const double> color) {
    if (quad.empty() || !std::ranges::equal(color, color_)) Flush();
    if (quad.empty()) return true;
    color_.assign(color.begin(), color.end());
    runs_->MoveTo(quad.front().ToPoint());
    for (const GxIPt corner : quad.subspan(1)) runs_->LineTo(corner.ToPoint());
    return true;
  }

 private:
  void Flush() {
    if (runs_->IsEmpty()) return;
    GxBlock& block = PSGX_Block(ctx_);
    // The colour of a run is in the device's model, and has been through the transfer functions.
    const ScopedValue transfer(block.transfer, is_stencil_ ? block.transfer : nullptr);
    if (!is_stencil_) {
      block.color_space = CLR_NewDeviceSpace(static_cast<int>(color_.size()));
      block.color_space->SetValues(color_);
    }
    const Ref<Pth> runs = std::exchange(runs_, Pth::New());
    PSFILL_Fill(ctx_, *runs, FillRule::kEvenOdd);
    if (!ctx_.device.caps.quad_hairlines) return;
    block.path.Assign(runs);
    block.ctm = GxMatrix::Identity();
    block.stroke = {.width = 1, .join = LineJoin::kBevel};
    block.dash = {};
    PSSTROKE_Stroke(ctx_);
  }

  PsiContext& ctx_;
  GsaveScope saved_;
  bool is_stencil_ = false;
  Ref<Pth> runs_ = Pth::New();
  std::vector<double> color_;
};

ImageQuad DeviceQuad(const Image& image, const GxMatrix& to_device) {
  const auto width = static_cast<double>(image.Width());
  const auto height = static_cast<double>(image.Height());
  ImageQuad quad = {{{0, 0}, {width, 0}, {0, height}, {width, height}}};
  to_device.TransformPoints(quad);
  return quad;
}

bool NeedsQuads(const DvCaps& caps, const ClpState& clip, const Image& image, Visibility seen) {
  if (!IsDeviceModel(caps.native_color)) return false;
  if (clip.Complexity() > caps.image_cliplvl && seen != Visibility::kInside) return true;
  return !(image.GetInfo().MaskType != kNoMask ? caps.image_mask : caps.image);
}

}  // namespace

void PSIMAGE_Draw(PsiContext& ctx, Image& image, const GxMatrix& image_matrix) {
  PsGraphics& graphics = PSGX(ctx);
  const GxBlock& block = graphics.Block();
  const ImageQuad quad = DeviceQuad(image, PSMATRIX_Invert(image_matrix) * block.ctm);
  if (graphics.DiscardsMarks()) return;
  graphics.CountUnseenMark();
  if (graphics.image_hook && graphics.image_hook(image, quad)) return;
  // A thin image is widened to a whole pixel, perhaps into the clip.
  const Visibility seen = block.clip.TestRect(GxIRect::Enclosing(GxRect::BBox(quad).Inflated(1)));
  if (seen == Visibility::kOutside) return;
  graphics.UpdateDriver();

  // It is taken out while in use: a pattern may draw images in the middle of this one.
  Ref<DvPsi> device = std::move(ctx.Get<PsImages>().idle_device);
  if (!device) device = DvPsi::New(ctx.device);
  const bool is_stencil = image.GetInfo().MaskType == kStencilMask;
  if (is_stencil) device->SetFillColor(*block.color_space);
  const bool holds_plain_color =
      !is_stencil || IsDeviceModel(ColorModel(block.color_space->GetType()));
  device->SetOverprint({block.overprint, block.overprint, block.overprint_mode});
  std::optional<QuadPainter> quads;
  if (NeedsQuads(ctx.device.caps, block.clip, image, seen)) {
    device->SetImageClipper(std::ref(quads.emplace(ctx, is_stencil)));
  }
  // A pattern's cell does not lie within the device's clip rectangle.
  DvCaps& caps = ctx.device.caps;
  const ScopedValue cropping(caps.image_cropping,
                             caps.image_cropping && !graphics.painting_device_cell);
  image.SetFlipped(true);
  device->DrawImage(image, quad);
  // Any other colour may refer to virtual memory, and must not outlive a `restore`.
  if (!quads && holds_plain_color) ctx.Get<PsImages>().idle_device = std::move(device);
}

}  // namespace veltrip
