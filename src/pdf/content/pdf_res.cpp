#include "pdf/content/pdf_res.h"

#include "font/std_font.h"
#include "pdf/content/pdf_color_space.h"
#include "pdf/content/pdf_pattern.h"
#include "pdf/content/pdf_shade.h"
#include "pdf/file/pdf_page.h"
#include "pdf/font/fnt_pt0.h"
#include "pdf/font/fnt_pt3.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr std::string_view kStandInFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

Ref<Fnt> NewFont(PdfDictionary& dictionary) {
  const std::string_view subtype = dictionary.GetName("/Subtype");
  if (subtype == "/TrueType") return FntPT1::New(dictionary, FontKind::kTrueType);
  if (subtype == "/Type1" || subtype == "/MMType1" || subtype == "/")
    return FntPT1::New(dictionary);
  if (subtype == "/Type3") return FntPT3::New(dictionary);
  if (subtype == "/Type0") return FntPT0::New(dictionary);
  // An empty subtype raises "invalidresource", unlike the bare slash, which was taken as Type 1
  // above. A subtype that is named but not handled raises "notimplemented".
  ERR_Raise(subtype.empty() ? PDE::invalidresource : PDE::notimplemented);
}

}  // namespace

std::vector<PdfDictionary*> PDF_ListResources(PdfDictionary& resources, std::string_view category) {
  std::vector<PdfDictionary*> found;
  PdfDictionary* named = resources.GetDictionary(category);
  if (!named) return found;
  for (const PdfDictionary::Entry& entry : named->Entries()) {
    // A damaged resource matters only to the operator that uses it.
    std::ignore = rt_seh_filter([&] {
      // Resolving happens inside the filter, so an entry that raises is left out and the loop goes
      // on with the next one.
      PdfItem* value = entry.value->Resolve();
      if (value && value->AsDictionary()) found.push_back(value->AsDictionary());
    });
  }
  return found;
}

std::optional<PdfXObject> PdfXObject::Of(PdfStream& stream) {
  const std::string_view type = stream.GetName("/Type");
  const std::string_view subtype = stream.GetName("/Subtype");
  // /Type may be left out; it raises when it is there and names something else.
  if (!type.empty() && type != "/XObject") ERR_Raise(PdfException::SyntaxError);
  // Must come before the next check, which would raise for this subtype too.
  if (subtype == "/PS") return std::nullopt;
  if (subtype != "/Image" && subtype != "/Form") ERR_Raise(PdfException::SyntaxError);
  return PdfXObject(stream, subtype == "/Image");
}

// The setting is read for a set without a parent. A nested set copies its parent's value, so a
// change of the setting during a page cannot make the two disagree.
PdfRes::PdfRes(PdfDictionary* dictionary, const PdfRes* parent)
    : dictionary_(dictionary),
      parent_(parent),
      blocks_icc_(parent ? parent->blocks_icc_ : ini_GetBool("PdfBlockICC", false)) {}

PdfRes PdfRes::NewForPage(PdfPage& page) {
  PdfRes resources(page.GetResources());
  // The constructor leaves `page_` null. Setting it makes GetBBox and GetRotation answer from the
  // page instead of from the dictionary's own box and a rotation of 0.
  resources.page_ = &page;
  return resources;
}

Ref<Clr> PdfRes::ColorSpaceFromObject(const PdfRes* resources, PdfItem& object) {
  return PdfColorSpaceReader(resources).Require(&object, /*abbreviations=*/true);
}

Ref<Clr> PdfRes::ColorSpaceByName(const PdfRes* resources, std::string_view name) {
  return PdfColorSpaceReader(resources).FromName(name, /*abbreviations=*/false);
}

Ref<Fnt> PdfRes::FontFromDict(PdfDictionary& dictionary) {
  if (Fnt* known = dictionary.GetCompanion<Fnt>()) return known;
  Ref<Fnt> font = NewFont(dictionary);
  // When NewFont raises, this is not reached and nothing is kept, so the next call tries again.
  dictionary.SetCompanion(font);
  return font;
}

std::optional<GxRect> PdfRes::GetBBox() const {
  if (page_) return page_->GetBox(PgExtType::kCropBox);
  return dictionary_ ? PDF_ReadBox(*dictionary_) : std::nullopt;
}

int PdfRes::GetRotation() const { return page_ ? page_->GetRotation() : 0; }

// The innermost match wins: a form's own /F1 hides the page's /F1, while a name that the form
// lacks is sought in the page. A set without a dictionary, or without this category, is passed
// over.
PdfItem* PdfRes::Lookup(std::string_view category, std::string_view name) const {
  for (const PdfRes* set = this; set; set = set->parent_) {
    PdfDictionary* named = set->dictionary_ ? set->dictionary_->GetDictionary(category) : nullptr;
    if (PdfItem* resource = named ? named->Find(name) : nullptr) return resource;
  }
  return nullptr;
}

// The type is tested after the search has ended. An inner entry of the wrong type therefore gives
// null, even if a dictionary of that name lies further out.
PdfDictionary* PdfRes::LookupDict(std::string_view category, std::string_view name) const {
  PdfItem* resource = Lookup(category, name);
  return resource ? resource->AsDictionary() : nullptr;
}

PdfStream* PdfRes::LookupStream(std::string_view category, std::string_view name) const {
  PdfItem* resource = Lookup(category, name);
  return resource ? resource->AsStream() : nullptr;
}

PdfDictionary* PdfRes::LookupProperties(std::string_view name) const {
  return LookupDict("/Properties", name);
}

PdfDictionary& PdfRes::Require(std::string_view category, std::string_view name) const {
  PdfDictionary* resource = LookupDict(category, name);
  if (!resource) ERR_Raise(PDE::invalidresource);
  return *resource;
}

std::optional<PdfXObject> PdfRes::GetXObject(std::string_view name) const {
  PdfStream* stream = LookupStream("/XObject", name);
  return stream ? PdfXObject::Of(*stream) : std::nullopt;
}

Ref<Fnt> PdfRes::GetFont(std::string_view name) const {
  if (PdfDictionary* dictionary = LookupDict("/Font", name)) {
    Ref<Fnt> font = FontFromDict(*dictionary);
    // The font is shared through its dictionary, so the first resource name it is reached by
    // stays: a nameless font first asked for as "/F1" remains "F1" when another set calls it
    // "/F2".
    if (Cast<FntPT3>(font) && font->GetName().empty()) font->SetName(WithoutSlash(name));
    return font;
  }
  const PdfRes* outermost = this;
  while (outermost->parent_) outermost = outermost->parent_;
  Ref<PdfDictionary>& stand_in = outermost->stand_in_font_;
  if (!stand_in) stand_in = PDF_ParseString(nullptr, nullptr, kStandInFont)->AsDictionary();
  return FontFromDict(*stand_in);
}

Ref<PdfPattern> PdfRes::GetPattern(std::string_view name) const {
  return PdfPattern::NewByType(Require("/Pattern", name));
}

Ref<PdfShade> PdfRes::GetShading(std::string_view name) const {
  return PdfShade::New(Require("/Shading", name));
}

}  // namespace veltrip
