#include "driver/dv_psi.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "color/clr_pat.h"
#include "driver/counted_pixels.h"
#include "driver/dv_psi_soft_mask.h"
#include "driver/image_sender.h"
#include "driver/transfer_tables.h"
#include "image/image_buffer.h"
#include "runtime/numeric.h"
#include "runtime/pse.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "shading/shader_spec.h"

namespace veltrip {
namespace {

// Rounds to a pixel, then down to the grid of glyph images.
inline int SnapToGlyphGrid(double value, int grid, int dpi) {
  const int pixel = RoundToPixel(value);
  if (grid == dpi || grid <= 0 || dpi <= 0) [[likely]]
    return pixel;
  return static_cast<int>(int64_t{grid} * pixel / dpi * dpi / grid);
}

// What a request costs, in steps of about the time that a simple content operator takes: so much
// for the request, and more for each pixel that it may cover, as they are counted, each sample that
// it reads, each point of its path and each dash.
constexpr uint64_t kRequestCost = 64;
constexpr uint64_t kImageCost = 1024;  // for the pipeline that it sets up
constexpr double kStepsPerPixel = 1.0 / 64;
constexpr double kStepsPerComputedPixel = 1.0 / 8;  // shaded or masked, not merely filled
// Filled on the backdrop of a knockout group, and composed with it and with the group's shape.
constexpr double kStepsPerKnockoutPixel = 1.0 / 16;
// A group composes each pixel of its box onto what lies below, which one that is not isolated
// takes in first and out again. One in another colour model than the raster below converts its
// result back, and, where it is not isolated, what lies below into its model first: each
// conversion of a pixel costs more.
constexpr double kStepsPerGroupPixel = 1.0 / 4;
constexpr double kStepsPerConvertedPixel = 3.0 / 4;
constexpr double kStepsPerSample = 1.0 / 16;
constexpr double kStepsPerPoint = 4;
constexpr double kStepsPerDash = 8;
// For each point of a stroke and each pixel of its width: the outline of a wide stroke crosses
// as many rows for each of its pieces.
constexpr double kStepsPerStrokeRow = 1;
// For each row that each edge of a fill crosses, each column that it crosses, and each pixel of a
// dash's end. The renderer spends on each pixel that an edge crosses, so a tall or a wide thin fill
// costs by its edges far more than by its pixels.
constexpr double kStepsPerFillRow = 1.5;
constexpr double kStepsPerFillColumn = 0.25;
constexpr double kStepsPerDashEnd = 0.5;

// Where a request paints, in device space; nothing for a request that paints nothing itself.
std::optional<GxRect> PaintedBox(DvRequest request, const DvArgs& args) {
  constexpr GxRect kEverywhere = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const auto path_box = [](const Pth* path, double margin) -> std::optional<GxRect> {
    if (!path || path->IsEmpty()) return std::nullopt;
    return path->GetBBox().Normalized().Inflated(margin);
  };
  switch (request) {
    case DvRequest::kPoly:
    case DvRequest::kTilePattern:
      return path_box(static_cast<const DvPolyArgs&>(args).path, 1);
    case DvRequest::kShade: {
      const auto& shade = static_cast<const DvShadeArgs&>(args);
      return shade.path ? path_box(shade.path, 1) : kEverywhere;
    }
    case DvRequest::kLine: {
      const auto& line = static_cast<const DvLineArgs&>(args);
      return path_box(line.path, std::max<double>(line.width, line.width_f));
    }
    case DvRequest::kGlyphMask: {
      const auto& mask = static_cast<const DvGlyphMaskArgs&>(args);
      return GxIRect{mask.x, mask.y, mask.x + mask.box_width, mask.y + mask.box_height}.ToRect();
    }
    case DvRequest::kImgStr:
    case DvRequest::kImageObject:
      return GxIRect::BBox(static_cast<const DvImageArgs&>(args).corners).ToRect();
    case DvRequest::kBeginXpcGroup:
      return static_cast<const DvGroupArgs&>(args).box;
    case DvRequest::kBeginSoftMask:
      return static_cast<const DvBeginSoftMaskArgs&>(args).box;
    default:
      return std::nullopt;
  }
}

// Where a request was painted: whether in a knockout group, and on a raster of which colour model;
// and whether the driver did what it asked.
struct PaintSetting {
  bool knocks_out = false;
  ColorModel below = ColorModel::kUnknown;
  bool done = true;
};

// How many times a group converts each pixel of its box: none where it blends in the model of
// `below`, the raster it is drawn on, and otherwise once or twice.
int Conversions(const DvGroupArgs& group, ColorModel below) {
  const ColorModel model =
      group.color_space ? CLR_ModelOfColors(*group.color_space) : ColorModel::kUnknown;
  if (!IsDeviceModel(model) || model == below) return 0;
  return (group.flags & kDvGroupIsolated) ? 1 : 2;
}

// In a knockout group every object is painted afresh on what lies beneath the group. A group
// that the driver refuses composes nothing.
double StepsPerPixel(DvRequest request, const DvArgs& args, const PaintSetting& setting) {
  switch (request) {
    case DvRequest::kShade:
    case DvRequest::kTilePattern:
    case DvRequest::kBeginSoftMask:
      return kStepsPerComputedPixel;
    case DvRequest::kBeginXpcGroup:
      if (!setting.done) return 0;
      return kStepsPerGroupPixel +
             Conversions(static_cast<const DvGroupArgs&>(args), setting.below) *
                 kStepsPerConvertedPixel;
    default:
      return setting.knocks_out ? kStepsPerKnockoutPixel : kStepsPerPixel;
  }
}

const Pth* PathOf(DvRequest request, const DvArgs& args) {
  switch (request) {
    case DvRequest::kPoly:
    case DvRequest::kTilePattern:
    case DvRequest::kShade:
      return static_cast<const DvPolyArgs&>(args).path;
    case DvRequest::kLine:
      return static_cast<const DvLineArgs&>(args).path;
    default:
      return nullptr;
  }
}

// The dashes of a stroke that may lie in `box`, counted as if its curves were straight.
double DashCount(const DvLineArgs& line, const GxRect& box) {
  if (!line.path || line.n_dash <= 0 || box.IsEmpty()) return 0;
  const auto dashes = std::span(line.dashes).first(std::min<size_t>(line.n_dash, kMaxDashes));
  double period = 0;
  for (const float dash : dashes) period += std::abs(dash);
  const double reach = std::hypot(box.Width(), box.Height());  // of a segment, within the box
  const std::span<const GxPoint> points = line.path->Points();
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i)
    length += std::min(points[i - 1].Distance(points[i]), reach);
  return period > 0 ? length / period * static_cast<double>(dashes.size()) : 0;
}

// The rows that the outlines of a stroke's pieces cross, as they are counted: each is as wide as
// the stroke, within the box.
double StrokeRows(const DvLineArgs& line, const GxRect& box, const DvCaps& caps) {
  if (!line.path || box.IsEmpty()) return 0;
  const double width = std::min<double>(std::max<double>(line.width, line.width_f), box.Height());
  return static_cast<double>(line.path->Count()) * width * CountedRow(caps);
}

// What the ends of a stroke's dashes cross, as it is counted: each end is as long as the stroke is
// wide, within the box.
double DashEnds(const DvLineArgs& line, const GxRect& box, const DvCaps& caps) {
  const double reach = std::hypot(box.Width(), box.Height());
  const double width = std::min<double>(std::max<double>(line.width, line.width_f), reach);
  return DashCount(line, box) * width * CountedRow(caps);
}

// What the edges of a fill cost by the rows and columns that they cross, as they are counted, each
// within the box; curves are counted by their control points.
double FillEdgeSteps(const Pth& path, const GxRect& box, const DvCaps& caps) {
  if (box.IsEmpty()) return 0;
  const std::span<const GxPoint> points = path.Points();
  double rows = 0;
  double columns = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    rows += std::min(std::fabs(points[i].y - points[i - 1].y), box.Height());
    columns += std::min(std::fabs(points[i].x - points[i - 1].x), box.Width());
  }
  return (rows * kStepsPerFillRow + columns * kStepsPerFillColumn) * CountedRow(caps);
}

double SamplesRead(DvRequest request, const DvArgs& args) {
  if (request != DvRequest::kImgStr && request != DvRequest::kImageObject) return 0;
  const auto& image = static_cast<const DvImageArgs&>(args);
  return static_cast<double>(image.width) * image.height;
}

// `clip` is the box of the clip in force, if there is one.
uint64_t RequestCost(DvRequest request, const DvArgs* args, const DvContext& context,
                     const std::optional<GxRect>& clip, const PaintSetting& setting) {
  if (!args) return kRequestCost;
  const double samples = SamplesRead(request, *args);
  double steps = samples > 0 ? kImageCost + samples * kStepsPerSample : 0;
  if (const Pth* path = PathOf(request, *args)) {
    steps += static_cast<double>(path->Count()) * kStepsPerPoint;
  }
  if (std::optional<GxRect> box = PaintedBox(request, *args)) {
    if (context.page_rect) {
      box = box->Intersect(*context.page_rect);
    } else if (context.caps.HasClipRect()) {
      box = box->Intersect(context.caps.clip_rect);
    }
    if (clip) box = box->Intersect(*clip);
    const double pixels =
        box->IsEmpty() ? 0 : box->Width() * box->Height() * CountedPixel(context.caps);
    steps += pixels * StepsPerPixel(request, *args, setting);
    if (request == DvRequest::kLine) {
      steps += DashCount(static_cast<const DvLineArgs&>(*args), *box) * kStepsPerDash;
    }
  }
  return kRequestCost + SaturateCast<uint64_t>(std::min(steps, 1e15));  // NaN counts as 0
}

// The part of a request's cost that grows with the rows its shape's edges cross, which is charged
// before the shape is drawn: the renderer stops a shape after its first strip of rows once the
// page has spent its work.
uint64_t ShapeCost(DvRequest request, const DvArgs* args, const DvContext& context,
                   const std::optional<GxRect>& clip) {
  if (!args || (request != DvRequest::kLine && request != DvRequest::kPoly)) return 0;
  std::optional<GxRect> box = PaintedBox(request, *args);
  if (!box) return 0;
  if (context.page_rect) {
    box = box->Intersect(*context.page_rect);
  } else if (context.caps.HasClipRect()) {
    box = box->Intersect(context.caps.clip_rect);
  }
  if (clip) box = box->Intersect(*clip);
  double steps = 0;
  if (request == DvRequest::kPoly) {
    steps = FillEdgeSteps(*static_cast<const DvPolyArgs&>(*args).path, *box, context.caps);
  } else {
    const auto& line = static_cast<const DvLineArgs&>(*args);
    steps = StrokeRows(line, *box, context.caps) * kStepsPerStrokeRow +
            DashEnds(line, *box, context.caps) * kStepsPerDashEnd;
  }
  return SaturateCast<uint64_t>(std::min(steps, 1e15));
}

}  // namespace

Ref<DvPsi> DvPsi::New(DvContext& context) { return Make<DvPsi>(context); }

DvPsi::DvPsi(DvContext& context)
    : context_(context),
      image_limits_(ImageLimits::FromSettings()),
      grab_icc_jpeg_(ini_GetBool("GrabIccJpeg", false)),
      device_font_(context) {}

int DvPsi::Query(DvQuery what) {
  const DvCaps& caps = context_.caps;
  // clang-format off
  switch (what) {
    case DvQuery::kXResolution:      return caps.xdpi;
    case DvQuery::kYResolution:      return caps.ydpi;
    case DvQuery::kPixelSize:        return TruncateToPixel(caps.pixel_size);
    case DvQuery::kClipLevel:        return caps.cliplvl;
    case DvQuery::kMaxDashCount:     return caps.n_dash;
    case DvQuery::kButtCap:          return caps.butt_cap;
    case DvQuery::kRoundCap:         return caps.round_cap;
    case DvQuery::kSquareCap:        return caps.square_cap;
    case DvQuery::kMiterJoin:        return caps.miter_join;
    case DvQuery::kRoundJoin:        return caps.round_join;
    case DvQuery::kBevelJoin:        return caps.bevel_join;
    case DvQuery::kDistortedStrokes: return caps.free_transform_lines;
    case DvQuery::kMeasuresGlyphs:   return 1;
    case DvQuery::kShowsText:        return device_font_.IsUsable();
    case DvQuery::kWantsTextData:    return caps.text_data;
    case DvQuery::kImages:           return caps.image;
    case DvQuery::kStencilMasks:
    case DvQuery::kMaskedImages:     return caps.image_mask;
    case DvQuery::kImageAlpha:       return caps.image_alpha;
    case DvQuery::kFillCurves:       return caps.pcurves;
    case DvQuery::kStrokeCurves:     return caps.lcurves;
    case DvQuery::kClipCurves:       return caps.ccurves;
    case DvQuery::kEvenOddFill:      return caps.even_odd_fill;
    case DvQuery::kNonZeroFill:      return caps.zero_wind_fill;
    case DvQuery::kGlyphDepth:       return caps.gray_glyphs ? 8 : caps.glyph_dpi && caps.glyph_bitmaps;
    case DvQuery::kGlyphResolution:  return caps.glyph_dpi;
    case DvQuery::kCachesGlyphs:     return caps.device_glyphs;
    case DvQuery::kAllTextModes:     return caps.want_textmode;
    case DvQuery::kDiscardsMarks:    return caps.discards_marks;
    case DvQuery::kColorModel:       return static_cast<int>(caps.native_color);
  }
  // clang-format on
  return 0;
}

std::optional<GxRect> DvPsi::GetClipRect() {
  const GxRect& rect = caps().clip_rect;
  if (in_pattern_fill_ || rect.x1 == 0 || rect.y1 == 0) return std::nullopt;
  return rect;
}

DvAnswer DvPsi::Paint(DvRequest request, DvArgs* args, Clr* space) {
  const DvAttributes& attributes = GetAttributes();
  const bool stroking = request == DvRequest::kLine;
  DvState state = {.ctm = stroking && stroke_ctm_ ? *stroke_ctm_ : context_.state->ctm,
                   .color_space = space ? space : attributes.fill_color.get(),
                   .blend_mode = attributes.blend_mode,
                   .fill_alpha = static_cast<float>(attributes.fill_alpha),
                   .stroke_alpha = static_cast<float>(attributes.stroke_alpha),
                   .overprint = stroking ? attributes.overprint.stroke : attributes.overprint.fill,
                   .overprint_mode = attributes.overprint.mode != 0,
                   .initial_clip = context_.state->initial_clip,
                   .transfer = context_.state->transfer};
  DvAnswer answer = DvAnswer::kDone;
  const ColorModel model_below = caps().native_color;  // which a group changes
  context_.progress.Step(ShapeCost(request, args, context_, clip_box_));
  {
    const ScopedValue current_state(context_.state, &state);
    answer = args ? context_.Send(request, *args) : context_.Send(request);
  }
  if (answer == DvAnswer::kDone) ++context_.page_marks;
  const PaintSetting setting = {!knockout_groups_.empty() && knockout_groups_.back(), model_below,
                                answer == DvAnswer::kDone};
  context_.progress.Step(RequestCost(request, args, context_, clip_box_, setting));
  return answer;
}

// Colours.

void DvPsi::SetFillColor(const Clr& color) {
  Dv::SetFillColor(color);
  fill_color_.reset();
}

void DvPsi::SetStrokeColor(const Clr& color) {
  Dv::SetStrokeColor(color);
  stroke_color_.reset();
}

DvColor DvPsi::ToDvColor(const Clr& color) const {
  const ColorModel model =
      color.GetType() == ClrType::kPattern ? ColorModel::kUnknown : caps().native_color;
  ColorValues values;
  const int count = color.GetColor(model, values);
  const std::span<const DvTransferTable> tables = TransferTablesFor(*context_.state, model);
  DvColor converted{};
  for (int k = 0; k < count; ++k) {
    double value = ClampUnit(values[k]);
    if (!tables.empty()) value = ApplyTransfer(tables[k], value, model == ColorModel::kCmyk);
    converted[k] = static_cast<uint16_t>(RoundToPixel(value * caps().ColorMaximum()));
  }
  return converted;
}

const DvColor& DvPsi::Convert(Clr* color, std::optional<ColorMode> mode,
                              std::optional<ConvertedColor>& converted) {
  static constexpr DvColor kNoColor{};
  if (!color) return kNoColor;
  if (mode && *mode != color->GetColorMode()) color->SetColorMode(*mode);
  // The driver's model changes while it renders a soft mask.
  if (!converted || converted->model != caps().native_color ||
      converted->mode != color->GetColorMode()) {
    converted = {caps().native_color, color->GetColorMode(), ToDvColor(*color)};
  }
  return converted->value;
}

const DvColor& DvPsi::FillColor(std::optional<ColorMode> mode) {
  return Convert(GetAttributes().fill_color.get(), mode, fill_color_);
}

const DvColor& DvPsi::StrokeColor(std::optional<ColorMode> mode) {
  return Convert(GetAttributes().stroke_color.get(), mode, stroke_color_);
}

// Pages and paths.

bool DvPsi::BeginPage(const GxRect* box) {
  knockout_groups_.clear();  // a page that failed may have left some open
  reduced_masks_.Clear();
  reduced_images_.Clear();
  if (!box) return false;
  DvPageArgs args;
  args.width = RoundToPixel(box->Width());
  args.height = RoundToPixel(box->Height());
  return context_.Send(DvRequest::kPage, args) == DvAnswer::kDone;
}

bool DvPsi::StrokePath(const Pth& path) {
  if (path.IsEmpty()) return false;
  const DvAttributes& attributes = GetAttributes();
  DvLineArgs args;
  args.width = std::max(TruncateToPixel(attributes.line.width), 1);
  args.width_f = static_cast<float>(attributes.line.width);
  args.n_dash = static_cast<int>(attributes.dash.count);
  std::ranges::copy(attributes.dash.Lengths(), args.dashes.begin());
  args.dash_offset = static_cast<float>(attributes.dash.phase);
  args.cap = attributes.line.cap;
  args.join = attributes.line.join;
  args.miter_limit = static_cast<float>(attributes.line.miter_limit);
  args.color = StrokeColor();
  args.alpha = static_cast<float>(attributes.stroke_alpha);
  args.path = &path;
  if (Paint(DvRequest::kLine, &args, attributes.stroke_color.get()) != DvAnswer::kDone) {
    ERR_Raise(GXE::Failure);
  }
  return true;
}

void DvPsi::DescribeFill(DvPolyArgs& args, const Pth* path, FillRule rule) {
  args.rule = rule;
  args.color = FillColor();
  args.alpha = static_cast<float>(GetAttributes().fill_alpha);
  args.shading = context_.in_shading;
  args.path = path;
}

bool DvPsi::FillPath(const Pth& path) {
  if (path.IsEmpty()) return true;
  const Clr* color = GetAttributes().fill_color.get();
  if (color && color->GetType() == ClrType::kPattern) return FillWithPattern(path);
  DvPolyArgs args;
  DescribeFill(args, &path, GetAttributes().fill_rule);
  return Paint(DvRequest::kPoly, &args) == DvAnswer::kDone;
}

bool DvPsi::FillWithPattern(const Pth& path) {
  // Drawing the cell replaces the device's fill colour.
  const Ref<ClrPat> pattern = Cast<ClrPat>(GetAttributes().fill_color);
  if (!caps().tile_patterns || in_pattern_fill_ || !pattern ||
      pattern->GetPaintType() == PatternPaintType::kNotTiling) {
    return false;
  }
  DvTilePatternArgs args;
  DescribeFill(args, &path, GetAttributes().fill_rule);
  args.pattern = pattern.get();
  const ScopedValue filling(in_pattern_fill_, true);
  return Paint(DvRequest::kTilePattern, &args) == DvAnswer::kDone;
}

void DvPsi::SetClip(std::span<const ClipPath> paths) {
  std::vector<ClipPath> flattened;
  if (!caps().ccurves) {
    for (const ClipPath& entry : paths) {
      flattened.push_back(
          {entry.path->HasCurves() ? entry.path->Flattened() : entry.path, entry.rule});
    }
    paths = flattened;
  }
  DvClipArgs args;
  args.paths = paths;
  if (caps().HasClipRect() && !in_pattern_fill_) {
    args.device_rect = GxIRect::Truncate(caps().clip_rect);
  }
  args.merge_rectangles = true;
  context_.state->initial_clip = false;
  clip_box_.reset();
  for (const ClipPath& entry : paths) {
    if (!entry.path || entry.path->IsEmpty()) continue;
    const GxRect box = entry.path->GetBBox().Normalized();
    clip_box_ = clip_box_ ? clip_box_->Intersect(box) : box;
  }
  if (context_.Send(DvRequest::kClip, args) != DvAnswer::kDone) ERR_Raise(GXE::Failure);
}

void DvPsi::InitClip() {
  clip_box_.reset();
  DvClipArgs args;
  if (caps().HasClipRect()) args.device_rect = GxIRect::Truncate(caps().clip_rect);
  if (context_.Send(DvRequest::kClip, args) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

// Images and shadings.

void DvPsi::DrawImage(Image& image, const ImageQuad& quad) {
  if (!caps().discards_marks) ImageSender(*this, image, quad).Draw();
}

void DvPsi::FillMask(const GlyphBitmap& mask, GxPoint corner, GxPoint size) {
  if (!caps().gray_glyphs) return FillBitmapStencil(mask, corner, size);
  const int grid = caps().glyph_dpi;
  DvGlyphMaskArgs args;
  args.width = mask.width;
  args.height = mask.rows;
  args.bytes_per_row = mask.pitch;
  args.data = mask.pixels.data();
  args.x = SnapToGlyphGrid(corner.x, grid, caps().xdpi);
  args.y = SnapToGlyphGrid(corner.y, grid, caps().ydpi);
  args.box_width = SnapToGlyphGrid(size.x, grid, caps().xdpi);
  args.box_height = SnapToGlyphGrid(size.y, grid, caps().ydpi);
  args.color = FillColor(ColorMode::kText);
  args.alpha = static_cast<float>(GetAttributes().fill_alpha);
  if (Paint(DvRequest::kGlyphMask, &args) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

void DvPsi::FillBitmapStencil(const GlyphBitmap& mask, GxPoint corner, GxPoint size) {
  ImageInfo info = MakeImageInfo(mask.width, mask.rows, 1, 1);
  info.BytesPerRow = mask.pitch;
  info.RowAlign = -1;
  info.Flipped = 1;
  info.MaskType = kStencilMask;
  info.NDecode = 1;
  info.Decode[0] = 1;
  const GxPoint across = {size.x, 0};
  const GxPoint down = {0, -size.y};
  DrawImage(*ImageBuffer::CopyOf(info, mask.pixels),
            {corner, corner + across, corner + down, corner + across + down});
}

bool DvPsi::BeginShading(const GxRect& /*box*/, const Pth* path, FillRule rule,
                         ShaderSpec& shading) {
  if (caps().discards_marks || (path && path->IsEmpty())) return true;
  const auto type = static_cast<int>(shading.GetType());
  if (caps().native_shadings >> (type - 1) & 1) {
    const Ref<Pth> flat = path && !caps().pcurves ? path->Flattened() : nullptr;
    DvShadeArgs args;
    DescribeFill(args, flat ? flat.get() : path, rule);
    args.shading_type = type;
    args.spec = &shading;
    args.matrix = shading.GetMatrix();
    if (Paint(DvRequest::kShade, &args, &shading.GetColorSpace()) == DvAnswer::kDone) return true;
  }
  context_.in_shading = true;
  return false;
}

// Transparency.

bool DvPsi::BeginSoftMask(const GxRect& box, const SoftMaskParams& params) {
  if (!caps().transparency) return false;
  const Ref<Clr> space = CLR_NewDeviceSpace(params.components);
  DvBeginSoftMaskArgs args;
  args.type = params.luminosity ? 1 : 0;
  args.box = box;
  args.color_space = space.get();
  args.backdrop = params.backdrop;
  args.transfer = params.transfer;
  return Paint(DvRequest::kBeginSoftMask, &args) == DvAnswer::kDone;
}

Ref<DvSoftMask> DvPsi::EndSoftMask() {
  DvSoftMaskArgs args;
  if (!caps().transparency || Paint(DvRequest::kEndSoftMask, &args) != DvAnswer::kDone ||
      !args.mask) {
    return nullptr;
  }
  return DvPsiSoftMask::New(context_, std::move(args));
}

void DvPsi::SetSoftMask(DvSoftMask* mask) {
  if (!caps().transparency) return;
  const DvPsiSoftMask* own = Cast<DvPsiSoftMask>(mask);
  DvSoftMaskArgs args = own ? own->Handle() : DvSoftMaskArgs();
  Paint(DvRequest::kSetSoftMask, &args);
}

bool DvPsi::BeginGroup(const GxRect& box, Clr* space, uint32_t flags) {
  if (!caps().transparency) return false;
  DvGroupArgs args;
  args.box = box;
  args.color_space = space;
  args.flags = flags;
  if (Paint(DvRequest::kBeginXpcGroup, &args) != DvAnswer::kDone) return false;
  knockout_groups_.push_back((flags & kDvGroupKnockout) != 0);
  return true;
}

void DvPsi::EndGroup() {
  if (!caps().transparency) return;
  if (!knockout_groups_.empty()) knockout_groups_.pop_back();
  Paint(DvRequest::kEndXpcGroup);
}

// Layers and annotations.

bool DvPsi::LayerEnter(std::string_view name, uint32_t flags, Generic* content) {
  DvLayerArgs args;
  args.name = name;
  args.optional_content = content;
  args.visible = Dv::LayerEnter(name, flags, content);
  args.flags = flags;
  if (caps().layers) context_.Send(DvRequest::kLayerEnter, args);
  return args.visible;
}

void DvPsi::LayerExit(std::string_view name) {
  DvLayerArgs args;
  args.name = name;
  if (caps().layers) context_.Send(DvRequest::kLayerExit, args);
}

bool DvPsi::DrawAnnotation(Generic* annotation) {
  DvObjectArgs args;
  args.object = annotation;
  return caps().annotations && Paint(DvRequest::kDrawAnnotation, &args) == DvAnswer::kFailed;
}

void DvPsi::EndAnnotation() {
  if (caps().annotations) Paint(DvRequest::kEndAnnotation);
}

}  // namespace veltrip
