#include "pdf/content/pdf_blend_modes.h"

#include <span>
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

// Walks resource dictionaries: the given ones, and those of the forms among them (with `deep`,
// also of patterns and Type 3 fonts), each once. `visit` sees each dictionary and answers whether
// the walk is over.
template <typename Visit>
void WalkResources(std::span<PdfDictionary* const> roots, bool deep, Visit visit) {
  std::unordered_set<const PdfDictionary*> seen;
  std::vector<PdfDictionary*> pending;
  const auto add = [&](PdfDictionary* inner) {
    if (inner && seen.insert(inner).second) pending.push_back(inner);
  };
  for (PdfDictionary* root : roots) add(root);
  while (!pending.empty()) {
    PdfDictionary& resources = *pending.back();
    pending.pop_back();
    if (visit(resources)) return;
    for (PdfDictionary* object : PDF_ListResources(resources, "/XObject")) {
      add(object->GetDictionary("/Resources"));
    }
    if (!deep) continue;
    for (PdfDictionary* pattern : PDF_ListResources(resources, "/Pattern")) {
      add(pattern->GetDictionary("/Resources"));
    }
    for (PdfDictionary* font : PDF_ListResources(resources, "/Font")) {
      if (font->GetName("/Subtype") == "/Type3") add(font->GetDictionary("/Resources"));
    }
  }
}

// Whether a graphics state of the resources, or of a form among them, has a mode of which
// `blends` is true.
template <typename Predicate>
bool AnyBlends(PdfDictionary& outermost, Predicate blends) {
  bool found = false;
  PdfDictionary* const roots[] = {&outermost};
  WalkResources(roots, false, [&](PdfDictionary& resources) {
    for (PdfDictionary* state : PDF_ListResources(resources, "/ExtGState")) {
      found = found || blends(PDF_ReadBlendMode(*state).value_or(BlendMode::kNormal));
    }
    return found;
  });
  return found;
}

bool IsNotNormal(BlendMode mode) { return mode != BlendMode::kNormal; }

// Over white these give the colour painted, as they do over nothing.
bool ChangesOverPaper(BlendMode mode) {
  return mode != BlendMode::kNormal && mode != BlendMode::kMultiply && mode != BlendMode::kDarken;
}

bool IsTranslucent(PdfDictionary& state, std::string_view key) {
  return state.GetNumber(key, 1) < 1;
}

// Whether what a graphics state sets makes objects mix with what lies beneath them.
bool MixesColors(PdfDictionary& state) {
  return IsNotNormal(PDF_ReadBlendMode(state).value_or(BlendMode::kNormal)) ||
         IsTranslucent(state, "/CA") || IsTranslucent(state, "/ca") ||
         state.GetDictionary("/SMask");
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
  const bool blends = AnyBlends(*resources, IsNotNormal);
  resources->SetCompanion(Make<BlendUse>(blends));
  return blends;
}

TransparencyUse PDF_FindTransparency(std::span<PdfDictionary* const> resources) {
  TransparencyUse use;
  WalkResources(resources, true, [&](PdfDictionary& dictionary) {
    for (PdfDictionary* state : PDF_ListResources(dictionary, "/ExtGState")) {
      use.changes_paper = use.changes_paper ||
                          ChangesOverPaper(PDF_ReadBlendMode(*state).value_or(BlendMode::kNormal));
      use.mixes = use.mixes || MixesColors(*state);
    }
    for (PdfDictionary* object : PDF_ListResources(dictionary, "/XObject")) {
      use.mixes = use.mixes || object->GetStream("/SMask");
    }
    return use.changes_paper && use.mixes;
  });
  return use;
}

}  // namespace veltrip
