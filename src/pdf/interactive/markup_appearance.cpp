/*
 * Generates simple page marks as form streams: a translucent fill or a border for highlights, and
 * a border for links. The public makers decide whether an annotation gets a mark and in which
 * colour, then pass through MakeFill or MakeBorder to MakeMark, which writes graphics state, one
 * rectangle and a paint operator. The two highlight switches are shared by the whole process and
 * are atomic, so they can be read while another thread sets them.
 */
#include "pdf/interactive/markup_appearance.h"

#include <atomic>

#include "pdf/interactive/appearance_text.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr int kHighlightBorderWidth = 2;
constexpr double kHighlightOpacity = 0.4;

constinit std::atomic<bool> highlight_over = false;
constinit std::atomic<bool> highlight_under = false;

// Sets the stroke and the fill colour together, so the same text serves both "S" and "f".
std::optional<std::string> ColorText(PdfDictionary& annotation) {
  const std::optional<AppearanceColor> color = AppearanceColor::Read(annotation, "/C");
  return color ? std::optional(color->Stroke() + color->Fill()) : std::nullopt;
}

// Nothing unless every point lies strictly inside the rectangle.
std::optional<GxRect> QuadPointsBox(PdfDictionary& annotation, const GxRect& rect) {
  PdfArray* array = annotation.GetArray("/QuadPoints");
  std::vector<GxPoint> points;
  for (int i = 0; array && i + 1 < array->Count(); i += 2) {
    // A missing number falls back to the rectangle's edge, which the strict test below rejects, so
    // one bad coordinate discards all the points.
    const GxPoint p = {array->GetNumberOr(i, rect.x0), array->GetNumberOr(i + 1, rect.y0)};
    if (p.x <= rect.x0 || p.x >= rect.x1 || p.y <= rect.y0 || p.y >= rect.y1) return std::nullopt;
    points.push_back(p);
  }
  return points.empty() ? std::nullopt : std::optional(GxRect::BBox(points));
}

// A form that sets up with `state`, and then paints the marked area with `paint`.
Ref<PdfStream> MakeMark(PdfAnnot& annotation, const std::string& state, std::string_view paint) {
  PdfDictionary& dictionary = *annotation.GetDictionary();
  const std::optional<GxRect> rect = annotation.GetRect();
  if (!rect) return nullptr;
  // A stroke is centred on its path, so the one-unit inset leaves room for the outer half of a
  // highlight border 2 wide.
  const GxRect area = QuadPointsBox(dictionary, *rect).value_or(rect->Inflated(-1));
  Ref<PdfStream> form = NewAppearanceStream(dictionary.GetStore(), *rect);
  form->OpenWrite()->PutString(
      (state + AppearanceRectangle(area.x0, area.y0, area.Width(), area.Height())).append(paint));
  return form;
}

Ref<PdfStream> MakeFill(PdfAnnot& annotation) {
  const std::optional<std::string> color = ColorText(*annotation.GetDictionary());
  // The name /E0 must match the resource entry made below, which carries the opacity that lets the
  // page show through the fill.
  Ref<PdfStream> form = color ? MakeMark(annotation, "/E0 gs " + *color, "f") : nullptr;
  if (!form) return nullptr;
  PdfDictionary* state =
      form->EnsureResources()->EnsureDictionary("/ExtGState")->EnsureDictionary("/E0");
  state->PutNumber("/CA", kHighlightOpacity);
  state->PutNumber("/ca", kHighlightOpacity);
  return form;
}

Ref<PdfStream> MakeBorder(PdfAnnot& annotation, int width,
                          const std::optional<std::string>& color) {
  return color ? MakeMark(annotation, Format("[] 0 d %d w %s", width, *color), "S") : nullptr;
}

// /BS takes precedence over /Border. For /Border, [0 0 3] gives 3, [0 0 3 [2 1]] also gives 3, and
// [0 0 3 5] gives 0 because its fourth entry is not a dash array.
double LinkBorderWidth(PdfDictionary& link) {
  constexpr int kWidthIndex = 2;
  constexpr int kDashIndex = 3;
  if (PdfDictionary* style = link.GetDictionary("/BS")) return style->GetNumber("/W", 1);
  PdfArray* border = link.GetArray("/Border");
  if (!border || border->Count() > kDashIndex + 1) return 1;
  if (border->Count() > kDashIndex && !border->GetArray(kDashIndex)) return 0;
  return border->GetNumberOr(kWidthIndex, 1);
}

}  // namespace

void PDF_ReadHighlightSettings() {
  if (const auto over = ini_FindBool("PdfHighlightOver")) highlight_over = *over;
  if (const auto under = ini_FindBool("PdfHighlightUnder")) highlight_under = *under;
}

Ref<PdfStream> PDF_MakeHighlightAppearance(PdfAnnot& annotation) {
  // Read once, so that both tests below see the same value even if the setting changes meanwhile.
  const bool under = highlight_under;
  if (!under &&
      (annotation.GetSubtype() != PdfAnnotType::kHighlight || annotation.GetStoredAppearance())) {
    return nullptr;
  }
  if (highlight_over) return MakeFill(annotation);
  if (!under) return nullptr;
  return MakeBorder(annotation, kHighlightBorderWidth, ColorText(*annotation.GetDictionary()));
}

Ref<PdfStream> PDF_MakeLinkBorder(PdfAnnot& annotation) {
  PdfDictionary& link = *annotation.GetDictionary();
  if (annotation.GetSubtype() != PdfAnnotType::kLink || link.Find("/AP")) return nullptr;
  const int width = SaturateCast<int>(LinkBorderWidth(link));
  if (width < 1) return nullptr;
  // A link without /C still gets a border, but a /C from which no colour can be read gives none.
  return MakeBorder(annotation, width, link.Find("/C") ? ColorText(link) : " 0 g ");
}

}  // namespace veltrip
