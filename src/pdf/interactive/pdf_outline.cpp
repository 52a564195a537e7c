/*
 * Walks the bookmark tree directly in the document's dictionaries and adds items to it. GetFirst
 * and GetNext go through Follow, which notes in links_ how each node was reached and unlinks empty
 * nodes, so even reading can change the document. AddItem hooks a new node in behind the parent's
 * last child and then corrects the counts above it; AddItemAtTop and AppendAtLevel only work out
 * its arguments.
 */
#include "pdf/interactive/pdf_outline.h"

#include <vector>

#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

// Deeper than this an outline is taken to loop.
constexpr int kMaxDepth = 256;

PdfDictionary* Linked(PdfDictionary& node, std::string_view key) {
  return UnlessDamaged([&] { return node.GetDictionary(key); });
}

// A closed node counts its hidden items downward, and hides them from the nodes above.
void CountNewItem(PdfDictionary* node) {
  for (int depth = 0; node && depth < kMaxDepth; ++depth, node = Linked(*node, "/Parent")) {
    // A missing /Count reads as -1, hence closed. An open parent goes from 2 to 3 and the walk
    // goes on upward; a closed one goes from -2 to -3 and ends it.
    const bool open = node->GetInt("/Count", -1) >= 0;
    // Adding in 64 bits and then saturating keeps a count at the limit of int from wrapping round.
    node->PutInt("/Count", SaturateCast<int>(node->GetInt64("/Count", 0) + (open ? 1 : -1)));
    if (!open) return;
  }
}

}  // namespace

PdfOutline::~PdfOutline() {
  if (skipped_ > 0) rt_Warningf("outline skipped %d nodes", skipped_);
}

PdfOutline* PdfOutline::New(PdfDoc& doc) {
  PdfDictionary* root = doc.GetCatalog() ? Linked(*doc.GetCatalog(), "/Outlines") : nullptr;
  return root ? root->GetOrMakeWrapper<PdfOutline>(*root) : nullptr;
}

PdfOutline* PdfOutline::Create(PdfDoc& doc) {
  if (doc.GetCatalog() && !New(doc)) {
    // The count of 0 marks the root as open, so new items are counted upward in it.
    doc.GetCatalog()->PutRef("/Outlines", *PDF_ParseString(&doc, nullptr, "<</Count 0>>"));
  }
  return New(doc);
}

PdfDictionary* PdfOutline::GetParent(PdfDictionary& node) { return Linked(node, "/Parent"); }
PdfDictionary* PdfOutline::GetPrev(PdfDictionary& node) { return Linked(node, "/Prev"); }
PdfDictionary* PdfOutline::GetLast(PdfDictionary* node) {
  return Linked(node ? *node : *root_, "/Last");
}
PdfDictionary* PdfOutline::GetNext(PdfDictionary& node) { return Follow(node, "/Next", 0); }
PdfDictionary* PdfOutline::GetFirst(PdfDictionary* node) {
  return Follow(node ? *node : *root_, "/First", 0);
}

// Every node is reached by one link only, the first to be followed, so no walk can go in a circle.
PdfDictionary* PdfOutline::Follow(PdfDictionary& from, std::string_view key, int depth) {
  while (PdfDictionary* node = depth < kMaxDepth ? Linked(from, key) : nullptr) {
    const Link link = {&from, key};
    // try_emplace keeps the first link noted for a node. Coming by the same link again is fine, so
    // walks can be repeated; coming by another one, or back to the root, ends the chain.
    if (node == root_ || node->GetObjNum() == 0 ||
        links_.try_emplace(node, link).first->second != link)
      break;
    node->Keep();
    // A node without a target of its own stays if at least one child survives the same test, so
    // the subtree is searched, and trimmed, first.
    if (node->GetRaw("/Dest") || node->GetRaw("/A") || Follow(*node, "/First", depth + 1))
      return node;
    // Bypasses the empty node: if A leads to B and B to C, A now leads to C, which the next round
    // examines.
    from.Put(key, Linked(*node, "/Next"));
    node->Put("/Next", nullptr);
    // An empty link equals no real one, so a node cut out here also ends any chain that reaches it
    // later.
    links_[node] = {};
    ++skipped_;
  }
  return nullptr;
}

bool PdfOutline::IsOpen(PdfDictionary& node) {
  // A new open item has a count of 0 and is reported as open only once a child has raised it to 1.
  return UnlessDamaged([&] { return node.GetInt("/Count", 0); }) > 0;
}

PdfDestination PdfOutline::GetDestination(PdfDictionary& node) {
  PdfItem* destination =
      UnlessDamaged([&] { return node.Get(node.Find("/Dest") ? "/Dest" : "/A/D"); });
  return PdfDestination::Resolve(*node.GetDoc(), destination);
}

PdfDictionary* PdfOutline::AddItem(std::string_view title, bool open, PdfDictionary* parent,
                                   int page, PdfDestinationType type,
                                   std::span<const double> parameters) {
  if (!parent) parent = root_;
  const Ref<PdfDictionary> item = PdfDictionary::New(root_->GetStore());
  if (type != PdfDestinationType::kNone) {
    const PdfPage* target = root_->GetDoc()->GetPage(page);
    // Raised before the item is linked in, so a bad page number leaves the outline as it was.
    if (!target) ERR_Raise(PdfException::RangeCheck);
    item->Put("/Dest", PdfDestination::MakeArray(*target->GetDictionary(), type, parameters));
  }
  item->PutString("/Title", title);
  item->PutRef("/Parent", *parent);
  if (open) item->PutInt("/Count", 0);
  // Has to be read before /Last is overwritten below, or the new item would become its own
  // neighbour.
  if (PdfDictionary* last = GetLast(parent)) {
    item->PutRef("/Prev", *last);
    last->PutRef("/Next", *item);
  } else {
    parent->PutRef("/First", *item);
  }
  parent->PutRef("/Last", *item);
  CountNewItem(parent);
  return item.get();
}

PdfDictionary* PdfOutline::AddItemAtTop(std::string_view title, bool open, PdfDictionary* parent,
                                        int page, double top) {
  // The zoom is left out, so the array holds null for both left and zoom.
  return AddItem(title, open, parent, page, PdfDestinationType::kXYZ,
                 std::array{PdfDestination::kNotGiven, top});
}

PdfDictionary* PdfOutline::AppendAtLevel(std::string_view title, bool open, int level, int page,
                                         double top) {
  std::vector<PdfDictionary*> last_items;  // one for each level
  // Collects the last top-level item, its last child and so on down; the size limit also stops a
  // chain that loops.
  for (PdfDictionary* item = GetLast(nullptr); item && last_items.size() < kMaxDepth;
       item = GetLast(item)) {
    last_items.push_back(item);
  }
  // With three items collected, level 1 gives index 2, the very last item as parent; 0 gives 1,
  // and -1 gives 0. Level -2 gives -1, which means the root. Using 64 bits keeps an extreme level
  // from overflowing.
  const int64_t index = std::ssize(last_items) - 1 - (int64_t{1} - level);
  return AddItemAtTop(title, open, level <= 1 && index >= 0 ? last_items[index] : nullptr, page,
                      top);
}

}  // namespace veltrip
