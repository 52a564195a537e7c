/*
 * Translates the script's drawing calls into PDF content through pdi_, turning layout coordinates,
 * whose y grows downwards, into PDF space. BeginPage or BeginField opens a content stream, and
 * EndPage, EndField or Reset puts back a PDi that discards. state_ mirrors the part of the
 * graphics state that later calls depend on, so it has to be saved, restored and cleared together
 * with pdi_. Fonts and images are entered in the resources of the open page, or else of the field
 * given to SetField.
 */
#include "pdf/xfa/pdf_xfa_out.h"

#include <numbers>

#include "font/std_font.h"
#include "geometry/arc.h"
#include "image/pipeline.h"
#include "image/stream_image.h"
#include "pdf/content/pdf_line_state.h"
#include "pdf/content/pdf_pattern.h"
#include "pdf/content/pdi_out.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"
#include "pdf/xfa/pdf_xfa2.h"
#include "pdf/xfa/xfa_image.h"
#include "runtime/method_tables.h"

namespace veltrip {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kQuarterTurn = 90;
constexpr double kFullTurn = 360;

// Empty for a count that no device space has.
std::string_view DeviceSpaceName(int components) {
  constexpr std::string_view kNames[] = {"", "/DeviceGray", "", "/DeviceRGB", "/DeviceCMYK"};
  return components < std::ssize(kNames) ? kNames[components] : "";
}

Ref<PdfStream> NewImageObject(PdfDoc& doc, ImageSource& image) {
  Ref<PdfStream> object = PdfDeferredStream::New(&doc);
  object->PutName("/Type", "/XObject");
  object->PutName("/Subtype", "/Image");
  object->PutName("/Filter", "/FlateDecode");
  object->PutInt("/Width", image.Width());
  object->PutInt("/Height", image.Height());
  object->PutName("/ColorSpace", DeviceSpaceName(image.NComponents()));
  object->PutInt("/BitsPerComponent", image.BitsPerComponent());
  // Built from the same four numbers as the dictionary above, so that the samples written match
  // what the entries declare.
  const ImageInfo packed =
      MakeImageInfo(image.Width(), image.Height(), image.NComponents(), image.BitsPerComponent());
  ImageSource_CopyToPadded(image, FFsImageTarget::New(packed, object->OpenWrite()).get());
  return object;
}

void DoNothing(PdfXfaOut&) {}

// The slot of an operation that takes an array and its length.
template <void (PdfXfaOut::*kOperation)(std::span<const double>)>
void WithArray(PdfXfaOut& out, const double* values, int32_t count) {
  (out.*kOperation)({values, static_cast<size_t>(std::max(count, 0))});
}

}  // namespace

void PdfXfaOut::FillTables(MethodTables& tables) {
  using Out = PdfXfaOut;
  tables.ClassSlots<&New>(GCO_CLASS_SLOTS);
  // Slots are filled in the order of this list, from GCO_INSTANCE_SLOTS on. Moving an entry
  // changes which operation a slot calls.
  tables.InstanceSlots<
      &DoNothing, &DoNothing, &Out::BeginPage, &Out::EndPage, &Out::BeginField, &Out::EndField,
      &Out::Save, &Out::Restore, &Out::Concat, &Out::Translate, &Out::Rotate, &Out::SetLineWidth,
      &Out::SetLineCap, &Out::SetLineJoin, &WithArray<&Out::SetDash>,
      &WithArray<&Out::SetFillColor>, &WithArray<&Out::SetStrokeColor>, &Out::MoveTo, &Out::LineTo,
      &Out::Rectangle, &Out::RoundedRectangle, &Out::Ellipse, &Out::Arc, &Out::ClosePath,
      &Out::EndPath, &Out::Stroke, &Out::Fill, &Out::DrawImage, &Out::GetFont, &Out::SetFont,
      &Out::BeginText, &Out::EndText, &Out::MoveText, &Out::ShowText>(GCO_INSTANCE_SLOTS);
}

PdfXfaOut::PdfXfaOut(PdfXfa2& driver)
    : driver_(driver), fonts_(driver.GetDoc()), pdi_(Make<PDiImpl>()) {}

void PdfXfaOut::SetField(PdfDictionary& target, FFs& content) {
  field_target_ = &target;
  field_content_ = &content;
}

void PdfXfaOut::Reset() {
  // next_page_ is left alone, so a later BeginPage goes on from the last page that was ended.
  Close();
  field_target_ = nullptr;
  field_content_ = nullptr;
  fonts_.Reset();
}

void PdfXfaOut::Open(Ref<FFs> content, double height) {
  Close();
  pdi_ = PDiOut::New(std::move(content));
  is_open_ = true;
  // Set after Close, which clears state_ and would lose the height.
  state_.height = height;
}

void PdfXfaOut::Close() {
  pdi_ = Make<PDiImpl>();
  is_open_ = false;
  page_ = nullptr;
  state_ = {};
  // Saves that were never restored are dropped here, so that they cannot reach into the next page
  // or field.
  saved_.clear();
}

void PdfXfaOut::BeginPage(double width, double height) {
  PdfDoc& doc = driver_.GetDoc();
  PdfPage* page = next_page_ < doc.GetPageCount() ? doc.GetPage(next_page_) : nullptr;
  if (!page) ERR_RaiseMsg(Error::RangeCheck, "too many pages");
  // A static form adds to what the page already shows; any other form takes its place.
  Ref<FFs> content = driver_.IsStatic() ? page->AppendContents() : page->ReplaceContents();
  if (!content) ERR_Raise(Error::IOError);
  Open(std::move(content), height);
  // Assigned only after Open, because Open calls Close and that clears page_.
  page_ = page;
  page->SetMediaBox({0, 0, width, height});
  pdi_->BeginPage({width, height});
}

void PdfXfaOut::EndPage() {
  // Without an open page the counter must not move, or the next BeginPage would skip a page.
  if (!page_) return;
  pdi_->EndPage();
  Close();
  ++next_page_;
}

void PdfXfaOut::BeginField() {
  // With a height of 0 the layout's origin is the PDF origin, so a layout y of 10 is written as
  // -10.
  if (field_content_) Open(field_content_, 0);
}

void PdfXfaOut::Save() {
  saved_.push_back(state_);
  pdi_->Save();
}

void PdfXfaOut::Restore() {
  // A Restore without its Save is ignored on both sides, which keeps saved_ and the written
  // content in step.
  if (saved_.empty()) return;
  state_ = std::move(saved_.back());
  saved_.pop_back();
  pdi_->Restore();
}

void PdfXfaOut::Translate(double x, double y) {
  const GxPoint origin = ToPdf(x, y);
  Concat(GxMatrix::Translation(origin.x, origin.y));
  // The origin now lies at the translated point. With a height of 800, Translate(50, 100) moves by
  // (50, 700); a later y of 20 becomes -20, which is 680 on the page.
  state_.height = 0;
}

void PdfXfaOut::SetLineCap(int cap) { PDF_SetLineCap(*pdi_, cap); }

void PdfXfaOut::SetLineJoin(int join) { PDF_SetLineJoin(*pdi_, join); }

void PdfXfaOut::SetColor(std::span<const double> color, PaintTarget target) {
  const ColorModel model = DeviceModelOf(static_cast<int>(color.size()));
  if (model == ColorModel::kGray) pdi_->SetGray(color.front(), target);
  if (model == ColorModel::kRgb) pdi_->SetRGB(color.first<3>(), target);
  if (model == ColorModel::kCmyk) pdi_->SetCMYK(color.first<4>(), target);
}

GxRect PdfXfaOut::ToPdf(const XfaRect& rect) const {
  // With a height of 800, a rectangle at (10, 100) of 50 by 20 has its top at 700 and becomes {10,
  // 680, 60, 700}.
  const double top = state_.height - rect.y;
  return {rect.x, top - rect.h, rect.x + rect.w, top};
}

void PdfXfaOut::Rectangle(const XfaRect& rect) {
  pdi_->Rectangle(rect.x, ToPdf(rect).y0, rect.w, rect.h);
}

// Anticlockwise from the bottom edge; each side ends where the next corner begins.
void PdfXfaOut::RoundedRectangle(const XfaRect& rect, double radius) {
  const GxRect box = ToPdf(rect);
  const auto centers = box.Inflated(-radius).Corners();
  EndPath();
  pdi_->MoveTo({box.x0 + radius, box.y0});
  // The first corner turned is the lower right, from -90 to 0 degrees. The last, at i = 4, wraps
  // to center 0 and runs from 180 to 270, ending where the path began.
  for (size_t i = 1; i <= centers.size(); ++i) {
    const GxPoint center = centers[i % centers.size()];
    const GxRect square = GxRect{center.x, center.y, center.x, center.y}.Inflated(radius);
    AddArc(square, (i - 2.0) * kQuarterTurn, kQuarterTurn, /*starts_path=*/false);
  }
  ClosePath();
}

void PdfXfaOut::Ellipse(const XfaRect& rect) {
  Arc(rect, 0, kFullTurn);
  ClosePath();
}

void PdfXfaOut::Arc(const XfaRect& rect, double start, double sweep) {
  EndPath();
  AddArc(ToPdf(rect), start, sweep, /*starts_path=*/true);
}

void PdfXfaOut::AddArc(const GxRect& box, double start, double sweep, bool starts_path) {
  const GxPoint half = {box.Width() / 2, box.Height() / 2};
  // Maps the unit circle onto the ellipse that fills the box: {10, 20, 50, 40} gives half axes of
  // 20 and 10 about (30, 30).
  const GxMatrix ellipse = {half.x, 0, 0, half.y, box.x0 + half.x, box.y0 + half.y};
  const BezierArc arc =
      GxMatrix_ArcToBeziers(ellipse, start * kRadiansPerDegree, sweep * kRadiansPerDegree);
  if (starts_path) {
    pdi_->MoveTo(arc.start);
  } else {
    pdi_->LineTo(arc.start);
  }
  for (const Bezier& segment : arc.segments) {
    // A segment's first point is where the path already stands, so only the other three are passed
    // on.
    pdi_->CurveTo(std::span(segment).subspan(1), CurveKind::kFull);
  }
}

std::string PdfXfaOut::AddResource(std::string_view category, PdfItem& object) {
  if (page_) return page_->AddResource(category, object);
  // Reached only with a field open, since DrawImage and SetFont return early when nothing is, and
  // ShowText needs a font that SetFont chose.
  return field_target_->EnsureResources()->AddResource(category, object);
}

void PdfXfaOut::DrawImage(Image& image, const XfaRect& rect) {
  const Ref<ImageSource> source = image.OpenSource();
  if (!is_open_ || !source || DeviceSpaceName(image.NComponents()).empty()) return;
  const Ref<PdfStream> object = NewImageObject(driver_.GetDoc(), *source);
  const std::string name = AddResource("/XObject", *object);
  // The saved state confines the image's matrix to this one image. state_ needs no copy, as Concat
  // does not change it.
  pdi_->WithSavedState([&] {
    Concat(XFA_ImageMatrix(image, rect, state_.height));
    pdi_->DoImageXObject(name, *object);
  });
}

Ref<Fnt> PdfXfaOut::GetFont(std::string_view name, bool bold, bool italic) {
  auto font = fonts_.FindEmbedded(XfaFonts::StyleName(name, bold, italic));
  // Falls back to the plain name when no embedded font carries the styled one.
  if (!font) font = fonts_.FindEmbedded(name);
  return font ? StubFont::New(font->metrics) : nullptr;
}

void PdfXfaOut::SetFont(std::string_view name, double size, bool bold, bool italic) {
  if (!is_open_) return;
  XfaFont font = fonts_.Select(XfaFonts::StyleName(name, bold, italic));
  // Restore brings back state_.font along with the PDF state, so this comparison stays true to the
  // font in force, and repeated calls write nothing.
  const bool selected = state_.font && state_.font->dictionary == font.dictionary;
  if (!selected || size != state_.font_size) UseFont(std::move(font), size);
}

void PdfXfaOut::UseFont(XfaFont font, double size) {
  pdi_->SetFont(AddResource("/Font", *font.dictionary), font.metrics, size);
  state_.font = std::move(font);
  state_.font_size = size;
}

void PdfXfaOut::BeginText() {
  // A PDF text object starts at the origin, so the position that MoveText measures from starts
  // there too.
  text_position_ = {};
  pdi_->BeginEndText(Bracket::kBegin);
}

void PdfXfaOut::MoveText(double x, double y) {
  const GxPoint position = ToPdf(x, y);
  // PDF text moves are relative. With a height of 800, moves to (50, 100) and then (50, 112) are
  // written as (50, 700) and (0, -12).
  pdi_->MoveText(position - std::exchange(text_position_, position));
}

void PdfXfaOut::ShowText(std::string_view text) {
  while (state_.font && !text.empty()) {
    const std::string codes = state_.font->Encode(text);
    if (!codes.empty()) pdi_->ShowText(codes);
    // Encode takes from the front of the text what this font can show. What is left goes to a
    // further font at the same size, which stays selected afterwards.
    if (!text.empty()) UseFont(fonts_.Continue(*state_.font), state_.font_size);
  }
}

}  // namespace veltrip
