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

bool AnyBlends(PdfDictionary& outermost) {
  std::unordered_set<const PdfDictionary*> seen = {&outermost};
  for (std::vector<PdfDictionary*> pending = {&outermost}; !pending.empty();) {
    PdfDictionary& resources = *pending.back();
    pending.pop_back();
    for (PdfDictionary* state : PDF_ListResources(resources, "/ExtGState")) {
      if (PDF_ReadBlendMode(*state).value_or(BlendMode::kNormal) != BlendMode::kNormal) return true;
    }
    for (PdfDictionary* object : PDF_ListResources(resources, "/XObject")) {
      PdfDictionary* inner = object->GetDictionary("/Resources");
      if (inner && seen.insert(inner).second) pending.push_back(inner);
    }
  }
  return false;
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
  const bool blends = AnyBlends(*resources);
  resources->SetCompanion(Make<BlendUse>(blends));
  return blends;
}

}  // namespace veltrip
