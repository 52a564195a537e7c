#include "pdf/content/pdf_blend_modes.h"

#include <unordered_set>
#include <vector>

#include "pdf/content/pdf_res.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

// What was found out about a resource dictionary, which many forms may share.
struct BlendUse final : Generic {
  GCO_CLASS(BlendUse, Generic);

 public:
  explicit BlendUse(bool blends) : blends(blends) {}

  const bool blends;
};

// Whether a graphics state of the resources, or of a form among them (and of a pattern, with
// `with_patterns`), has a mode of which `blends` is true.
template <typename Predicate>
bool AnyBlends(PdfDictionary& outermost, Predicate blends, bool with_patterns) {
  std::unordered_set<const PdfDictionary*> seen = {&outermost};
  std::vector<PdfDictionary*> pending = {&outermost};
  const auto visit = [&](PdfDictionary* inner) {
    if (inner && seen.insert(inner).second) pending.push_back(inner);
  };
  while (!pending.empty()) {
    PdfDictionary& resources = *pending.back();
    pending.pop_back();
    for (PdfDictionary* state : PDF_ListResources(resources, "/ExtGState")) {
      if (blends(PDF_ReadBlendMode(*state).value_or(BlendMode::kNormal))) return true;
    }
    for (PdfDictionary* object : PDF_ListResources(resources, "/XObject")) {
      visit(object->GetDictionary("/Resources"));
    }
    if (!with_patterns) continue;
    for (PdfDictionary* pattern : PDF_ListResources(resources, "/Pattern")) {
      visit(pattern->GetDictionary("/Resources"));
    }
  }
  return false;
}

bool IsNotNormal(BlendMode mode) { return mode != BlendMode::kNormal; }

// Over white these give the colour painted, as they do over nothing.
bool ChangesOverPaper(BlendMode mode) {
  return mode != BlendMode::kNormal && mode != BlendMode::kMultiply && mode != BlendMode::kDarken;
}

}  // namespace

std::optional<BlendMode> PDF_ReadBlendMode(PdfDictionary& state) {
  if (const std::string_view name = state.GetName("/BM"); !name.empty()) {
    return GxAttr_BlendModeFromName(name);
  }
  PdfArray* names = state.GetArray("/BM");
  if (!names) return std::nullopt;
  for (int i = 0; i < names->Count(); ++i) {
    const std::string_view name = names->GetName(i);
    const BlendMode mode = GxAttr_BlendModeFromName(name);
    if (mode != BlendMode::kNormal || name == "/Normal" || name == "/Compatible") return mode;
  }
  return BlendMode::kNormal;
}

bool PDF_FormBlends(PdfStream& form) {
  PdfDictionary* resources = form.GetDictionary("/Resources");
  if (!resources) return false;
  if (const auto* known = resources->GetCompanion<BlendUse>()) return known->blends;
  const bool blends = AnyBlends(*resources, IsNotNormal, false);
  resources->SetCompanion(Make<BlendUse>(blends));
  return blends;
}

bool PDF_BlendsWithPaper(PdfDictionary& resources) {
  return AnyBlends(resources, ChangesOverPaper, true);
}

}  // namespace veltrip
