/*
 * Makes a pattern from its dictionary, keeps it there as a companion for later calls, and fills
 * paths with the shading kind. NewByType picks the kind; a fill then enters FillPath, which
 * fetches the shading, binds it to the drawing interface and paints through PaintInPatternSpace.
 * That helper clips in device space and hands its callback an area in pattern space.
 */
#include "pdf/content/pdf_pattern.h"

#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_shade.h"
#include "pdf/content/pdf_tile_pat.h"
#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_geometry.h"

namespace veltrip {
namespace {

enum class PatternType { kTiling = 1, kShading = 2 };

Ref<PdfPattern> ReadPattern(PdfDictionary& dictionary) {
  switch (static_cast<PatternType>(dictionary.GetInt("/PatternType", 0))) {
    case PatternType::kTiling:
      return PdfTilePat::New(dictionary);
    case PatternType::kShading:
      return PdfShadePat::New(dictionary);
  }
  // A missing /PatternType reads as 0, matches neither case and ends up here.
  ERR_Raise(PDE::invalidobject);
}

}  // namespace

Ref<PdfPattern> PdfPattern::NewByType(PdfDictionary& dictionary) {
  if (auto* known = dictionary.GetCompanion<PdfPattern>()) return known;
  Ref<PdfPattern> pattern = ReadPattern(dictionary);
  dictionary.SetCompanion(pattern);
  return pattern;
}

PdfPattern::PdfPattern(PdfDictionary& dictionary)
    : matrix_(PDF_ReadMatrix(dictionary).value_or(GxMatrix())) {}

void PdfPattern::PaintInPatternSpace(const PatternFill& fill,
                                     FunctionRef<void(const GxRect&)> paint) {
  PDi& pdi = *fill.draw.GetPDi();
  GxRect box = GxRect::BBox(fill.path.Points());
  if (const auto clip = pdi.GetClipBBox(); clip && !fill.unclipped) box = box.Intersect(*clip);
  if (box.IsEmpty()) return;
  pdi.WithSavedStateAndPath([&] {
    pdi.SetMatrix(fill.to_device);
    pdi.ClipWithPath(fill.rule, fill.unclipped ? nullptr : &fill.path);
    pdi.EndPath();
    // The box was gathered in device space. With a `to_device` that scales by 2, a side from 0 to
    // 100 becomes 0 to 50 here.
    paint(fill.to_device.Inverse().TransformBBox(box));
  });
}

Ref<PdfShadePat> PdfShadePat::New(PdfDictionary& dictionary) {
  PdfDictionary* shading = dictionary.GetDictionary("/Shading");
  // Made here just to test it; GetShading asks for it again at each fill.
  if (!shading || !PdfShade::New(*shading)) return nullptr;
  return Make<PdfShadePat>(dictionary, *shading);
}

Ref<PdfShade> PdfShadePat::GetShading() const { return PdfShade::New(shading_); }

void PdfShadePat::FillPath(const PatternFill& fill) {
  const Ref<PdfShade> shading = GetShading();
  if (!shading) return;
  // The shading is shared through its object, so it must be bound to this fill's interface before
  // it paints.
  shading->SetPDi(fill.draw.GetPDi(), &fill.draw.GetProgress());
  PaintInPatternSpace(fill,
                      [&](const GxRect& area) { shading->PaintArea(area, &fill.path, fill.rule); });
}

}  // namespace veltrip
