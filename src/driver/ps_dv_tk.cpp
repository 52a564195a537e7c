#include "driver/ps_dv_tk.h"

#include <algorithm>
#include <cmath>

#include "color/clr_pat.h"
#include "color/color_mgr.h"
#include "color/plate_map.h"
#include "driver/native_shading.h"
#include "image/image_buffer.h"
#include "raster/agg/tk_agg_out.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

ColorModel ModelOf(const Clr& space) { return static_cast<ColorModel>(space.GetType()); }

Ref<Clr> SpaceOf(const ImageBuffer& buffer) {
  if (Clr* space = buffer.GetColorSpace()) return space;
  return CLR_NewDeviceSpace(buffer.NComponents() - 1);
}

// The device's channels that a space paints; none unless the device has all its colorants.
decltype(tk_Overprint::colorants) ColorantsOf(const Clr& space, const Clr& device) {
  const std::optional<PlateMap> plates = CLR_MapOntoPlates(
      space.GetColorantNames(), device.GetColorantNames(), device.GetNComponents(), false);
  if (!plates) return std::nullopt;
  decltype(tk_Overprint::colorants) mask;
  mask.emplace();
  for (int plate = 0; plate < plates->plates; ++plate) (*mask)[plate] = plates->Marks(plate);
  return mask;
}

}  // namespace

Ref<PsDvTk> PsDvTk::New(DvContext& context, ImageBuffer& buffer, int x_resolution,
                        int y_resolution) {
  Ref<PsDvTk> driver = Make<PsDvTk>(buffer, x_resolution, y_resolution);
  driver->canvas_->SetProgress(&context.progress);
  ColorMgr::Current().SetOutputModel(driver->model_);
  context.driver = driver;
  return driver;
}

PsDvTk::PsDvTk(ImageBuffer& buffer, int x_resolution, int y_resolution)
    : canvas_(std::make_unique<tk_AggOut>(&buffer, x_resolution, y_resolution)),
      resolution_{x_resolution, y_resolution},
      raster_size_{buffer.Width(), buffer.Height()},
      page_rect_(GxIRect{0, 0, buffer.Width(), buffer.Height()}.ToRect()),
      device_space_(SpaceOf(buffer)),
      model_(ModelOf(*device_space_)),
      paint_space_(device_space_),
      translated_patterns_(ini_GetBool("RIPTranslatedPatterns", true)) {}

PsDvTk::~PsDvTk() = default;

void PsDvTk::SetBandRect(const GxRect& page, bool in_page_space) {
  glyph_paint_.reset();
  page_rect_ = page;
  const GxRect raster = GxIRect{0, 0, raster_size_.x, raster_size_.y}.ToRect();
  visible_ = in_page_space ? raster.Translated({-page.x0, -page.y0}) : raster;
  canvas_->SetPageBox(
      GxIRect::Enclosing({page.x0, raster_size_.y - page.y1, page.x1, raster_size_.y - page.y0}));
  const GxIPt origin = in_page_space ? GxIPt::Round({page.x0, page.y0}) : GxIPt{};
  if (std::exchange(device_origin_, origin) == origin) return;
  canvas_->SetDeviceOrigin(origin);
  if (open_) canvas_->SetPageSize(raster_size_.x, raster_size_.y);
}

void PsDvTk::SetTextCallback(RipTextCallback callback, void* data) {
  text_callback_ = callback;
  text_callback_data_ = data;
}

void PsDvTk::SetAlphaMode(bool transparent, bool flattened) {
  glyph_paint_.reset();
  canvas_->SetOutputMode(!transparent ? tk_OutputMode::kOpaque
                         : flattened  ? tk_OutputMode::kFlattened
                                      : tk_OutputMode::kTransparent);
}

// The device and its pages.

DvAnswer PsDvTk::Open(DvCaps& caps) {
  canvas_->Open();
  open_ = true;
  canvas_->SetResolution(resolution_.x, resolution_.y);
  if (options_ & VELTRIP_OPTION_DRAFT) canvas_->SetDraftMode(true);
  canvas_->SetPageSize(raster_size_.x, raster_size_.y);
  DescribeCapabilities(caps);
  BeginPage();
  // The canvas widens the pieces of a gradient by the setting, and antialiasing touches a pixel
  // more; where it is not set, a pixel covers the canvas's own widening.
  shade_reach_ = 1 + std::fabs(ini_GetDouble("AggGradientDilate", 1));
  return DvAnswer::kDone;
}

void PsDvTk::DescribeCapabilities(DvCaps& caps) const {
  caps.pixel_size = 1;
  caps.xdpi = resolution_.x;
  caps.ydpi = resolution_.y;
  caps.native_color = caps.img_native_color = model_;
  caps.color_16bit = caps.int_direct = caps.int_direct_img = true;
  caps.int_table = false;
  caps.npens = 0;

  caps.cliplvl = caps.vector_cliplvl = caps.image_cliplvl = kPathClipLevel;
  caps.clip_rect = device_clip_.value_or(GxIRect{0, 0, raster_size_.x, raster_size_.y}.ToRect());
  caps.ccurves = caps.lcurves = caps.pcurves = true;
  caps.n_dash = kMaxDashes;
  caps.butt_cap = caps.round_cap = caps.square_cap = true;
  caps.miter_join = caps.round_join = caps.bevel_join = true;
  caps.even_odd_fill = caps.zero_wind_fill = true;
  caps.tile_patterns = caps.transparency = true;
  caps.native_shadings = ini_GetBool("AggNativeGradients", true) ? UINT32_MAX : 0;

  caps.image = caps.image_mask = caps.image_alpha = caps.image_mono = true;
  caps.image_objects = caps.image_cropping = caps.image_levels = true;
  caps.image_16bit = canvas_->GetImageCaps().image_bpc > 8;
  caps.image_16bit_order = 1;

  caps.glyph_bitmaps = options_ & VELTRIP_OPTION_GLYPH_BITMAPS;
  caps.gray_glyphs = !(options_ & (VELTRIP_OPTION_GLYPH_BITMAPS | VELTRIP_OPTION_GLYPH_OUTLINES));
  caps.glyph_dpi = std::max(resolution_.x, resolution_.y);
  caps.text = caps.fonts = caps.embedded_fonts = false;
  caps.text_data = text_callback_ != nullptr;
  caps.unicode_text = true;
}

void PsDvTk::BeginPage() { overprint_darkens_ = ini_GetBool("OverprintDarken", false); }

void PsDvTk::EraseWhite() {
  glyph_paint_.reset();
  BeginPage();
  canvas_->EraseWhite();
}

void PsDvTk::EraseClear() {
  glyph_paint_.reset();
  BeginPage();
  canvas_->EraseClear();
}

// Requests to erase are ignored: the target is erased before each page.
DvAnswer PsDvTk::Page(const DvPageArgs& args) {
  if (!args.show || canvas_->IsInCell()) return DvAnswer::kDone;
  canvas_->ShowPage();
  AdoptCanvasModel();
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::Close() {
  Unwind();
  canvas_->ShowPage();
  canvas_->Close();
  open_ = false;
  return DvAnswer::kDone;
}

// A band drawn from a page's record starts, as the page did, from the device's own clip.
void PsDvTk::Unwind() {
  glyph_paint_.reset();
  models_below_groups_.clear();
  canvas_->Unwind();
  canvas_->InitClip();
  AdoptCanvasModel();
}

// Has colours sent in the model of the raster being drawn.
void PsDvTk::AdoptCanvasModel() {
  const tk_ImageCaps raster = canvas_->GetImageCaps();
  AdoptModel(raster.color_model, raster.n_components);
}

void PsDvTk::AdoptModel(ColorModel model, int components) {
  if (std::exchange(model_, model) == model) return;
  paint_space_ = model_ == ModelOf(*device_space_) ? device_space_ : CLR_NewDeviceSpace(components);
  context().caps.native_color = context().caps.img_native_color = model_;
}

// The state of a paint.

void PsDvTk::PreparePaint(OverprintMode mode) {
  const DvState& state = *context().state;
  BlendMode blend_mode = state.blend_mode;
  tk_Overprint overprint;
  if (state.overprint && simulate_overprint_ && state.color_space) {
    if (paint_space_->IsSubtractive()) {
      overprint = SubtractiveOverprint(*state.color_space,
                                       state.overprint_mode && mode == OverprintMode::kHonoured);
    } else if (blend_mode == BlendMode::kNormal) {
      blend_mode = overprint_darkens_ ? BlendMode::kDarken : BlendMode::kMultiply;
    }
  }
  canvas_->SetFillAlpha(state.fill_alpha);
  canvas_->SetStrokeAlpha(state.stroke_alpha);
  canvas_->SetOverprint(overprint);
  canvas_->SetBlendMode(blend_mode);
}

tk_Overprint PsDvTk::SubtractiveOverprint(const Clr& painted, bool nonzero_only) const {
  const Clr& space = painted.GetType() == ClrType::kIndexed ? *painted.GetBase() : painted;
  const bool process_color =
      space.GetType() == ClrType::kCmyk ||
      (space.GetType() == ClrType::kIccBased && space.GetDeviceFamily() == ColorModel::kCmyk);
  if (nonzero_only && process_color && model_ == ColorModel::kCmyk) return {true, true, true};
  const auto colorants = ColorantsOf(space, *paint_space_);
  return {colorants.has_value(), colorants.has_value(), false, colorants};
}

ColorValues PsDvTk::ToValues(const DvColor& color) const {
  ColorValues values{};
  for (int i = 0; i < paint_space_->GetNComponents(); ++i)
    values[i] = color[i] * (1.0 / UINT16_MAX);
  return values;
}

void PsDvTk::SetFill(const DvColor& color, double alpha) {
  const ColorValues values = ToValues(color);
  canvas_->SetFillColorSpace(paint_space_);
  canvas_->SetFillColor(std::span(values).first(paint_space_->GetNComponents()));
  canvas_->SetFillAlpha(alpha);
}

void PsDvTk::LoadPath(const Pth* path) {
  canvas_->NewPath();
  if (path) canvas_->GetPath().AppendPath(*path);
}

// Paths.

// Requests mostly repeat the paths of the one before; those are not converted again.
DvAnswer PsDvTk::Clip(const DvClipArgs& args) {
  if (!clips_.empty() && clips_.front().path->GetMatrix() != canvas_->GetMatrix()) clips_.clear();
  const auto unchanged = std::ranges::mismatch(clips_, args.paths, {}, &KnownClip::sent);
  clips_.erase(unchanged.in1, clips_.end());
  for (const ClipPath& sent : args.paths.subspan(clips_.size())) {
    LoadPath(sent.path.get());
    canvas_->GetPath().SetRule(sent.rule);
    clips_.push_back({sent, canvas_->GetPath().Clone()});
  }
  canvas_->NewPath();
  canvas_->InitClip();
  for (const KnownClip& clip : clips_) canvas_->Clip(clip.path);
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::Line(const DvLineArgs& args) {
  PreparePaint(OverprintMode::kHonoured);
  canvas_->SetLineWidth(args.width_f);
  canvas_->SetLineCap(args.cap);
  canvas_->SetLineJoin(args.join);
  canvas_->SetMiterLimit(args.miter_limit);
  if (args.n_dash > 0 || canvas_->State().dash.count > 0) {
    std::array<double, kMaxDashes> dashes;
    std::ranges::copy(args.dashes, dashes.begin());
    canvas_->SetDash(std::span(dashes).first(std::clamp(args.n_dash, 0, kMaxDashes)),
                     args.dash_offset);
  }
  const ColorValues values = ToValues(args.color);
  canvas_->SetStrokeColorSpace(paint_space_);
  canvas_->SetStrokeColor(std::span(values).first(paint_space_->GetNComponents()));
  canvas_->SetStrokeAlpha(args.alpha);
  LoadPath(args.path);
  canvas_->Stroke();
  return DvAnswer::kDone;
}

void PsDvTk::PrepareFill(const DvPolyArgs& args) {
  PreparePaint(args.shading ? OverprintMode::kIgnored : OverprintMode::kHonoured);
  SetFill(args.color, args.alpha);
  canvas_->SetDraftFill(args.shading);
  LoadPath(args.path);
}

DvAnswer PsDvTk::Poly(const DvPolyArgs& args) {
  PrepareFill(args);
  canvas_->Fill(args.rule);
  return DvAnswer::kDone;
}

// Patterns and shadings.

bool PsDvTk::CanTile(const PdfTileInfo& tile) const {
  constexpr double kLeastScale = 0.125, kGreatestScale = 2;
  constexpr double kGreatestShift = 0.5;
  constexpr double kLeastStep = 2;
  constexpr int kFewestRepeats = 4;
  const auto within = [](double value, double low, double high) {
    return value >= low && value <= high;
  };
  const GxMatrix& own = tile.PatternMatrix;
  if (!within(PsDvTk_TransformedLength(own, {1, 0}), kLeastScale, kGreatestScale) ||
      !within(PsDvTk_TransformedLength(own, {0, 1}), kLeastScale, kGreatestScale))
    return false;
  if (!translated_patterns_ && std::max(std::fabs(own.e), std::fabs(own.f)) > kGreatestShift)
    return false;

  GxPoint step = {PsDvTk_TransformedLength(tile.DeviceMatrix, {tile.XStep, 0}),
                  PsDvTk_TransformedLength(tile.DeviceMatrix, {0, tile.YStep})};
  if (NearlyEqual(tile.DeviceMatrix.a, 0)) std::swap(step.x, step.y);
  const GxIPt largest =
      GxIPt::Floor(GxPoint{page_rect_.Width(), page_rect_.Height()} * (1.0 / kFewestRepeats));
  return within(step.x, kLeastStep, largest.x) && within(step.y, kLeastStep, largest.y);
}

// The canvas has the pattern paint its cell, which arrives here as further requests. It may lie
// anywhere on the page, so that every band gets the same one.
DvAnswer PsDvTk::TilePattern(const DvTilePatternArgs& args) {
  const ClrPat* const pattern = Cast<ClrPat>(args.pattern);
  const std::optional<PdfTileInfo> tile = pattern ? pattern->GetTileInfo() : std::nullopt;
  if (!tile || !CanTile(*tile) || canvas_->IsInCell()) return DvAnswer::kFailed;
  PrepareFill(args);
  const ScopeExit restore([this] {
    AdoptCanvasModel();
    canvas_->SetFillColorSpace(paint_space_);
    context().ForgetClip();
  });
  const ScopedValue<GxRect> whole_page(context().caps.clip_rect, page_rect_);
  canvas_->SetFillColorSpace(args.pattern);
  canvas_->SetFillColor(pattern->GetValues());
  context().ForgetClip();
  canvas_->Fill(args.rule);
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::Shade(DvShadeArgs& args) {
  if (!args.spec) return DvAnswer::kFailed;
  PreparePaint(OverprintMode::kIgnored);
  SetFill(args.color, args.alpha);
  const GxRect visible = visible_.value_or(context().caps.clip_rect);
  return PaintNativeShading(
      *canvas_, args, visible.IsEmpty() ? visible : visible.Inflated(shade_reach_), context());
}

// Text and images.

DvAnswer PsDvTk::TextData(const DvTextDataArgs& args) {
  if (text_callback_) {
    text_callback_(text_callback_data_, args.text, args.count, args.two_byte, args.start.x,
                   args.start.y, args.end.x, args.end.y);
  }
  return DvAnswer::kDone;
}

void PsDvTk::Receive(DvRequest request) {
  if (request != DvRequest::kGlyphMask) glyph_paint_.reset();
}

PsDvTk::GlyphPaint PsDvTk::GlyphPaint::Of(const DvGlyphMaskArgs& args, const DvState& state) {
  return {args.color,         args.alpha,      state.blend_mode,     state.fill_alpha,
          state.stroke_alpha, state.overprint, state.overprint_mode, state.color_space};
}

bool PsDvTk::GlyphPaint::Matches(const DvGlyphMaskArgs& args, const DvState& state) const {
  return alpha == args.alpha && blend_mode == state.blend_mode && fill_alpha == state.fill_alpha &&
         stroke_alpha == state.stroke_alpha && overprint == state.overprint &&
         overprint_mode == state.overprint_mode && color_space == state.color_space &&
         color == args.color;
}

DvAnswer PsDvTk::GlyphMask(const DvGlyphMaskArgs& args) {
  const DvState& state = *context().state;
  const bool same_paint = glyph_paint_ && glyph_paint_->Matches(args, state);
  if (!same_paint) {
    glyph_paint_.reset();
    PreparePaint(OverprintMode::kHonoured);
    SetFill(args.color, args.alpha);
    glyph_paint_ = GlyphPaint::Of(args, state);
  }
  canvas_->DrawCoverage(
      {args.data, static_cast<size_t>(args.bytes_per_row), args.width, args.height},
      GxMatrix::Scaling(args.box_width, -args.box_height)
          .WithOrigin(GxIPt{args.x, args.y}.ToPoint()),
      same_paint);
  return DvAnswer::kDone;
}

// Images are taken whole, as objects, and never row by row.
DvAnswer PsDvTk::ImgStr(const DvImageArgs& args) {
  return args.source ? DvAnswer::kDone : DvAnswer::kRefused;
}

DvAnswer PsDvTk::ImageObject(const DvImageArgs& args) {
  if (!args.source) return DvAnswer::kRefused;
  const bool stencil = args.kind == DvImageKind::kStencil;
  PreparePaint(stencil ? OverprintMode::kHonoured : OverprintMode::kIgnored);
  if (stencil) SetFill(args.color, canvas_->State().fill.alpha);
  const tk_TwoColors colors = {ToValues(args.color0), ToValues(args.color)};
  const bool drawn = canvas_->DrawImage(*args.source, {args.whole_matrix, args.window},
                                        args.kind == DvImageKind::kTwoColor ? &colors : nullptr);
  return drawn ? DvAnswer::kDone : DvAnswer::kRefused;
}

// Transparency. The end of a group or mask brings back the clip of its beginning.

// A group may blend in a model of its own, in which its colours are then sent. It is painted by
// the rules of the model below it.
DvAnswer PsDvTk::BeginGroup(const DvGroupArgs& args) {
  const bool begun = canvas_->BeginGroup({args.box, (args.flags & kDvGroupIsolated) != 0,
                                          (args.flags & kDvGroupKnockout) != 0, args.color_space});
  if (!begun) return DvAnswer::kRefused;
  models_below_groups_.push_back(model_);
  AdoptCanvasModel();
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::EndGroup() {
  if (!models_below_groups_.empty()) {
    const ColorModel below = models_below_groups_.back();
    models_below_groups_.pop_back();
    AdoptModel(below, ComponentsOf(below));
  }
  PreparePaint(OverprintMode::kHonoured);
  context().ForgetClip();
  canvas_->EndGroup();
  AdoptCanvasModel();
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::BeginSoftMask(const DvBeginSoftMaskArgs& args) {
  const size_t components = args.color_space ? args.color_space->GetNComponents() : 0;
  const bool usable = IsDeviceModel(DeviceModelOf(static_cast<int>(components))) &&
                      args.backdrop.size() >= components;
  if (!canvas_->BeginSoftMask(
          {args.box, args.type != 0, args.backdrop.first(usable ? components : 0), args.transfer}))
    return DvAnswer::kRefused;
  AdoptCanvasModel();
  return DvAnswer::kDone;
}

DvAnswer PsDvTk::EndSoftMask(DvSoftMaskArgs& args) {
  const ScopeExit adopt([this] { AdoptCanvasModel(); });
  context().ForgetClip();
  const Ref<tk_SoftMask> mask = canvas_->EndSoftMask();
  args.mask = mask;
  args.size = mask ? mask->MaskDataSize() : 0;
  return mask ? DvAnswer::kDone : DvAnswer::kRefused;
}

DvAnswer PsDvTk::SetSoftMask(const DvSoftMaskArgs& args) {
  canvas_->SetSoftMask(Cast<tk_SoftMask>(args.mask));
  return DvAnswer::kDone;
}

}  // namespace veltrip
