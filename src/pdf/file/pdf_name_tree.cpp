#include "pdf/file/pdf_name_tree.h"

#include <unordered_set>
#include <vector>

#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

PdfArray* ListOf(PdfDictionary& node, std::string_view key) {
  return UnlessDamaged([&] { return node.GetArray(key); });
}

PdfDictionary* KidAt(PdfArray& kids, int index) {
  return UnlessDamaged([&] { return kids.GetDictionary(index); });
}

// Only a string that can be deciphered is a key.
PdfString* KeyAt(PdfArray& array, int index) {
  return UnlessDamaged([&] {
    PdfString* key = array.Get(index)->AsString();
    if (key) key->GetBytes();
    return key;
  });
}

PdfItem* ValueAt(PdfArray& names, int index) {
  return UnlessDamaged([&] { return names.Get(index); });
}

PdfDictionary* ChooseKid(PdfArray& kids, std::string_view key) {
  for (int i = 0; i < kids.Count(); ++i) {
    PdfDictionary* kid = KidAt(kids, i);
    PdfArray* limits = kid ? ListOf(*kid, "/Limits") : nullptr;
    PdfString* low = limits ? KeyAt(*limits, 0) : nullptr;
    PdfString* high = limits ? KeyAt(*limits, 1) : nullptr;
    if (low && high && key <= high->GetBytes()) return key >= low->GetBytes() ? kid : nullptr;
  }
  return nullptr;
}

PdfItem* SearchLeaf(PdfDictionary& leaf, std::string_view key) {
  PdfArray* names = ListOf(leaf, "/Names");
  for (int i = 0; names && i + 1 < names->Count(); i += 2) {
    PdfString* name = KeyAt(*names, i);
    if (name && name->GetBytes() >= key)
      return name->GetBytes() == key ? ValueAt(*names, i + 1) : nullptr;
  }
  return nullptr;
}

bool VisitPairs(PdfArray& names, const PdfNameTree::Visitor& visit) {
  for (int i = 0; i + 1 < names.Count(); i += 2) {
    PdfString* key = KeyAt(names, i);
    PdfItem* value = key ? ValueAt(names, i + 1) : nullptr;
    if (value && !visit(*key, *value)) return false;
  }
  return true;
}

}  // namespace

std::optional<PdfNameTree> PdfNameTree::New(PdfDoc& doc, std::string_view category) {
  PdfDictionary* root = UnlessDamaged([&] {
    PdfDictionary* names = doc.GetCatalog() ? doc.GetCatalog()->GetDictionary("/Names") : nullptr;
    return names ? names->GetDictionary(category) : nullptr;
  });
  return root ? std::optional(PdfNameTree(*root)) : std::nullopt;
}

PdfItem* PdfNameTree::Lookup(std::string_view key) const {
  std::unordered_set<PdfDictionary*> visited;
  for (PdfDictionary* node = root_.get(); node && visited.insert(node).second;) {
    PdfArray* kids = ListOf(*node, "/Kids");
    if (!kids) return SearchLeaf(*node, key);
    node = ChooseKid(*kids, key);
  }
  return nullptr;
}

bool PdfNameTree::ForEach(const Visitor& visit) const {
  std::unordered_set<PdfArray*> visited;
  std::vector<PdfDictionary*> waiting = {root_.get()};  // the next node last
  while (!waiting.empty()) {
    PdfDictionary& node = *waiting.back();
    waiting.pop_back();
    PdfArray* kids = ListOf(node, "/Kids");
    PdfArray* list = kids ? kids : ListOf(node, "/Names");
    if (!list || !visited.insert(list).second) continue;
    if (!kids && !VisitPairs(*list, visit)) return false;
    for (int i = kids ? kids->Count() : 0; i-- > 0;) {
      if (PdfDictionary* kid = KidAt(*kids, i)) waiting.push_back(kid);
    }
  }
  return true;
}

}  // namespace veltrip
