// The ordered attribute list of an XML node. An empty prefix argument means "no prefix".
// Setting "style" a second time merges the two styles instead of replacing the first.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/object.h"
#include "veltrip/xml.h"
#include "xml/owned_text.h"

namespace veltrip {

class Style;

// Plug-ins read this as an XmlAttributeRecord.
struct XAttrEntry {
  const char* name = nullptr;  // interned
  OwnedText value;
  const char* prefix = nullptr;  // interned, or null
};

// Entry pointers stay valid until the list changes.
class XAttr final : public Generic {
  GCO_CLASS(XAttr, Generic);

 public:
  static Ref<XAttr> New();
  static Ref<XAttr> NewFromText(std::string_view text);

  Ref<XAttr> Clone() const;
  size_t SizeOf() const;

  void SetFlag(int flag) { flag_ = flag; }
  int GetFlag() const { return flag_; }

  // Adds the pairs of `name="value" name2='value2'`, as far as they can be read.
  void Parse(std::string_view text);

  // An attribute that is set again moves to the end.
  void Set(std::string_view name, std::string_view value) { SetNS(name, value, {}); }
  void SetNS(std::string_view name, std::string_view value, std::string_view prefix);
  void SetOwned(std::string_view name, OwnedText value) { SetOwnedNS(name, std::move(value), {}); }
  void SetOwnedNS(std::string_view name, OwnedText value, std::string_view prefix);

  // Find and Remove take the first entry of that name, whatever its prefix.
  const XAttrEntry* Find(std::string_view name) const;
  const XAttrEntry* FindNS(std::string_view name, std::string_view prefix) const;
  void Remove(std::string_view name) { Erase(Find(name)); }
  void RemoveNS(std::string_view name, std::string_view prefix) { Erase(FindNS(name, prefix)); }
  void Clear() { entries_.clear(); }

  const XAttrEntry* At(int index) const;
  std::span<const XAttrEntry> entries() const { return entries_; }

  // One attribute as XML text.
  std::optional<std::string> Format(int index) const;

  void Merge(const XAttr& other);
  void SetStyle(const Style& style);

 private:
  static constexpr SlotCounts kSlots{XATTR_CLASS_SLOTS, XATTR_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  void Erase(const XAttrEntry* entry);

  std::vector<XAttrEntry> entries_;
  int flag_ = 1;
};

}  // namespace veltrip
