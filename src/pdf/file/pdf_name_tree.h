// A view of one of the catalog's name trees: values keyed by strings, in byte order.
// Damaged nodes count as missing, and no node is entered twice.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class PdfNameTree {
 public:
  // Answers false to stop the walk.
  using Visitor = FunctionRef<bool(PdfString& key, PdfItem& value)>;

  explicit PdfNameTree(PdfDictionary& root) : root_(&root) {}
  // The tree of a category such as "/EmbeddedFiles", if the document has it.
  static std::optional<PdfNameTree> New(PdfDoc& doc, std::string_view category);

  PdfDictionary& GetRoot() const { return *root_; }
  // The key comes as PdfString::GetBytes gives it.
  PdfItem* Lookup(std::string_view key) const;
  // False when the visitor stopped the walk.
  bool ForEach(const Visitor& visit) const;

 private:
  Ref<PdfDictionary> root_;
};

}  // namespace veltrip
