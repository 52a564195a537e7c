#include "raster/agg/tk_agg_pat.h"

#include "color/clr_pat.h"
#include "image/alpha_filters.h"
#include "image/pipeline.h"
#include "raster/agg/path_flattening.h"
#include "raster/canvas/tk_img_imp.h"

namespace veltrip {
namespace {

// Maps the unit square onto one period of the tiling. Any corner and any pair of sides will do, so
// it starts on a whole pixel and, where the tiling allows, runs along the raster's own axes.
GxMatrix PeriodOf(const tk_Tiling& tiling) {
  GxMatrix period = GxMatrix::Scaling(tiling.step.x, tiling.step.y) * tiling.to_device;
  const auto none = [](double a, double b) { return std::fabs(a) + std::fabs(b) < kTkEpsilon; };
  if (none(period.b, period.c))
    period = GxMatrix::Scaling(std::fabs(period.a), std::fabs(period.d));
  else if (none(period.a, period.d))
    period = GxMatrix::Scaling(std::fabs(period.c), std::fabs(period.b));
  return period.WithOrigin(
      {std::floor(tiling.to_device.e + kTkEpsilon), std::floor(tiling.to_device.f + kTkEpsilon)});
}

GxMatrix CellToDevice(const tk_Tiling& tiling, GxIPt size) {
  return GxMatrix::Scaling(1.0 / size.x, 1.0 / size.y) * PeriodOf(tiling);
}

int64_t PixelCount(GxIPt size) { return int64_t{size.x} * size.y; }

// A cell must not undo the saving that drawing in bands is meant for.
int64_t MaxCellPixels(const GxIRect& raster) {
  constexpr int64_t kAlwaysAffordable = 1 << 20;
  return std::max(kAlwaysAffordable, PixelCount({raster.Width(), raster.Height()}) / 4);
}

}  // namespace

bool CellRecipe::Equal(const CellRecipe& other) const {
  return format == other.format && size == other.size && color == other.color &&
         to_cell.Linear().Equal(other.to_cell.Linear()) &&
         to_cell.Origin().IsNear(other.to_cell.Origin(), kTkEpsilon);
}

RasterView tk_AggPatternDesc::Pixels() const {
  return {cell_->Data(),
          cell_->Stride(),
          recipe_.format.PixelBytes(),
          {0, 0, cell_->Width(), cell_->Height()}};
}

std::optional<CellRecipe> tk_AggPAT::RecipeFor(const tk_Tiling& tiling) const {
  const GxMatrix period = PeriodOf(tiling);
  const GxIPt size =
      GxIPt::Round({period.DTransform({1, 0}).Length(), period.DTransform({0, 1}).Length()});
  if (size.x < 1 || size.y < 1 || !period.IsFinite() || !period.IsInvertible()) return std::nullopt;
  const std::optional<GxMatrix> to_cell = CellToDevice(tiling, size).TryInverse();
  if (!to_cell) return std::nullopt;
  CellRecipe recipe = {val_.Colors().format(), size, tiling.to_device * *to_cell};
  const Clr* const color = tiling.space.GetUnderlying();
  if (color && tiling.space.GetPaintType() == PatternPaintType::kUncolored) {
    const std::span<const double> values = color->GetResolvedValues();
    recipe.color.assign(values.begin(), values.end());
  }
  return recipe;
}

bool tk_AggPAT::IsValidFor(const tk_PatternDesc& cell, const tk_Tiling& tiling) const {
  const auto* const own = Cast<tk_AggPatternDesc>(&cell);
  const std::optional<CellRecipe> recipe = RecipeFor(tiling);
  return own && recipe && own->recipe().Equal(*recipe);
}

// Takes the period in the middle of the page, because interpreters leave out what lies outside.
// It is found from the page's middle as seen from the corner of the tiling, both on whole or half
// pixels, so that every band of a page takes the same one, even where the middle lies on the edge
// of two.
std::optional<tk_CellPlace> tk_AggPAT::BeginCell(const tk_Tiling& tiling) {
  std::optional<CellRecipe> recipe = open_ ? std::nullopt : RecipeFor(tiling);
  if (!recipe || PixelCount(recipe->size) > MaxCellPixels(val_.RasterBox())) return std::nullopt;
  const GxRect page = val_.PageBox().ToRect();
  const GxIRect cell = {0, 0, recipe->size.x, recipe->size.y};
  const GxMatrix period = PeriodOf(tiling);
  const GxPoint middle =
      period.IDTransform(Lerp({page.x0, page.y0}, {page.x1, page.y1}, 0.5) - period.Origin());
  GxMatrix to_device = CellToDevice(tiling, recipe->size);
  to_device.Translate(std::floor(middle.x) * cell.x1, std::floor(middle.y) * cell.y1);
  const GxRect placed = to_device.TransformBBox(cell.ToRect());
  if (placed.Intersect(page.Inflated(kTkEpsilon)) != placed) return std::nullopt;

  const tk_CellPlace place = {cell.ToRect(), to_device.Inverse()};
  val_.PushLayer(val_.Colors(), cell, {});
  open_ = std::move(recipe);
  return place;
}

Ref<tk_PatternDesc> tk_AggPAT::EndCell() {
  RT_ASSERT(open_);
  CellRecipe recipe = *std::exchange(open_, std::nullopt);
  const std::unique_ptr<AggTarget> target = val_.PopLayer();
  Surface& surface = target->surface();
  const GxIRect box = surface.box();
  surface.Touch(box);
  const ImageInfo info =
      MakeImageInfo(box.Width(), box.Height(), recipe.format.Values(), recipe.format.bits);
  const RasterView& pixels = surface.pixels();
  return Make<tk_AggPatternDesc>(
      ImageBuffer::CopyOf(info, {pixels.data, pixels.stride * box.Height()}), std::move(recipe));
}

void tk_AggPAT::Fill(const tk_GState& state, const tk_Path& path, const tk_PatternDesc& cell,
                     const tk_Tiling& tiling) {
  const auto* const own = Cast<tk_AggPatternDesc>(&cell);
  AggTarget& target = val_.ApplyPaintState(state);
  if (!own || own->recipe().format != target.format() || !target.IsVisible(path, 0)) return;
  AddPath(target.BeginShape(), path);
  target.FillWithImage(state.fill_rule, val_.FillCurve(state), own->Pixels(),
                       CellToDevice(tiling, own->recipe().size));
}

Ref<tk_PatternDesc> tk_AggPAT::MakeImagePattern(const Ref<ImageSource>& image) const {
  const PixelFormat& format = val_.Colors().format();
  const Ref<ImageSource> colors = tk_ToMachineOrder(
      ImageSource_BuildPipeline(image, format.bits, static_cast<ColorLayout>(format.channels)));
  return Make<tk_AggPatternDesc>(ImageBuffer::FromSource(*Make<ImageAlphaFromImage>(colors, 1.0)),
                                 CellRecipe{format, {image->Width(), image->Height()}});
}

}  // namespace veltrip
