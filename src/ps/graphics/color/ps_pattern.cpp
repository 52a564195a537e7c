/*
 * Fills areas with patterns, by running a tile's procedure at each lattice position that meets the
 * area or by painting a shading under a clip. FromDict chooses the class from the dictionary and
 * attaches the result to it. Painting follows a fixed order inside a GsaveScope: EnterOwnState
 * first, as it replaces the whole state including the clip, then the clip to the path, then the
 * marks. Tiles also guard the operand, dictionary and save stacks, because their procedures are
 * free to leave things there.
 */
#include "ps/graphics/color/ps_pattern.h"

#include <cmath>
#include <utility>

#include "ps/core/save.h"
#include "ps/graphics/color/color_service.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/graphics/shading/ps_shade.h"

namespace veltrip {
namespace {

enum PatternType { kTilingPattern = 1, kShadingPattern = 2 };

constexpr int kMaxNesting = 16;
constexpr double kMaxCells = 1 << 22;

// The multiples of a step at which a cell meets an area, along one axis.
struct CellRun {
  // Kept as doubles, so that a tiny step gives a huge count that can still be compared with the
  // limit, where an int would overflow.
  double first = 0;
  double count = 0;

  // Needs a step above zero. For an area from 0 to 10, a cell from 0 to 4 and a step of 5, first
  // is 0 and count is 2, so the cells start at 0 and 5; the one at 10 would only touch the edge. A
  // cell from 0 to 8 overlaps its neighbours, and the run becomes -5, 0 and 5.
  static CellRun Meeting(Interval area, Interval cell, double step) {
    const double first = std::floor((area.low - cell.high) / step) + 1;
    return {first, std::ceil((area.high - cell.low) / step) - first};
  }
};

class PsTilePat final : public PsPattern {
  GCO_CLASS(PsTilePat, PsPattern);

 public:
  PsTilePat(PsiContext& ctx, const PsDict& dict) : PsPattern(ctx, dict) {
    paint_type_ = static_cast<PatternPaintType>(dict.Get("PaintType").AsInt());
    if (paint_type_ != PatternPaintType::kColored && paint_type_ != PatternPaintType::kUncolored)
      ERR_Raise(PSE::rangecheck);
    std::array<float, 4> box = {};
    dict.GetNumbers("BBox", box);
    box_ = GxRect{box[0], box[1], box[2], box[3]}.Normalized();
    // The lattice is the same for a step of either sign, and CellRun divides by the step and
    // counts upwards, so the sign is dropped and zero is refused.
    step_ = {std::fabs(dict.GetReal("XStep", 0)), std::fabs(dict.GetReal("YStep", 0))};
    if (step_.x == 0 || step_.y == 0) ERR_Raise(PSE::rangecheck);
    paint_proc_ = dict.Get("PaintProc");
    if (!paint_proc_.IsArray()) ERR_Raise(PSE::typecheck);
  }

  std::optional<PdfTileInfo> GetTileInfo() override {
    const GxMatrix& to_device = OwnState().ctm;
    // If the default matrix has no inverse, the identity stands in and the tile's matrix stays the
    // one to device space.
    const GxMatrix from_device = PSMATRIX_Default(Context()).TryInverse().value_or(GxMatrix());
    return PdfTileInfo{this,      box_,       step_.x, step_.y, to_device * from_device,
                       to_device, paint_type_};
  }

  void Paint(const PatternInk& ink, const Pth& path, FillRule rule) override {
    const GsaveScope gsave(Context());
    EnterOwnState();
    PSCLIP_Clip(Context(), path.Copy(), rule);
    const GxRect area = path.GetBBox();
    // The area is in device space. Cutting it to the clip's bounds saves running the procedure for
    // cells that the clip would hide.
    PaintCells(ink, area.Intersect(PSGX_Block(Context()).clip.Bounds().value_or(area)));
  }

  void PaintCell(const PatternInk& ink, const Pth& path) override {
    const GsaveScope gsave(Context());
    EnterOwnState();
    GxBlock& block = PSGX_Block(Context());
    // These resets must follow EnterOwnState, which has just copied the fill's transparency and
    // clip into the state.
    block.blend_mode = {};
    block.fill_alpha = block.stroke_alpha = 1;
    block.soft_mask.reset();
    block.clip = {};
    PaintCells(ink, path.GetBBox());
  }

 private:
  void PaintCells(const PatternInk& ink, const GxRect& device_area) {
    PsiContext& ctx = Context();
    // Counted before the early returns, so a fill that meets no cell is counted too.
    PSGX(ctx).CountUnseenMark();
    GxBlock& block = PSGX_Block(ctx);
    const std::optional<GxMatrix> from_device = block.ctm.TryInverse();
    if (device_area.IsEmpty() || box_.IsEmpty() || !from_device) return;
    const GxRect area = from_device->TransformBBox(device_area);
    const CellRun columns = CellRun::Meeting({area.x0, area.x1}, {box_.x0, box_.x1}, step_.x);
    const CellRun rows = CellRun::Meeting({area.y0, area.y1}, {box_.y0, box_.y1}, step_.y);
    if (columns.count < 1 || rows.count < 1) return;
    // Written as a negated comparison so that a count that is not a number also raises limitcheck;
    // such a count passes the test above.
    if (!(columns.count * rows.count <= kMaxCells)) ERR_Raise(PSE::limitcheck);

    if (paint_type_ == PatternPaintType::kUncolored && ink.color) {
      block.color_space = ink.color->Clone();
      block.color.space = ink.space;
    }
    // A tile's procedure may fill with another pattern, or with its own. The guard turns endless
    // recursion into limitcheck.
    const NestingGuard nesting(PSCOLORS(ctx).pattern_nesting, kMaxNesting, PSE::limitcheck);
    // The first cell runs as any procedure does, so that what it defines stays defined. The others
    // repeat it inside a save, which gives back the memory that they use.
    const ScopeExit tidy = KeepStacks();
    bool repeating = false;
    for (int row = 0; row < rows.count; ++row) {
      for (int column = 0; column < columns.count; ++column) {
        const GxPoint origin = {(columns.first + column) * step_.x, (rows.first + row) * step_.y};
        // The exchange answers false just once, so a single save follows the first cell that was
        // really painted, and all later cells run inside it. Cells that miss the area do not count
        // as the first.
        if (PaintOneCell(origin, device_area) && !std::exchange(repeating, true)) {
          PSMEM_Save(ctx);
        }
      }
    }
  }

  // Answers the action that discards what the cells leave on the stacks, and any save still open.
  std::function<void()> KeepStacks() const {
    PsiContext& ctx = Context();
    // The depths are recorded now and used when the scope ends, also when a cell raises an error.
    // The stacks are cut before the unwind, so that no entry left by a cell still refers to memory
    // that the unwind gives back.
    return [&ctx, depth = ctx.vm.SaveDepth(), operands = ctx.operands.Size(),
            dicts = ctx.dicts.Size()] {
      ctx.operands.Truncate(operands);
      ctx.dicts.Truncate(dicts);
      PSMEM_Unwind(ctx, depth);
    };
  }

  // Answers whether the cell met the area and was painted.
  bool PaintOneCell(GxPoint origin, const GxRect& device_area) const {
    PsiContext& ctx = Context();
    GxBlock& block = PSGX_Block(ctx);
    // The run of cells comes from a bounding box in pattern space. Under a rotation that box is
    // larger than the area itself, so some of its cells miss the area and are skipped here.
    if (block.ctm.TransformBBox(box_.Translated(origin)).Intersect(device_area).IsEmpty()) {
      return false;
    }
    // Each cell translates from the same starting matrix, since this scope undoes the translation
    // and the clip before the next one.
    const GsaveScope gsave(ctx);
    block.ctm.Translate(origin.x, origin.y);
    const Ref<Pth> outline = Pth::New();
    PATH_Rectangle(*outline, block.ctm, box_);
    PSCLIP_Clip(ctx, outline, FillRule::kNonZero);

    // Many procedures leave their operand behind.
    const size_t operands = ctx.operands.Size();
    ctx.operands.Push(GetDictionary());
    ctx.exec.Execute(paint_proc_);
    ctx.operands.Truncate(operands);
    return true;
  }

  PatternPaintType paint_type_ = PatternPaintType::kColored;
  GxRect box_;
  GxPoint step_;
  PsObject paint_proc_;
};

class PsShadePat final : public PsPattern {
  GCO_CLASS(PsShadePat, PsPattern);

 public:
  PsShadePat(PsiContext& ctx, const PsDict& dict)
      : PsPattern(ctx, dict), shade_(ctx, dict.Get("Shading").AsDict()) {}

  ShaderSpec* GetShadingSpec() const override { return &shade_.GetSpec(); }

  void Paint(const PatternInk&, const Pth& path, FillRule rule) override {
    // Shares its counter with the tiles, so a chain that mixes both kinds meets the same limit.
    const NestingGuard nesting(PSCOLORS(Context()).pattern_nesting, kMaxNesting, PSE::limitcheck);
    const GsaveScope gsave(Context());
    EnterOwnState();
    PSCLIP_Clip(Context(), path.Copy(), rule);
    shade_.Paint();
  }

 private:
  PsShade shade_;
};

Ref<PsPattern> NewPattern(PsiContext& ctx, const PsDict& dict) {
  switch (dict.Get("PatternType").AsInt()) {
    case kTilingPattern:
      return Make<PsTilePat>(ctx, dict);
    case kShadingPattern:
      return Make<PsShadePat>(ctx, dict);
    default:
      ERR_Raise(PSE::rangecheck);
  }
}

}  // namespace

Ref<PsPattern> PsPattern::FromDict(PsiContext& ctx, PsDict& dict) {
  // An attachment of another class does not match, and is replaced below. The new pattern is
  // attached only once it is complete, so a constructor that raises leaves the dictionary as it
  // was.
  if (PsPattern* known = Cast<PsPattern>(dict.GetAttached())) return known;
  Ref<PsPattern> pattern = NewPattern(ctx, dict);
  dict.SetAttached(pattern);
  return pattern;
}

PsPattern::PsPattern(PsiContext& ctx, const PsDict& dict)
    : ctx_(ctx), dictionary_(dict.Object()), implementation_(dict.Get("Implementation")) {
  // Checked once here, because OwnState reads the object as a graphics state on each use.
  if (!implementation_.IsGState()) ERR_Raise(PSE::typecheck);
}

// The default paints nothing, and shading patterns keep it.
void PsPattern::PaintCell(const PatternInk&, const Pth&) {}

void PsPattern::EnterOwnState() const {
  const GxBlock& fill = PSGX_Block(ctx_);
  // A copy, so the state stored in the pattern stays as it was for the next fill. The fill's
  // values have to be read before SetState, which overwrites the current state. The path is
  // emptied so that a tile's procedure does not add to a leftover one.
  GxBlock state = OwnState();
  state.blend_mode = fill.blend_mode;
  state.fill_alpha = fill.fill_alpha;
  state.stroke_alpha = fill.stroke_alpha;
  state.soft_mask = fill.soft_mask;
  state.clip = fill.clip;
  state.initial_clip = fill.initial_clip;
  state.path.Clear();
  PSGX(ctx_).SetState(state);
}

}  // namespace veltrip
