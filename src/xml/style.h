// An ordered property list read from CSS-like text ("name:value;name:value"), as "style"
// attributes and the rich text of XFA forms hold it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/object.h"
#include "veltrip/xml.h"
#include "xml/owned_text.h"

namespace veltrip {

class FFs;

// Plug-ins read this as an XmlStyleRecord.
struct StyleEntry {
  const char* name = nullptr;  // interned
  OwnedText value;
};

class Style final : public Generic {
  GCO_CLASS(Style, Generic);

 public:
  // The indent with which Format puts all entries on one line.
  static constexpr int kOneLine = -1;

  static Ref<Style> New();
  static Ref<Style> NewFromStream(FFs& stream);
  static Ref<Style> NewFromText(std::string_view text);

  // Both add the properties they can read, and stop silently at the end or at a '}'.
  void Parse(FFs& stream);
  void ParseText(std::string_view text);

  std::string Format(int indent) const;

  void SetFlag(int flag) { flag_ = flag; }
  int GetFlag() const { return flag_; }

  // A property that is set again moves to the end.
  void Set(std::string_view name, std::string_view value);
  const char* Get(std::string_view name) const;
  void Remove(std::string_view name);
  void Clear() { entries_.clear(); }

  // Valid until the list changes; null for no such entry.
  const StyleEntry* At(int index) const;
  std::optional<std::string> EntryText(int index) const;
  void Merge(const Style& other);

 private:
  static constexpr SlotCounts kSlots{XML_STYLE_CLASS_SLOTS, XML_STYLE_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  bool ParseProperty(FFs& stream);

  std::vector<StyleEntry> entries_;
  int flag_ = 0;
};

}  // namespace veltrip
