#include "pdf/object/pdf_smart.h"

namespace veltrip {
namespace {

// Purging only saves memory, so it may stop short in a long chain of references.
constexpr int kMaxPurgeDepth = 64;

}  // namespace

Ref<PdfItem> PdfSmart::Adopt(PdfItem& object) {
  Ref<PdfItem> stored = object.MakeRef();
  // A direct object that two containers share stays with the first.
  if (!stored->parent_) stored->parent_ = this;
  stored->store_ = GetStore();
  if (stored->IsKept()) Keep();
  return stored;
}

void PdfSmart::Disown(PdfItem* element) {
  if (element && element->parent_ == this) element->parent_ = nullptr;
}

void PdfSmart::ForEachContainer(void (*visit)(PdfSmart&)) {
  visit(*this);
  ForEachElement([visit](PdfItem& element) {
    if (PdfSmart* container = element.AsSmart()) container->ForEachContainer(visit);
  });
}

void PdfSmart::DropCompanions() {
  ForEachContainer([](PdfSmart& container) { container.companion_ = nullptr; });
}

void PdfSmart::DropCompanionsAndWrappers() {
  DropCompanions();
  ForEachContainer([](PdfSmart& container) { container.wrapper_ = nullptr; });
}

void PdfSmart::PurgeAt(int depth) {
  if (IsKept() || Has(kPurging) || depth > kMaxPurgeDepth) return;
  Set(kPurging, true);
  companion_ = nullptr;
  ForEachElement([depth](PdfItem& element) { element.PurgeAt(depth + 1); });
  Set(kPurging, false);
  PdfItem::PurgeAt(depth);
}

}  // namespace veltrip
