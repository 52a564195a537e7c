/*
 * Builds annotations from a page's /Annots array and picks the appearance to draw for each. Both
 * kinds of list go through PdfAnnot::Of: a document list leaves its annotations attached to their
 * dictionaries, while a drawing list holds references of its own in owned_. GetAppearance first
 * tries to generate a form and falls back to the stored one. Reads of the file are wrapped so that
 * damage gives an empty result instead of an exception. Creating a list also refreshes the
 * highlight settings that generation depends on.
 */
#include "pdf/interactive/pdf_annot.h"

#include <unordered_set>

#include "pdf/file/pdf_doc.h"
#include "pdf/interactive/field_appearance.h"
#include "pdf/interactive/markup_appearance.h"
#include "pdf/interactive/name_table.h"
#include "pdf/interactive/pdf_link.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

// In the order of PdfAnnotType, starting at its enumerator 1: "/Widget" at index 16 gives 17,
// kWidget.
constexpr std::string_view kSubtypeNames[] = {
    "/Text",      "/FreeText",       "/Link",     "/Line",      "/Square", "/Circle",
    "/Highlight", "/Underline",      "/Squiggly", "/StrikeOut", "/Stamp",  "/Ink",
    "/Popup",     "/FileAttachment", "/Sound",    "/Movie",     "/Widget", "/PrinterMark",
    "/TrapNet",   "/Watermark",      "/3D"};

// A longer chain of /Parent entries is taken to be a loop.
constexpr int kMaxFieldDepth = 256;

// Starts with the annotation itself and climbs through /Parent, since /Fields may list only an
// ancestor.
bool IsListedField(PdfDictionary& annotation, PdfDictionary& form) {
  PdfArray* fields = form.GetArray("/Fields");
  PdfDictionary* field = &annotation;
  for (int depth = 0; fields && field && depth < kMaxFieldDepth; ++depth) {
    if (fields->Contains(field)) return true;
    field = field->GetDictionary("/Parent");
  }
  return false;
}

// A widget with a field type is a field's, though the form may fail to list that field.
bool IsFormField(PdfAnnot& annotation, PdfDictionary& form) {
  PdfDictionary& dictionary = *annotation.GetDictionary();
  const bool typed_widget =
      annotation.GetSubtype() == PdfAnnotType::kWidget && dictionary.GetInherited("/FT");
  return typed_widget || IsListedField(dictionary, form);
}

// A widget whose field has a value shows it even when the file stores no appearance.
bool IsFieldWithoutAppearance(PdfAnnot& annotation) {
  PdfDictionary& dictionary = *annotation.GetDictionary();
  return annotation.GetSubtype() == PdfAnnotType::kWidget && !dictionary.Find("/AP") &&
         dictionary.GetInherited("/V");
}

// The order of the tests is the order of precedence, and null means that the stored appearance is
// used. Damage met here, outside the guarded lookup of the form, ends generation and has the same
// effect.
Ref<PdfStream> GenerateAppearance(PdfAnnot& annotation) {
  PdfDictionary& dictionary = *annotation.GetDictionary();
  PdfDoc& doc = *dictionary.GetDoc();
  if (doc.GetXfaState() == PdfXfaState::kStatic) return PDF_MakeAppearanceWithoutText(annotation);
  if (Ref<PdfStream> highlight = PDF_MakeHighlightAppearance(annotation)) return highlight;
  if (Ref<PdfStream> border = PDF_MakeLinkBorder(annotation)) return border;
  // Guarded separately, so that a damaged form counts as no form and the rules after it still run.
  PdfDictionary* form = UnlessDamaged([&] { return doc.GetCatalog()->GetDictionary("/AcroForm"); });
  if (form && form->GetBool("/NeedAppearances", false)) {
    // When the form asks for new appearances, fields are rebuilt even if they have stored ones.
    // Anything else stops here, so free text in such a document is not generated.
    return IsFormField(annotation, *form) ? PDF_MakeFieldAppearance(annotation) : nullptr;
  }
  if (IsFieldWithoutAppearance(annotation)) return PDF_MakeFieldAppearance(annotation);
  if (annotation.GetSubtype() != PdfAnnotType::kFreeText) return nullptr;
  if (!dictionary.Find("/RC")) {
    return annotation.GetStoredAppearance() ? nullptr : PDF_MakeFreeTextAppearance(annotation);
  }
  // Without a script engine rich text cannot be laid out, and would be lost.
  if (annotation.GetStoredAppearance() && !doc.NewXfa()) return nullptr;
  return PDF_MakeAppearanceWithoutText(annotation);
}

// /AS decides, and only without it a /V that is a name. With states /Yes and /Off, an /AS of /Yes
// picks the first, while an unknown /On falls back to /Off; the result is null if that is missing
// too.
PdfStream* ChooseState(PdfDictionary& annotation, PdfDictionary& states) {
  std::string_view state = annotation.GetName("/AS");
  PdfItem* value = state.empty() ? annotation.GetInherited("/V") : nullptr;
  if (value && value->AsName()) state = value->AsName()->GetText();
  PdfItem* chosen = state.empty() ? nullptr : states.Find(state);
  return chosen && chosen->AsStream() ? chosen->AsStream() : states.GetStream("/Off");
}

// Some forms have a single field where the list of fields belongs. Its widgets are not drawn.
std::unordered_set<uint32_t> FindExcludedWidgets(PdfDoc& doc) {
  std::unordered_set<uint32_t> numbers;
  PdfArray* kids =
      UnlessDamaged([&] { return doc.GetCatalog()->GetArray("/AcroForm/Fields/Kids"); });
  for (int i = 0; kids && i < kids->Count(); ++i) {
    // Number 0 must stay out of the set: it would exclude every entry of /Annots whose own number
    // is 0.
    if (const PdfItem* kid = kids->GetRaw(i); kid && kid->GetObjNum() != 0)
      numbers.insert(kid->GetObjNum());
  }
  return numbers;
}

}  // namespace

// Keeps a plain pointer to the dictionary, which must therefore outlive the annotation.
PdfAnnot::PdfAnnot(int page_index, PdfDictionary& dictionary, PdfAnnotType subtype,
                   std::optional<PdfAction> action)
    : dictionary_(&dictionary),
      page_index_(page_index),
      subtype_(subtype),
      action_(std::move(action)) {}

// A lasting annotation is the wrapper of its dictionary, which keeps that loaded.
Ref<PdfAnnot> PdfAnnot::Of(int page_index, PdfDictionary* dictionary, bool lasting) {
  if (!dictionary) return nullptr;
  // Applies to a temporary read as well, so a dictionary that already has a lasting annotation
  // does not get a second one. The page index given now is then ignored.
  if (PdfAnnot* known = dictionary->GetWrapper<PdfAnnot>()) return known;
  if (dictionary->GetWrapper<Generic>()) return nullptr;  // it serves in another role
  const std::string_view name = UnlessDamaged([&] { return dictionary->GetName("/Subtype"); });
  if (name.empty()) return nullptr;
  const auto subtype = FindInNameTable<PdfAnnotType>(kSubtypeNames, name);
  std::optional<PdfAction> action;
  if (subtype != PdfAnnotType::kMovie) {  // whose /A says how to play it
    action = PdfAction::New(UnlessDamaged([&] { return dictionary->GetDictionary("/A"); }));
  }
  if (action && !ini_GetBool("PdfLinkAnnotations", true)) return nullptr;
  // Links get the first chance; a plain annotation is made only when PdfLink::New declines.
  if (Ref<PdfLink> link = PdfLink::New(page_index, *dictionary, subtype, action, lasting))
    return link;
  if (!lasting) return Make<PdfAnnot>(page_index, *dictionary, subtype, action);
  return dictionary->GetOrMakeWrapper<PdfAnnot>(page_index, *dictionary, subtype, action);
}

PdfAnnot* PdfAnnot::FromDict(int page_index, PdfDictionary* dictionary) {
  // The pointer stays valid after the temporary reference is gone, because the dictionary holds
  // the annotation as its wrapper.
  return Of(page_index, dictionary, /*lasting=*/true).get();
}

Ref<PdfAnnot> PdfAnnot::Read(int page_index, PdfDictionary* dictionary) {
  return Of(page_index, dictionary, /*lasting=*/false);
}

std::optional<std::string_view> PdfAnnot::GetNM() {
  return UnlessDamaged([this] { return dictionary_->GetString("/NM"); });
}

PdfString* PdfAnnot::GetContents() {
  return UnlessDamaged([this] { return dictionary_->GetStringObject("/Contents"); });
}

PdfString* PdfAnnot::GetTitle() {
  return UnlessDamaged([this] { return dictionary_->GetStringObject("/T"); });
}

std::optional<GxRect> PdfAnnot::GetRect() {
  std::array<double, 4> v = {};
  if (!UnlessDamaged([&] { return dictionary_->TryGetNumberArray("/Rect", v); }))
    return std::nullopt;
  return GxRect{v[0], v[1], v[2], v[3]}.Normalized();
}

std::optional<GxRect> PdfAnnot::GetPageRect() {
  std::optional<GxRect> rect = GetRect();
  // The rectangle is assigned last, so damage found on the way leaves the unrotated one as the
  // answer.
  SurvivesDamage([&] {
    PdfPage* page = dictionary_->GetDoc()->GetPage(page_index_);
    if (!rect || !page || page->GetRotation() == 0 || (GetFlags() & kNoRotate)) return;
    rect = page->GetDefaultMatrix().matrix.TransformBBox(*rect);
  });
  return rect;
}

int PdfAnnot::GetFlags() {
  return UnlessDamaged([this] { return dictionary_->GetInt("/F", 0); });
}

// Flags of 36, print with no view, pass here (36 & 7 = 4) but fail IsViewable (36 & 35 = 32).
// Flags of 0 do the opposite: shown but not printed.
bool PdfAnnot::IsPrintable() { return (GetFlags() & (kPrint | kInvisible | kHidden)) == kPrint; }
bool PdfAnnot::IsViewable() { return (GetFlags() & (kInvisible | kHidden | kNoView)) == 0; }

Ref<PdfStream> PdfAnnot::GetAppearance() {
  Ref<PdfStream> generated = UnlessDamaged([this] { return GenerateAppearance(*this); });
  return generated ? generated : GetStoredAppearance();
}

PdfStream* PdfAnnot::GetStoredAppearance() {
  return UnlessDamaged([this]() -> PdfStream* {
    // /N is either the form itself or a dictionary of forms by state name, from which ChooseState
    // picks.
    PdfDictionary* normal = dictionary_->GetDictionary("/AP/N");
    if (!normal) return nullptr;
    return normal->AsStream() ? normal->AsStream() : ChooseState(*dictionary_, *normal);
  });
}

PdfAnnots::PdfAnnots(PdfPage& page, PdfArray& annotations, Life life)
    : page_(&page), annotations_(&annotations), life_(life) {
  const std::unordered_set<uint32_t> excluded = FindExcludedWidgets(*page.GetDoc());
  for (int i = 0; i < annotations.Count(); ++i) {
    const PdfItem* entry = annotations.GetRaw(i);
    // A missing entry keeps its place, and Get answers null for it. With entry 1 of four excluded,
    // listed_ is {0, 2, 3}, so Get(1) reads array entry 2.
    if (!entry || !excluded.contains(entry->GetObjNum())) listed_.push_back(i);
  }
  if (life_ == Life::kOwner) owned_.resize(listed_.size());
  PDF_ReadHighlightSettings();
}

namespace {

PdfArray* FindAnnotations(PdfPage& page) {
  if (page.GetDoc()->GetXfaState() == PdfXfaState::kDynamic) return nullptr;
  return UnlessDamaged([&] { return page.GetDictionary()->GetArray("/Annots"); });
}

}  // namespace

PdfAnnots* PdfAnnots::New(PdfPage& page) {
  PdfArray* annotations = FindAnnotations(page);
  // The list becomes the array's wrapper, so later calls for the page return the same one.
  return annotations ? annotations->GetOrMakeWrapper<PdfAnnots>(page, *annotations, Life::kDocument)
                     : nullptr;
}

Ref<PdfAnnots> PdfAnnots::ForDrawing(PdfPage& page) {
  PdfArray* annotations = FindAnnotations(page);
  if (!annotations) return nullptr;
  // A list that callers already hold is reused, so drawing works on the annotations they have.
  if (Generic* known = annotations->GetWrapper<Generic>()) return Cast<PdfAnnots>(known);
  return Make<PdfAnnots>(page, *annotations, Life::kOwner);
}

PdfAnnot* PdfAnnots::Get(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // Returning the held annotation keeps pointers from earlier calls valid for as long as this list
  // lives. An entry that gave null is tried again.
  if (life_ == Life::kOwner && owned_[index]) return owned_[index].get();
  PdfDictionary* dictionary =
      UnlessDamaged([&] { return annotations_->GetDictionary(listed_[index]); });
  if (life_ == Life::kDocument) return PdfAnnot::FromDict(page_->GetIndex(), dictionary);
  owned_[index] = PdfAnnot::Read(page_->GetIndex(), dictionary);
  return owned_[index].get();
}

// Makes annotations in list order until one matches, so the first of several with the same name
// wins. Those without a name are passed over.
PdfAnnot* PdfAnnots::FindByName(std::string_view name) {
  for (int i = 0; i < Count(); ++i) {
    PdfAnnot* annotation = Get(i);
    const auto own_name = annotation ? annotation->GetNM() : std::nullopt;
    if (own_name && EqualsIgnoreCase(*own_name, name)) return annotation;
  }
  return nullptr;
}

// Goes through listed_, so excluded widgets are left alone.
void PdfAnnots::Purge() {
  for (const int index : listed_) {
    if (PdfItem* entry = annotations_->GetRaw(index)) entry->Purge();
  }
}

}  // namespace veltrip
