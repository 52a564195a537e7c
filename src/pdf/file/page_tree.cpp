#include "pdf/file/page_tree.h"

#include <algorithm>

#include "pdf/file/pdf_page.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr int kMaxTreeDepth = 1023;
// A host visits every page that is promised, so a promise of many more than there are is not kept.
constexpr int kMaxMissingPages = 10000;

enum class KidKind { kPage, kNode, kNeither };

KidKind KindOf(PdfDictionary& kid) {
  const std::string_view type = kid.GetName("/Type");
  if (EqualsIgnoreCase(type, "/Page")) return KidKind::kPage;
  if (!type.empty() && type != "/Pages") return KidKind::kNeither;
  return kid.GetArray("/Kids") ? KidKind::kNode : KidKind::kPage;
}

}  // namespace

PdfPageTree::PdfPageTree(PdfDictionary& root) : root_(root), count_(root.GetInt("/Count", 0)) {
  if (count_ < 0) ERR_Raise(PdfException::RangeCheck);
  Visited visited;
  Walk(root, count_, 0, visited);
  if (count_ - std::ssize(entries_) > kMaxMissingPages) {
    rt_Warningf("the page tree promises %d pages and holds %d", count_,
                static_cast<int>(entries_.size()));
    count_ = static_cast<int>(entries_.size());
  }
}

// Lists the pages below `node` until there are `end` in all. A kid that cannot be read, or is
// neither a page nor a node, stands in for a blank page; a node met before (a loop) or too deep is
// left out. The other pages stay.
void PdfPageTree::Walk(PdfDictionary& node, size_t end, int depth, Visited& visited) {
  PdfArray* kids = node.GetArray("/Kids");
  if (!kids) ERR_Raise(PdfException::SyntaxError);
  visited.insert(kids);
  node.Keep();
  kids->Keep();
  for (int i = 0; i < kids->Count() && entries_.size() < end; ++i) {
    Ref<PdfDictionary> kid;
    KidKind kind = KidKind::kNeither;
    const std::optional<ErrorRecord> damage = DamageIn([&] {
      kid = kids->GetDictionary(i);
      if (kid) kind = KindOf(*kid);
    });
    if (damage || kind == KidKind::kNeither) {
      kid = MakeStandIn(kid || damage ? "damaged" : "missing");
      kind = KidKind::kPage;
    }
    if (kind == KidKind::kPage) {
      List({std::move(kid), &node, kids, i});
    } else if (depth == kMaxTreeDepth || visited.contains(kid->GetArray("/Kids"))) {
      rt_Warningf(
          "a page tree node that lies too deep, or lists itself or a node above it, is "
          "left out");
    } else {
      const size_t promised = std::max(kid->GetInt("/Count", 0), 0);
      Walk(*kid, std::min(entries_.size() + promised, end), depth + 1, visited);
    }
  }
}

Ref<PdfDictionary> PdfPageTree::MakeStandIn(std::string_view problem) const {
  rt_Warningf("%s page %d", problem, static_cast<int>(entries_.size()));
  return PDF_ParseString(root_.GetStore(), nullptr, "<</Type /Page /CropBox [0 0 72 72]>>")
      ->AsDictionary();
}

void PdfPageTree::List(PageEntry entry) {
  entry.page->Keep();
  indices_.try_emplace(entry.page.get(), static_cast<int>(entries_.size()));
  entries_.push_back(std::move(entry));
}

const PageEntry* PdfPageTree::Find(int index) const {
  return index >= 0 && index < count_ && index < std::ssize(entries_) ? &entries_[index] : nullptr;
}

int PdfPageTree::IndexOf(const PdfItem* page) const {
  const auto found = indices_.find(page);
  return found != indices_.end() && found->second < count_ ? found->second : -1;
}

void PdfPageTree::Resize(int count) {
  while (std::ssize(entries_) < count) AppendBlankPage();
  count_ = count;
  root_.PutInt("/Count", count);
}

void PdfPageTree::AppendBlankPage() {
  PdfDictionary* page = PdfPage::NewBlank(*root_.GetDoc())->GetDictionary();
  if (root_.GetObjNum() != 0) page->PutRef("/Parent", root_);
  PdfArray* kids = root_.GetArray("/Kids");
  kids->Append(page);
  List({page, &root_, kids, kids->Count() - 1});
}

}  // namespace veltrip
