#include "driver/native_shading.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "driver/counted_pixels.h"
#include "runtime/numeric.h"
#include "runtime/scope.h"
#include "shading/axial.h"
#include "shading/tri_mesh.h"

namespace veltrip {
namespace {

// Ramps shorter than this many pixels are joined.
constexpr double kShortestRamp = 1;

// What a piece costs the page, in steps of about the time that a simple content operator takes:
// so much for the piece, more for each pixel that it covers, for each row that it spans and for
// each column that its edges cross, as they are counted. The renderer spends far more on a row,
// and on a pixel that an edge crosses, than on a pixel within, which tall or wide thin pieces show.
constexpr double kPieceCost = 48;
constexpr double kStepsPerPixel = 1.0 / 8;
constexpr double kStepsPerRow = 5;
constexpr double kStepsPerEdgeColumn = 1.0 / 3;

double AreaOf(std::span<const GxPoint> polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const GxPoint a = polygon[i];
    const GxPoint b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - a.y * b.x;
  }
  return std::fabs(twice) / 2;
}

double HeightOf(std::span<const GxPoint> polygon) {
  const auto [low, high] = std::ranges::minmax(polygon, {}, &GxPoint::y);
  return high.y - low.y;
}

// The columns that the edges cross, each edge within `widest`.
double EdgeColumnsOf(std::span<const GxPoint> polygon, double widest) {
  double columns = 0;
  for (size_t i = 0; i < polygon.size(); ++i)
    columns += std::min(std::fabs(polygon[(i + 1) % polygon.size()].x - polygon[i].x), widest);
  return columns;
}

class NativeShading {
 public:
  NativeShading(tk_Canvas& canvas, DvShadeArgs& args, const GxRect& visible, DvContext& context)
      : canvas_(canvas),
        args_(args),
        rows_(VisibleRows(visible)),
        spec_(*args.spec),
        raster_(canvas.GetImageCaps()),
        progress_(context.progress),
        counted_pixel_(CountedPixel(context.caps)),
        counted_row_(CountedRow(context.caps)),
        largest_area_(LargestArea(context)),
        largest_height_(LargestSide(context, &GxRect::Height)),
        largest_width_(LargestSide(context, &GxRect::Width)) {}

  DvAnswer PaintAxial() {
    const Ref<Axial> axial = Axial::New(spec_);
    if (!axial->SetupFor(raster_.color_model)) return DvAnswer::kDone;
    if (axial->HasExactSlice()) return DvAnswer::kRefused;
    return Paint([&] {
      FillExtension(axial->GetDeviceExtendPolygon(0));
      for (const AxialRamp& ramp : axial->GetDeviceRamps(kShortestRamp)) {
        if (!MayPaint() || !Count(std::array{ramp.a0, ramp.a1, ramp.b1, ramp.b0})) return;
        ++painted_;
        canvas_.ShadeQuad({Vertex(ramp.a0, ramp.color0), Vertex(ramp.a1, ramp.color1),
                           Vertex(ramp.b1, ramp.color1), Vertex(ramp.b0, ramp.color0)});
      }
      FillExtension(axial->GetDeviceExtendPolygon(1));
    });
  }

  DvAnswer PaintTriangles() {
    if (spec_.NFunctions() != 0) return DvAnswer::kFailed;
    if (spec_.GetExtent().IsEmpty()) return DvAnswer::kDone;
    const Ref<TriMesh> mesh = TriMesh::New(spec_);
    // Painted again, it finds the triangles of the rows being drawn, and counts only those.
    if (const MeshRows* rows = spec_.GetMeshRows()) {
      return Paint([&] {
        bool going = true;
        rows->ForEachMeeting(rows_.y0, rows_.y1, args_.piece_limit, [&](const TriMesh::Mark& at) {
          if (!going) return;
          mesh->ReadAt(at);
          going = PaintTriangle(*mesh);
        });
      });
    }
    // Painted first, each triangle counts as on the whole page, whether the rows meet it or not;
    // so does the conversion of its colours, where that runs functions.
    Clr& space = spec_.GetColorSpace();
    const bool converts_by_functions = space.GetBase() != &space;
    return Paint([&] {
      while (MayPaint() && mesh->ReadElement()) {
        const std::array<GxPoint, 3> points = mesh->DevicePoints();
        if (!MeetsRows(points)) {
          if (converts_by_functions) mesh->CopyTriangle(raster_.color_model);
          if (!Count(points)) return;
          ++painted_;
          continue;
        }
        if (!PaintTriangle(*mesh)) return;
        ++painted_;
      }
    });
  }

 private:
  // The most that one piece can cover, in device pixels: the clip's box, or the page.
  static double LargestArea(const DvContext& context) {
    const std::optional<GxRect> page = context.page_rect;
    const GxRect box = page ? *page : context.caps.clip_rect;
    return box.IsEmpty() ? HUGE_VAL : box.Width() * box.Height();
  }

  // The most rows that one piece can span, or columns that one edge can cross.
  static double LargestSide(const DvContext& context, double (GxRect::*side)() const) {
    const std::optional<GxRect> page = context.page_rect;
    const GxRect box = page ? *page : context.caps.clip_rect;
    return box.IsEmpty() ? HUGE_VAL : (box.*side)();
  }

  // The rows of the device that a piece may reach while it is drawn.
  static GxRect VisibleRows(const GxRect& visible) {
    return visible.IsEmpty() ? GxRect{0, -HUGE_VAL, 0, HUGE_VAL} : visible;
  }

  bool MeetsRows(std::span<const GxPoint> points) const {
    const auto [low, high] = std::ranges::minmax(points, {}, &GxPoint::y);
    return !(high.y < rows_.y0 || low.y > rows_.y1);
  }

  bool MayPaint() const { return painted_ < args_.piece_limit; }

  // Answers whether painting may go on.
  bool PaintTriangle(TriMesh& mesh) {
    const ShadeTriangle triangle = mesh.CopyTriangle(raster_.color_model);
    if (!Count(triangle.points)) return false;
    const auto corner = [&](int i) { return Vertex(triangle.points[i], triangle.colors[i]); };
    canvas_.ShadeTriangle({corner(0), corner(1), corner(2)});
    return true;
  }

  // Counts a piece of this outline on the device, with what the functions took for its colours,
  // and answers whether painting may go on.
  bool Count(std::span<const GxPoint> outline) {
    const double pixels = std::min(AreaOf(outline), largest_area_) * counted_pixel_;
    const double rows = std::min(HeightOf(outline), largest_height_) * counted_row_;
    const double edge_columns = EdgeColumnsOf(outline, largest_width_) * counted_row_;
    const uint64_t function_work = spec_.FunctionWork();
    const uint64_t colors = function_work - std::exchange(function_work_, function_work);
    const double steps = kPieceCost + pixels * kStepsPerPixel + rows * kStepsPerRow +
                         edge_columns * kStepsPerEdgeColumn;
    return progress_.StepWork(SaturateCast<uint64_t>(steps) + colors);
  }

  DvAnswer Paint(FunctionRef<void()> pieces) {
    canvas_.NewPath();
    canvas_.GSave();
    const ScopeExit restore([this] { canvas_.GRestore(); });
    ClipToShading();
    if (!PiecesMayOverlap() && BeginGroup())
      PaintInGroup(pieces);
    else
      pieces();
    canvas_.EndShade();
    if (progress_.IsSpent()) args_.piece_limit = std::min(args_.piece_limit, painted_);
    return DvAnswer::kDone;
  }

  void ClipToShading() {
    if (const auto corners = spec_.GetDeviceCorners()) {
      AddPolygon(*corners);
      canvas_.Clip(FillRule::kEvenOdd);
      canvas_.NewPath();
    }
    if (args_.path) {
      canvas_.GetPath().AppendPath(*args_.path);
      canvas_.Clip(args_.rule);
      canvas_.NewPath();
    }
  }

  // Pieces are dilated over their neighbours, which is harmless only when painting is opaque.
  bool PiecesMayOverlap() const {
    const tk_GState& state = canvas_.State();
    return args_.alpha >= 1 && state.blend_mode == BlendMode::kNormal && !state.soft_mask &&
           !spec_.HasAlpha();
  }

  // The clip limits the group's raster.
  bool BeginGroup() {
    constexpr double kFar = kMaxPixelCoordinate;
    return canvas_.BeginGroup({{-kFar, -kFar, kFar, kFar}, true, spec_.HasAlpha()});
  }

  void PaintInGroup(FunctionRef<void()> pieces) {
    const ScopeExit composite([this] { canvas_.EndGroup(); });
    canvas_.SaveState();
    const ScopeExit restore([this] { canvas_.RestoreState(); });
    canvas_.SetBlendMode(BlendMode::kNormal);
    canvas_.SetOverprint({});
    alpha_ = 1;
    pieces();
  }

  tk_ShadeVertex Vertex(GxPoint point, const ShadeColor& color) const {
    tk_ShadeVertex vertex = {point, {}, alpha_};
    std::copy_n(color.begin(), raster_.n_components, vertex.color.begin());
    if (spec_.HasAlpha()) vertex.alpha *= color[raster_.n_components];
    return vertex;
  }

  void AddPolygon(std::span<const GxPoint> corners) {
    tk_Path& path = canvas_.GetPath();
    path.MoveTo(corners.front());
    path.AddPolyLine(corners.subspan(1));
    path.ClosePath();
  }

  void FillExtension(const std::optional<AxialFill>& area) {
    if (!area || area->points.empty()) return;
    const tk_ShadeVertex paint = Vertex({}, area->color);
    AddPolygon(area->points);
    canvas_.SetFillColor(std::span(paint.color).first(raster_.n_components));
    canvas_.SetFillAlpha(paint.alpha);
    canvas_.SetDraftFill(true);
    canvas_.Fill(FillRule::kNonZero);
  }

  tk_Canvas& canvas_;
  DvShadeArgs& args_;
  const GxRect rows_;
  ShaderSpec& spec_;
  const tk_ImageCaps raster_;
  DvProgress& progress_;
  const double counted_pixel_;
  const double counted_row_;
  const double largest_area_;
  const double largest_height_;
  const double largest_width_;
  uint64_t function_work_ = spec_.FunctionWork();  // counted so far
  uint64_t painted_ = 0;                           // pieces counted, in the order of the data
  double alpha_ = args_.alpha;                     // of the pieces
};

}  // namespace

DvAnswer PaintNativeShading(tk_Canvas& canvas, DvShadeArgs& args, const GxRect& visible,
                            DvContext& context) {
  const ShadingType type = args.spec->GetType();
  if (!canvas.Shade(type)) return DvAnswer::kFailed;
  NativeShading shading(canvas, args, visible, context);
  return type == ShadingType::kAxial ? shading.PaintAxial() : shading.PaintTriangles();
}

}  // namespace veltrip
