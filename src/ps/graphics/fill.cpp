// Filling: one polygon request where the driver can take the path as it is, and otherwise the path
// flattened, clipped, turned into faces or painted as lines.
#include <algorithm>
#include <utility>

#include "color/clr_pat.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ply.h"
#include "ps/graphics/ps_color.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

// The ways to bring a path to the driver. Classify chooses one, and Send carries it out.
enum class FillRoad {
  kNothing,
  kAsItIs,
  kClipHere,     // the clip is too complex for the driver
  kConvertRule,  // the driver has only the other rule
  kScanLines,    // the driver has no rule at all
};

// Without curves and open subpaths.
Ref<Pth> Polygon(const Pth& path) {
  // Works on a copy, because the caller's path may still be needed with its curves.
  Ref<Pth> polygon = path.Copy();
  polygon->FlattenDefault();
  polygon->DropDuplicatePoints(kGxEpsilon);
  polygon->CloseSubpathsWithLines();
  return polygon;
}

Ref<Pth> FacePath(const Ply::Contour& face) {
  Ref<Pth> path = Pth::New();
  for (const PlyPointList& part : face.parts) {
    path->MoveTo(part.front());
    for (const GxPoint point : std::span(part).subspan(1)) path->LineTo(point);
  }
  return path;
}

// Nothing when the polygon is one face that either rule paints alike: one that its outline goes
// round once. Going round twice, as a path drawn over itself does, paints only by the nonzero rule.
std::optional<Ply> ToFaces(const Pth& polygon, FillRule rule) {
  Ply faces;
  polygon.ForEachSubpath([&](size_t first, size_t count) {
    faces.AddContour(polygon.Points().subspan(first, count));
  });
  // A failure in any of these steps gives the same answer as a polygon that needs no faces, and
  // the caller then sends the path unchanged.
  if (!faces.Split() || !faces.BuildContours() || !faces.Nest()) return std::nullopt;
  faces.DropHoles();
  // DropOutside also removes the faces that the rule leaves unpainted, so it has to run before the
  // contours are counted. If it removes all of them the result is an empty set, not nothing, and
  // no request is sent.
  if (faces.DropOutside(rule) == 0 && faces.Contours().size() == 1 &&
      faces.WindingAt(faces.Contours()[0].inner_point) % 2 != 0) {
    return std::nullopt;
  }
  return faces;
}

// Takes one record to the driver, by whichever road its path needs.
class PolygonSender {
 public:
  // The record is held by reference and changed by each request, so it must outlive the sender.
  // Its colour and alpha are set by the caller, its path and rule here.
  PolygonSender(PsiContext& ctx, DvRequest request, DvPolyArgs& poly)
      : ctx_(ctx), graphics_(PSGX(ctx)), caps_(ctx.device.caps), request_(request), poly_(poly) {}

  DvAnswer Send(const Pth& path, FillRule rule) {
    switch (Classify(path, rule)) {
      case FillRoad::kNothing:
        graphics_.CountUnseenMark();
        return DvAnswer::kDone;
      case FillRoad::kAsItIs:
        return SendUnchanged(path, rule);
      case FillRoad::kClipHere:
        return SendClipped(*Polygon(path), rule);
      case FillRoad::kConvertRule:
        return SendFaces(path, rule);
      case FillRoad::kScanLines:
        return SendScanLines(*Polygon(path), rule);
    }
    return DvAnswer::kFailed;
  }

 private:
  FillRoad Classify(const Pth& path, FillRule rule) const {
    // Tested before the clip, since without a fill rule no polygon can be sent, whatever the clip
    // is.
    if (!caps_.even_odd_fill && !caps_.zero_wind_fill) return FillRoad::kScanLines;
    const ClpState& clip = graphics_.Block().clip;
    // The box covers all points, control points included, so a curve cannot reach outside it.
    const Visibility visibility = clip.TestRect(GxIRect::Enclosing(GxRect::BBox(path.Points())));
    if (visibility == Visibility::kOutside) {
      // A glyph that the driver is caching must be whole, wherever this use of it lies.
      const bool cached = caps_.vector_cliplvl >= kPathClipLevel && caps_.device_glyphs &&
                          graphics_.device_glyph_nesting > 0;
      return cached ? FillRoad::kAsItIs : FillRoad::kNothing;
    }
    // A path that lies wholly inside needs no clipping, so the complexity of the clip matters only
    // when the path crosses it.
    if (visibility == Visibility::kPartly && clip.Complexity() > caps_.vector_cliplvl) {
      return FillRoad::kClipHere;
    }
    const bool has_rule = rule == FillRule::kNonZero ? caps_.zero_wind_fill : caps_.even_odd_fill;
    return has_rule ? FillRoad::kAsItIs : FillRoad::kConvertRule;
  }

  // The path is lent to the record for the length of the call. Callers pass temporary paths, so
  // poly_.path must not be read after the request.
  DvAnswer Request(const Pth& path, FillRule rule) {
    poly_.path = &path;
    poly_.rule = rule;
    poly_.shading = ctx_.device.in_shading;
    const DvAnswer answer = graphics_.Paint(request_, poly_);
    // An ordinary polygon has no other way to be painted, so a refusal is an error. For a pattern
    // the answer goes back, and the caller can paint the cells itself.
    if (answer != DvAnswer::kDone && request_ == DvRequest::kPoly) ERR_Raise(PSE::unregistered);
    return answer;
  }

  DvAnswer SendUnchanged(const Pth& path, FillRule rule) {
    return caps_.pcurves ? Request(path, rule) : Request(*Polygon(path), rule);
  }

  DvAnswer SendClipped(const Pth& polygon, FillRule rule) {
    const Rgn inside = Rgn::FromPolygon(polygon.ExportIntPoints(), rule);
    const IntPath outline = inside.Intersect(graphics_.Block().clip.Region()).ToPolygons();
    // Nothing is left inside the clip, which counts as done, not as a refusal.
    if (outline.empty()) return DvAnswer::kDone;
    return Request(*Pth::FromOutline(outline),
                   caps_.even_odd_fill ? FillRule::kEvenOdd : FillRule::kNonZero);
  }

  DvAnswer SendFaces(const Pth& path, FillRule rule) {
    const Ref<Pth> polygon = Polygon(path);
    const int limit = caps_.poly_convert_limit;
    // A limit of 0 means no limit. With a limit of 1000, a polygon of 999 points is converted and
    // one of 1000 is sent with the rule it has. The comparison is safe between signed and
    // unsigned, so a negative limit converts nothing.
    const bool affordable = limit == 0 || std::cmp_less(polygon->Count(), limit);
    const std::optional<Ply> faces = affordable ? ToFaces(*polygon, rule) : std::nullopt;
    if (!faces) return SendUnchanged(path, rule);
    for (const Ply::Contour& face : faces->Contours()) {
      const DvAnswer answer = Request(*FacePath(face), FillRule::kNonZero);
      if (answer != DvAnswer::kDone) return answer;
    }
    return DvAnswer::kDone;
  }

  DvAnswer SendScanLines(const Pth& polygon, FillRule rule) {
    // Lines cannot carry a pattern cell, so the pattern is refused here and PSFILL_Fill falls back
    // to painting it.
    if (request_ != DvRequest::kPoly) return DvAnswer::kRefused;
    const IntPath points = polygon.ExportIntPoints();
    const Rgn inside = Rgn::FromPolygon(points, rule);
    const GxIRect box = GxIRect::BBox(points.points);
    DvLineArgs line;
    line.width = TruncateToPixel(caps_.pixel_size);
    line.width_f = static_cast<float>(caps_.pixel_size);
    line.color = poly_.color;
    // Rows are four thirds of a pixel size apart, truncated: a size of 6 steps by 8. Below 0.75
    // the result would be 0 and the loop would not end, hence the minimum of 1.
    const int step = std::max(1, TruncateToPixel(caps_.pixel_size * 4 / 3));
    for (int y = box.y1; y >= box.y0; y -= step) {
      const IntPath row = {{{box.x0, y}, {box.x1, y}}, {PthKind::kMove, PthKind::kLine}};
      // Clipping one row to the region gives the stretches inside the shape, so holes and gaps
      // become breaks in the line. The pieces live for this row only, and line.path is set again
      // for the next.
      const Ref<Pth> pieces = Pth::FromOutline(inside.ClipPolyline(row));
      line.path = pieces.get();
      if (!pieces->IsEmpty()) PSSTROKE_SendLine(ctx_, line);
    }
    return DvAnswer::kDone;
  }

  PsiContext& ctx_;
  PsGraphics& graphics_;
  const DvCaps& caps_;
  DvRequest request_;
  DvPolyArgs& poly_;
};

Ref<Pth> Subpath(const Pth& path, size_t first, size_t count) {
  const std::span<const GxPoint> points = path.Points();
  Ref<Pth> piece = Pth::New();
  piece->MoveTo(points[first]);
  for (size_t i = first + 1; i < first + count; ++i) {
    if (path.Kinds()[i] == PthKind::kCurve) {
      // A curve takes three points. The extra step of 2 joins the loop's own, so that the control
      // points are not read again as lines.
      piece->CurveTo(points[i], points[i + 1], points[i + 2]);
      i += 2;
    } else {
      piece->LineTo(points[i]);
    }
  }
  return piece;
}

// Whether the driver repeated the pattern's cell itself.
bool OfferPattern(PsiContext& ctx, ClrPat& pattern, const Pth& path, FillRule rule) {
  PsGraphics& graphics = PSGX(ctx);
  // While the driver's cell is being painted, a pattern inside it is not offered in turn, and is
  // painted by its own procedure instead.
  if (!ctx.device.caps.tile_patterns || graphics.painting_device_cell ||
      pattern.GetPaintType() == PatternPaintType::kNotTiling) {
    return false;
  }
  DvTilePatternArgs tile;
  tile.pattern = &pattern;
  tile.alpha = graphics.Block().fill_alpha;
  // The flag returns to its old value however the offer ends, also when the cell's procedure
  // raises an error, and the device's clip is forgotten in the same cases.
  const ScopedValue<bool> painting_cell(graphics.painting_device_cell, true);
  const ScopeExit forget_clip = [&] { ctx.device.ForgetClip(); };
  return PolygonSender(ctx, DvRequest::kTilePattern, tile).Send(path, rule) == DvAnswer::kDone;
}

}  // namespace

void PSFILL_Fill(PsiContext& ctx, const Pth& path, FillRule rule) {
  PsGraphics& graphics = PSGX(ctx);
  if (path.IsEmpty() || graphics.DiscardsMarks()) return;
  if (const Ref<ClrPat> pattern = graphics.CurrentPattern()) {
    // A pattern that the driver has not taken is painted here, and no plain colour is looked up
    // for it.
    if (!OfferPattern(ctx, *pattern, path, rule)) pattern->FillPath(path, rule);
    return;
  }

  const std::optional<DvColor> color = PSCOLOR_FillColor(ctx);
  if (!color) return;
  DvPolyArgs poly;
  poly.color = *color;
  poly.alpha = graphics.Block().fill_alpha;
  PolygonSender sender(ctx, DvRequest::kPoly, poly);
  // For such a driver each subpath of a stroke's outline is a request of its own. Subpaths that
  // overlap are then each painted in full, and the fill rule does not combine them.
  if (path.GetTag() == kStrokeOutlineTag && !ctx.device.caps.tile_patterns) {
    path.ForEachSubpath(
        [&](size_t first, size_t count) { sender.Send(*Subpath(path, first, count), rule); });
  } else {
    sender.Send(path, rule);
  }
}

void PSFILL_FillCurrentPath(PsiContext& ctx, FillRule rule) {
  GxBlock& block = PSGX_Block(ctx);
  if (block.no_paint) return;
  // The path is used up even when the fill raises an error, but it stays when painting is switched
  // off, since that return comes first.
  const ScopeExit consume = [&] { block.path.Clear(); };
  // Held by its own reference, because a pattern may replace the current state during the fill. It
  // is released before the path is cleared, as locals are destroyed in reverse order.
  const Ref<Pth> path = block.path.Share();
  PSFILL_Fill(ctx, *path, rule);
}

}  // namespace veltrip
