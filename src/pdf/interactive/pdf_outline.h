// The document outline, or bookmarks: walking it and adding to it. Nodes are its dictionaries.
// Items that have no children and lead nowhere are cut out as they are met.
#pragma once

#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "pdf/interactive/pdf_destination.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class PdfOutline final : public Generic {
  GCO_CLASS(PdfOutline, Generic);

 public:
  explicit PdfOutline(PdfDictionary& root) : root_(&root) {}
  ~PdfOutline() override;

  // The outline lives as long as the document. New answers null where Create adds an empty one.
  static PdfOutline* New(PdfDoc& doc);
  static PdfOutline* Create(PdfDoc& doc);

  static PdfDictionary* GetParent(PdfDictionary& node);
  static PdfDictionary* GetPrev(PdfDictionary& node);
  PdfDictionary* GetNext(PdfDictionary& node);
  // Null stands for the root, here and as a parent below.
  PdfDictionary* GetFirst(PdfDictionary* node);
  PdfDictionary* GetLast(PdfDictionary* node);
  static bool IsOpen(PdfDictionary& node);
  static PdfDestination GetDestination(PdfDictionary& node);

  // Adds the parent's last child. An `open` item shows its children once it has some.
  PdfDictionary* AddItem(std::string_view title, bool open, PdfDictionary* parent, int page,
                         PdfDestinationType type, std::span<const double> parameters);
  // An item that shows the page from the height `top` down.
  PdfDictionary* AddItemAtTop(std::string_view title, bool open, PdfDictionary* parent, int page,
                              double top);
  // The same, placed by the outline's very last item: level 1 makes its child, 0 its sibling, -1
  // its parent's sibling, and so on.
  PdfDictionary* AppendAtLevel(std::string_view title, bool open, int level, int page, double top);

 private:
  using Link = std::pair<const PdfDictionary*, std::string_view>;  // a node and one of its keys

  PdfDictionary* Follow(PdfDictionary& from, std::string_view key, int depth);

  PdfDictionary* root_ = nullptr;
  std::unordered_map<const PdfDictionary*, Link> links_;  // by which each node was reached
  int skipped_ = 0;
};

}  // namespace veltrip
