/*
 * Generates the appearance streams of form fields and free-text annotations. The entry points read
 * the field's type and flags and choose a text and a style; buttons may instead get a stored
 * appearance or an icon. MakeAppearance then lets a FieldPainter write one form: coordinate
 * system, background and border, then the text, or XFA content when there is no text. The
 * resources and the content go into the same form, so the font that the text names can be found
 * there.
 */
#include "pdf/interactive/field_appearance.h"

#include <algorithm>

#include "pdf/file/pdf_doc.h"
#include "pdf/interactive/appearance_text.h"
#include "pdf/interactive/field_text.h"
#include "pdf/object/pdf_lexer.h"
#include "pdf/object/pdf_objects.h"
#include "pdf/object/pdf_writer.h"
#include "stream/ffs_buf.h"

namespace veltrip {
namespace {

// Masks for /Ff. A bit is tested only for the field type it belongs to: the first two for /Tx, the
// next two for /Btn, the last for /Ch.
constexpr int kMultilineFlag = 0x1000;
constexpr int kPasswordFlag = 0x2000;
constexpr int kRadioFlag = 0x8000;
constexpr int kPushButtonFlag = 0x10000;
constexpr int kComboFlag = 0x20000;
// A stored appearance no longer than this draws nothing.
constexpr int64_t kEmptyAppearanceLength = 8;
constexpr double kAutomaticSizePerHeight = 2.0 / 3;

// A field of one line, like a caption, is centred vertically; other text starts at the top.
enum class TextStyle { kField, kLine, kPassword, kCaption };

struct FontChoice {
  std::string name;
  double size = 0;
};

// The operands of the "Tf" in a default appearance.
std::optional<FontChoice> FindFontChoice(std::string_view default_appearance) {
  // Operands precede their operator, so the last name and number seen before "Tf" are the ones
  // wanted. In "0 g /F1 9 Tf" the 9 has replaced the 0 by then. The first "Tf" ends the search.
  const Ref<FFs> text = FFsBuf::New(default_appearance);
  FontChoice choice;
  PdfTokenValue value;
  for (PdfToken kind; (kind = PDF_NextToken(*text, value)) != PdfToken::kEnd;) {
    if (kind == PdfToken::kName) choice.name = value.Text();
    if (kind == PdfToken::kInteger || kind == PdfToken::kReal) choice.size = value.real;
    if (kind == PdfToken::kKeyword && value.Text() == "Tf") return choice;
  }
  return std::nullopt;
}

// Writes one appearance stream.
class FieldPainter {
 public:
  FieldPainter(PdfAnnot& annotation, const GxRect& rect)
      : annotation_(annotation),
        field_(*annotation.GetDictionary()),
        doc_(*field_.GetDoc()),
        rect_(rect),
        form_(NewAppearanceStream(&doc_, rect)),
        out_(form_->OpenWrite()) {}

  Ref<PdfStream> Paint(PdfString* text, TextStyle style);

 private:
  double BorderWidth();
  std::string_view DefaultAppearance();
  void AddResources(PdfItem* defaults);
  void Begin();
  bool PaintCharacteristics(PdfDictionary& characteristics);
  void PaintBox();
  bool PaintText(PdfString& value, TextStyle style);
  void PaintThroughXfa();
  std::string WholeBox() const { return AppearanceRectangle(0, 0, rect_.Width(), rect_.Height()); }

  // Members are initialised in this order, and it matters: the document comes from the field, the
  // form needs the document, and the output is opened on the form.
  PdfAnnot& annotation_;
  PdfDictionary& field_;
  PdfDoc& doc_;
  GxRect rect_;
  Ref<PdfStream> form_;
  Ref<FFs> out_;
};

PdfItem* FormDefault(PdfDictionary& field, std::string_view key) {
  PdfDictionary* form = field.GetDoc()->GetCatalog()->GetDictionary("/AcroForm");
  return form ? form->Find(key) : nullptr;
}

// The field's own or inherited value of a kind, or else the whole form's.
template <typename T>
T* FindSetting(PdfDictionary& field, std::string_view key, T* (PdfItem::*as)()) {
  PdfItem* value = field.GetInherited(key);
  // An inherited value of the wrong kind counts as absent, so the form's default serves then as
  // well.
  if (!value || !(value->*as)()) value = FormDefault(field, key);
  return value ? (value->*as)() : nullptr;
}

double FieldPainter::BorderWidth() {
  // The third element of /Border is the width. /Border wins over /BS, whose width is 1 unless it
  // says otherwise.
  if (PdfArray* border = field_.GetArray("/Border")) return border->GetNumberOr(2, 0);
  if (PdfDictionary* style = field_.GetDictionary("/BS")) return style->GetNumber("/W", 1);
  return annotation_.GetSubtype() == PdfAnnotType::kFreeText ? 1 : 0;
}

std::string_view FieldPainter::DefaultAppearance() {
  PdfString* text = FindSetting(field_, "/DA", &PdfItem::AsString);
  return text ? text->GetBytes() : std::string_view();
}

void FieldPainter::AddResources(PdfItem* defaults) {
  if (!defaults || !defaults->AsDictionary()) return;
  for (const PdfDictionary::Entry& entry : defaults->AsDictionary()->Entries()) {
    // Put replaces an entry of the same key as a whole, so the dictionary added last prevails.
    if (entry.key != "/Parent") form_->EnsureResources()->Put(entry.key, entry.value);
  }
}

void FieldPainter::Begin() {
  // A damaged matrix, or one without an inverse, counts as the identity.
  const std::optional<GxMatrix> matrix = UnlessDamaged([this] { return field_.GetMatrix(); });
  const GxMatrix inverse = matrix.value_or(GxMatrix()).TryInverse().value_or(GxMatrix());
  // The origin moves to the box's corner, so all later drawing starts at 0 0. An unturned box at
  // 100, 200 gives "1 0 0 1 100 200 cm".
  out_->PutString(AppearanceNumbers(inverse.WithOrigin({rect_.x0, rect_.y0}).ToDoubles()));
  // Opens the marked content and a saved state, which Paint closes with "Q EMC".
  out_->PutString("cm\n/Tx BMC q\n");
}

// Answers whether it has drawn the border.
bool FieldPainter::PaintCharacteristics(PdfDictionary& characteristics) {
  const auto background = AppearanceColor::Read(characteristics, "/BG");
  const auto border = AppearanceColor::Read(characteristics, "/BC");
  const bool stroked = border && BorderWidth() != 0;
  if (background) out_->PutString(background->Fill());
  if (border) out_->PutString(border->Stroke() + "0 j 10 M [] 0 d ");
  if (stroked) {
    // "b" closes, fills and strokes the path, while "s" only closes and strokes it.
    out_->PutString(WholeBox() + (background ? "b n " : "s n "));
  } else if (background) {
    out_->PutString(WholeBox() + "f n ");
  }
  return stroked;
}

// The order matters: the background comes first, so that it covers nothing, and the default
// appearance next, because its colour and font hold for the ring and the text after it.
void FieldPainter::PaintBox() {
  bool has_border = false;
  if (PdfDictionary* characteristics = FindSetting(field_, "/MK", &PdfItem::AsDictionary)) {
    // /C is only consulted when neither the field nor the form has an /MK.
    has_border = PaintCharacteristics(*characteristics);
  } else if (const auto color = AppearanceColor::Read(field_, "/C")) {
    out_->PutString(color->Fill() + "\n" + WholeBox() + "f* n \n");
  }
  if (const std::string_view state = DefaultAppearance(); !state.empty()) {
    out_->PutString(state);
    out_->PutC('\n');
  }
  if (const double b = BorderWidth(); b != 0 && !has_border) {  // a ring in the text's colour
    // Under the even-odd rule of "f*" the inner rectangle stays empty. A box of 100 by 20 with b =
    // 2 gets an inner one of 96 by 16 at 2, 2.
    out_->PutString(WholeBox() +
                    AppearanceRectangle(b, b, rect_.Width() - 2 * b, rect_.Height() - 2 * b) +
                    "f* n\n");
  }
}

// False when there is no font.
bool FieldPainter::PaintText(PdfString& value, TextStyle style) {
  // The form's resources go in first, so that the field's own take precedence. Both must be there
  // before the font is looked up.
  AddResources(FormDefault(field_, "/DR"));
  AddResources(field_.GetInherited("/DR"));
  const std::optional<FontChoice> choice = FindFontChoice(DefaultAppearance());
  const PdfServices* services = doc_.GetServices();
  const Ref<Fnt> font =
      choice && services ? services->FindFont(*form_->EnsureResources(), choice->name) : nullptr;
  if (!font) return false;
  const FieldText text(value.GetBytes(), *font, style == TextStyle::kPassword);
  FieldText::Layout layout = {.width = rect_.Width(),
                              .height = rect_.Height(),
                              .font_size = choice->size,
                              .center_vertically = style != TextStyle::kField};
  // A caption is centred by default and other text is not. Values of /Q other than 1 and 2 leave
  // the layout's own default alignment.
  const int quadding = PDF_ToInt(field_.GetInherited("/Q"), style == TextStyle::kCaption ? 1 : 0);
  if (quadding == 1 || quadding == 2)
    layout.alignment = static_cast<FieldText::Alignment>(quadding);
  // Size 0 asks for an automatic one: two thirds of the height, or less if the text would be too
  // wide. In a box of 90 by 18 that is 12, but a text width of 10 at size 1 lowers it to 9.
  if (layout.font_size == 0) {
    layout.font_size = kAutomaticSizePerHeight * layout.height;
    if (text.Width() > 0)
      layout.font_size = std::min(layout.font_size, layout.width / text.Width());
    PDF_WriteName(*out_, choice->name);
    // PaintBox has already written a "Tf" with size 0, so a second one must replace it; "0 g" also
    // makes the text black. With a fixed size the default appearance stands as written.
    out_->PutString(Format("%.2f Tf 0 g\n", layout.font_size));
  }
  text.Write(layout, *out_);
  return true;
}

void FieldPainter::PaintThroughXfa() {
  // A static XFA form draws the field itself. Otherwise rich text under /RC is drawn, if there is
  // a driver for it.
  if (doc_.GetXfaState() == PdfXfaState::kStatic) {
    doc_.GetXfa()->RenderField(annotation_.GetPageIndex(), field_, *form_, *out_);
  } else if (const std::optional<std::string_view> rich_text = field_.GetString("/RC")) {
    PdfXfaDriver* driver = doc_.NewXfa();
    if (driver) driver->RenderRichText(field_, *rich_text, BorderWidth(), *form_, *out_);
  }
}

Ref<PdfStream> FieldPainter::Paint(PdfString* text, TextStyle style) {
  Begin();
  PaintBox();
  // Without a font the half-written form is dropped and the caller gets null.
  if (text && !PaintText(*text, style)) return nullptr;
  if (!text) PaintThroughXfa();
  out_->PutString("Q EMC\n");
  return form_;
}

Ref<PdfStream> MakeAppearance(PdfAnnot& annotation, PdfString* text, TextStyle style) {
  const std::optional<GxRect> rect = annotation.GetRect();
  // An annotation without a rectangle gets no appearance.
  return rect ? FieldPainter(annotation, *rect).Paint(text, style) : nullptr;
}

bool IsSwitchedOn(PdfDictionary& button, int flags) {
  // A radio button's value is kept by its parent and names the chosen button, so it must also
  // equal this button's own /AS. For a check box, a value other than "/Off" is enough.
  const std::string_view value = button.GetName(flags & kRadioFlag ? "/Parent/V" : "/V");
  return !value.empty() && value != "/Off" &&
         (!(flags & kRadioFlag) || value == button.GetName("/AS"));
}

Ref<PdfStream> MakeButtonAppearance(PdfAnnot& annotation, int flags) {
  PdfDictionary& button = *annotation.GetDictionary();
  PdfStream* stored = annotation.GetStoredAppearance();
  // A stored appearance that draws something is kept, and it goes before any icon or caption.
  if (stored && stored->GetLength() > kEmptyAppearanceLength) return stored;
  PdfDictionary* characteristics = FindSetting(button, "/MK", &PdfItem::AsDictionary);
  if (!characteristics) return nullptr;
  const bool push_button = flags & kPushButtonFlag;
  if (PdfStream* icon = push_button ? characteristics->GetStream("/I") : nullptr) return icon;
  const bool shown = push_button || IsSwitchedOn(button, flags);
  // A button that is off passes no caption, so its box is drawn without one.
  return MakeAppearance(annotation, shown ? characteristics->GetStringObject("/CA") : nullptr,
                        TextStyle::kCaption);
}

}  // namespace

Ref<PdfStream> PDF_MakeFieldAppearance(PdfAnnot& annotation) {
  PdfDictionary& field = *annotation.GetDictionary();
  PdfItem* type_name = field.GetInherited("/FT");
  const std::string_view type =
      type_name && type_name->AsName() ? type_name->AsName()->GetText() : "";
  const int flags = PDF_ToInt(field.GetInherited("/Ff"), 0);
  if (type == "/Btn") return MakeButtonAppearance(annotation, flags);
  if (type != "/Tx" && type != "/Ch") return nullptr;
  PdfItem* value = field.GetInherited("/V");
  const bool password = type == "/Tx" && (flags & kPasswordFlag);
  // Text fields are of one line unless flagged otherwise, whereas choice fields are so only as
  // combo boxes. A password outranks both.
  const bool one_line = type == "/Tx" ? !(flags & kMultilineFlag) : (flags & kComboFlag) != 0;
  const TextStyle style = password   ? TextStyle::kPassword
                          : one_line ? TextStyle::kLine
                                     : TextStyle::kField;
  // A value that is not a string, such as an array of choices, counts as no text.
  return MakeAppearance(annotation, value ? value->AsString() : nullptr, style);
}

Ref<PdfStream> PDF_MakeFreeTextAppearance(PdfAnnot& annotation) {
  // Without contents this takes the same path as an appearance without text.
  return MakeAppearance(annotation, annotation.GetContents(), TextStyle::kField);
}

Ref<PdfStream> PDF_MakeAppearanceWithoutText(PdfAnnot& annotation) {
  return MakeAppearance(annotation, nullptr, TextStyle::kField);
}

}  // namespace veltrip
