// The page tree, flattened once into a list so that pages are found in constant time.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

struct PageEntry {
  Ref<PdfDictionary> page;
  PdfDictionary* parent = nullptr;  // the node that lists the page
  PdfArray* kids = nullptr;         // that node's /Kids
  int index_in_kids = 0;
};

class PdfPageTree {
 public:
  // Raises SyntaxError for a root without kids. A kid that cannot be read or is no page is stood in
  // for by a blank page, a node that loops or lies too deep is left out, and a count far above the
  // pages found becomes their number; each with a warning.
  explicit PdfPageTree(PdfDictionary& root);

  // The root's /Count, which may promise more pages than the tree has.
  int Count() const { return count_; }
  const PageEntry* Find(int index) const;
  // -1 for a dictionary that is no page of the tree.
  int IndexOf(const PdfItem* page) const;

  // Cuts the document short, or extends it with blank pages.
  void Resize(int count);

 private:
  using Visited = std::unordered_set<const PdfArray*>;

  void Walk(PdfDictionary& node, size_t end, int depth, Visited& visited);
  Ref<PdfDictionary> MakeStandIn(std::string_view problem) const;
  void AppendBlankPage();
  void List(PageEntry entry);

  PdfDictionary& root_;
  int count_ = 0;
  std::vector<PageEntry> entries_;
  std::unordered_map<const PdfItem*, int> indices_;
};

}  // namespace veltrip
