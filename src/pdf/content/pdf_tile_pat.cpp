#include "pdf/content/pdf_tile_pat.h"

#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdi_color_capture.h"
#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_geometry.h"
#include "runtime/numeric.h"
#include "runtime/scope.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr double kMinCellSize = 0.2;
constexpr double kDefaultTrapThreshold = 3.1;
// The operators of a cell whose x step is no larger than this are counted, and cut off.
constexpr double kMaxCountedStep = 32;
constexpr int64_t kMaxCells = int64_t{1} << 24;  // in one fill
// A device repeats the pixels of a cell whose steps take at least this many of its pixels. Smaller
// cells are offered to it in blocks of whole cells, which each take at least kLeastBlockSide.
constexpr double kLeastRepeatedStep = 2;
constexpr double kLeastBlockSide = 16;

// How many steps of `side` pixels make one side of a block: of those that reach kLeastBlockSide,
// up to twice as many, the count that comes nearest to a whole number of pixels, which the device
// rounds the block to.
int StepsInBlock(double side) {
  if (!(side > 0) || side >= kLeastRepeatedStep) return 1;
  const int least = CeilCast<int>(kLeastBlockSide / side);
  int best = least;
  double best_error = HUGE_VAL;
  for (int count = least; count <= 2 * least; ++count) {
    const double length = count * side;
    const double error = std::fabs(length - std::round(length)) / length;
    if (error < best_error) best = count, best_error = error;
  }
  return best;
}

// The whole multiples of a step at which a cell reaches into an interval.
struct CellRange {
  CellRange(Interval area, Interval cell, double step)
      : first(FloorCast<int32_t>((area.low - cell.high) / step) + int64_t{1}),
        end(std::max<int64_t>(first, CeilCast<int32_t>((area.high - cell.low) / step))) {}

  int64_t Count() const { return end - first; }

  int64_t first;
  int64_t end;
};

PdfStream& RequireContent(PdfDictionary& dictionary) {
  if (!dictionary.AsStream()) ERR_Raise(PdfException::SyntaxError);
  return *dictionary.AsStream();
}

// A cell inherits nothing from the stream that fills with it.
void ResetLineAndTextState(PDi& pdi) {
  const GxAttr initial;
  pdi.SetLineWidth(initial.line.width);
  pdi.SetLineCap(initial.line.cap);
  pdi.SetLineJoin(initial.line.join);
  pdi.SetMiterLimit(initial.line.miter_limit);
  pdi.SetDash({}, 0);
  pdi.SetCharSpacing(initial.char_spacing);
  pdi.SetWordSpacing(initial.word_spacing);
  pdi.SetHorizScaling(initial.horiz_scaling);
  pdi.SetLeading(initial.leading);
  pdi.SetTextRise(initial.text_rise);
  pdi.SetTextRender(initial.text_render);
}

}  // namespace

PdfTilePat::PdfTilePat(PdfDictionary& dictionary)
    : PdfPattern(dictionary),
      content_(RequireContent(dictionary)),
      paint_type_(static_cast<PatternPaintType>(dictionary.GetInt("/PaintType", 0))),
      step_{std::fabs(dictionary.GetNumber("/XStep", 0)),
            std::fabs(dictionary.GetNumber("/YStep", 0))},
      trap_threshold_(ini_GetDouble("PdfPatternTrapThreshold", kDefaultTrapThreshold)) {
  if (paint_type_ != PatternPaintType::kColored && paint_type_ != PatternPaintType::kUncolored) {
    ERR_Raise(PdfException::SyntaxError);
  }
  const auto box = PDF_ReadBox(dictionary);
  if (!box || step_.x == 0 || step_.y == 0) ERR_Raise(PDE::invalidobject);
  box_ = *box;
}

GxPoint PdfTilePat::CellSize() const {
  return {PsDvTk_TransformedLength(GetMatrix(), {step_.x, 0}),
          PsDvTk_TransformedLength(GetMatrix(), {0, step_.y})};
}

bool PdfTilePat::IsPaintable() const {
  const GxPoint size = CellSize();
  return size.x >= kMinCellSize && size.y >= kMinCellSize && !box_.IsEmpty();
}

// A block of cells is painted as the cells are, each of them, so only its steps differ.
PdfTileInfo PdfTilePat::GetTileInfo(const GxMatrix& to_device) {
  const double columns = StepsInBlock(PsDvTk_TransformedLength(to_device, {step_.x, 0}));
  const double rows = StepsInBlock(PsDvTk_TransformedLength(to_device, {0, step_.y}));
  return {this, box_, step_.x * columns, step_.y * rows, GetMatrix(), to_device, paint_type_};
}

Ref<ImageSource> PdfTilePat::GetCellImage(GxMatrix& to_pattern) {
  if (!cell_image_) cell_image_ = CellImage::AnalyseCell(content_);
  return cell_image_->Open(to_pattern);
}

void PdfTilePat::FillPath(const PatternFill& fill) {
  if (!IsPaintable() || (!fill.unclipped && FillWithAverageColor(fill))) return;
  PDi& pdi = *fill.draw.GetPDi();
  PaintInPatternSpace(fill, [&](const GxRect& area) {
    // Transparency applies once, to all the cells together.
    const bool transparent = !fill.unclipped && pdi.PaintsTransparently();
    const bool grouped = transparent && pdi.BeginGroup(area, nullptr, kGroupIsolated);
    RunThenFinish(
        [&] { pdi.WithSavedState([&] { PaintCells(fill, area, transparent && !grouped); }); },
        [&] {
          if (grouped) pdi.EndGroup();
        });
  });
}

// Such a cell is a few bytes, so its colour is found anew for each fill.
bool PdfTilePat::FillWithAverageColor(const PatternFill& fill) {
  const GxPoint size = CellSize();
  if (has_no_average_ || std::max(size.x, size.y) >= trap_threshold_) return false;
  PDi& pdi = *fill.draw.GetPDi();
  const Ref<PDiColorCapture> capture = PDiColorCapture::New();
  {
    const ScopeExit reinstall([&] { fill.draw.SetPDi(&pdi); });
    fill.draw.SetPDi(capture.get());
    if (paint_type_ == PatternPaintType::kUncolored) SetCellColor(*capture, fill.underlying);
    fill.draw.Detached(/*colors_locked=*/false, [&] { PaintCell(fill.draw, {}); });
  }
  const Ref<Clr> color = capture->GetColor();
  has_no_average_ = !color;
  if (!color) return false;
  pdi.WithSavedStateAndPath([&] {
    pdi.SetColorSpace({}, color, PaintTarget::kFill);
    pdi.ClipWithPath(fill.rule, &fill.path);  // makes it the current path; the clip ends with us
    pdi.Fill(fill.rule);
  });
  return true;
}

// Without a group the cells keep the fill's transparency, which is the next best.
void PdfTilePat::PaintCells(const PatternFill& fill, const GxRect& area, bool keep_transparency) {
  const CellRange columns({area.x0, area.x1}, {box_.x0, box_.x1}, step_.x);
  const CellRange rows({area.y0, area.y1}, {box_.y0, box_.y1}, step_.y);
  if (CheckedMul<int64_t>(columns.Count(), rows.Count()) > kMaxCells) ERR_Raise(PDE::LimitCheck);
  PDi& pdi = *fill.draw.GetPDi();
  if (!keep_transparency) {
    pdi.ResetTransparency();
    pdi.ClearSoftMask();
  }
  ResetLineAndTextState(pdi);
  SetCellColor(pdi, fill.underlying);
  fill.draw.Detached(paint_type_ == PatternPaintType::kUncolored && fill.underlying, [&] {
    for (int64_t row = rows.first; row < rows.end && columns.Count() > 0 && !fill.draw.PageEnded();
         ++row) {
      for (int64_t column = columns.first; column < columns.end; ++column) {
        PaintCell(fill.draw, {column * step_.x, row * step_.y});
      }
    }
  });
}

void PdfTilePat::PaintCell(PdfDraw& draw, GxPoint origin) {
  PDi& pdi = *draw.GetPDi();
  if (pdi.CanSkip(box_.Translated(origin))) return;
  pdi.WithSavedState([&] {
    pdi.Concat(GxMatrix::Translation(origin.x, origin.y));
    pdi.ClipToRect(box_);
    PdfDictionary* resources = content_.GetDictionary("/Resources");
    if (step_.x > kMaxCountedStep) {
      draw.Run(resources, content_);
    } else {
      draw.RunPattern(resources, content_);
    }
  });
}

// The underlying colour of an uncoloured pattern, otherwise black.
void PdfTilePat::SetCellColor(PDi& pdi, const Clr* underlying) const {
  for (const PaintTarget target : {PaintTarget::kFill, PaintTarget::kStroke}) {
    if (underlying && paint_type_ == PatternPaintType::kUncolored) {
      pdi.SetColorSpace({}, underlying->Clone(), target);
    } else {
      pdi.SetGray(0, target);
    }
  }
}

}  // namespace veltrip
