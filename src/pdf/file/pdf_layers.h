// A document's optional-content configuration: which layers it has, in the order it lists them,
// and which of them start visible.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/file/pdf_layer.h"

namespace veltrip {

class PdfLayers {
 public:
  struct Entry {
    std::optional<std::string_view> text;  // in the form of PdfLayer::GetName
    PdfLayer* layer = nullptr;             // null for a label
  };

  explicit PdfLayers(PdfDoc& doc) : doc_(doc) {}

  // The layer that a property list or an /OC entry stands for, or null.
  PdfLayer* FindLayer(PdfDictionary& properties);
  // The layers and labels of the list.
  int GetCount();
  // An empty entry outside the list.
  Entry GetEntry(int index);

  // Adds a group to the document, under the label added last if there is one.
  PdfLayer* NewLayer(std::string_view name, bool on);
  void AddLabel(std::string_view text);

 private:
  void Load();
  void CollectIllustrationLayers();
  void ListEntries(PdfArray& order);
  void List(PdfItem* entry);
  void ApplyConfiguration(PdfDictionary& configuration, std::span<PdfLayer* const> groups);
  PdfDictionary& EnsureProperties();

  PdfDoc& doc_;
  bool loaded_ = false;
  std::vector<Ref<PdfItem>> entries_;  // layer dictionaries and label strings; null if unreadable
};

}  // namespace veltrip
