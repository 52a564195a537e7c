/*
 * Keeps an ordered list of attributes, identified by name and prefix together. Parsing, merging
 * and setting pass through SetOwnedNS, which interns the names, merges a repeated unprefixed
 * "style" and moves a repeated attribute to the end. Find and FindNS return pointers into
 * entries_, so a result has to be used before the list is changed.
 */
#include "xml/xattr.h"

#include <algorithm>

#include "stream/ffs_buf.h"
#include "xml/style.h"
#include "xml/xml_name.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

constexpr std::string_view kStyleAttribute = "style";

OwnedText MergeStyles(std::string_view old_text, std::string_view new_text) {
  Ref<Style> style = Style::NewFromText(old_text);
  // Parsed into the same Style, so the new properties win: "color:red;top:1" with "color:blue"
  // becomes "top:1;color:blue".
  style->ParseText(new_text);
  return OwnedText(style->Format(Style::kOneLine));
}

}  // namespace

Ref<XAttr> XAttr::New() { return Make<XAttr>(); }

Ref<XAttr> XAttr::NewFromText(std::string_view text) {
  Ref<XAttr> list = New();
  list->Parse(text);
  return list;
}

Ref<XAttr> XAttr::Clone() const {
  Ref<XAttr> copy = New();
  copy->entries_ = entries_;
  copy->flag_ = flag_;
  return copy;
}

size_t XAttr::SizeOf() const {
  size_t size = sizeof(*this);
  for (const XAttrEntry& entry : entries_) {
    size += sizeof(entry) + ViewOrEmpty(entry.name).size() + entry.value.view().size() +
            ViewOrEmpty(entry.prefix).size();
  }
  return size;
}

void XAttr::Parse(std::string_view text) {
  Ref<FFs> stream = FFsBuf::New(text);
  while (!XML_SkipBlanks(*stream)) {
    const auto qname = XML_ReadAttrName(*stream);
    const char* name = qname ? XML_LocalOf(*qname) : nullptr;
    // Pairs set before a stop are kept: `a="1" b` still adds a.
    if (!name || XML_SkipBlanks(*stream)) return;
    const auto value = XML_ReadQuoted(*stream);
    if (!value) return;
    SetNS(name, *value, ViewOrEmpty(XML_PrefixOf(*qname)));
  }
}

void XAttr::SetNS(std::string_view name, std::string_view value, std::string_view prefix) {
  SetOwnedNS(name, OwnedText(value), prefix);
}

void XAttr::SetOwnedNS(std::string_view name, OwnedText value, std::string_view prefix) {
  XAttrEntry entry = {XmlName::Intern(name), std::move(value), XmlName::InternPrefix(prefix)};
  const XAttrEntry* old = FindNS(name, prefix);
  if (old && name == kStyleAttribute && prefix.empty()) {
    // The first style is stored as given; parsing happens once a second one arrives.
    entry.value = MergeStyles(old->value.view(), entry.value.view());
  }
  // `old` points into entries_, so it is read and erased before push_back can move the storage.
  Erase(old);
  entries_.push_back(std::move(entry));
}

const XAttrEntry* XAttr::Find(std::string_view name) const {
  const auto entry = std::ranges::find(entries_, name, &XAttrEntry::name);
  return entry == entries_.end() ? nullptr : &*entry;
}

const XAttrEntry* XAttr::FindNS(std::string_view name, std::string_view prefix) const {
  for (const XAttrEntry& entry : entries_) {
    // A null prefix compares as empty, so an empty argument finds the unprefixed entry and not
    // "x:name".
    if (entry.name == name && ViewOrEmpty(entry.prefix) == prefix) return &entry;
  }
  return nullptr;
}

void XAttr::Erase(const XAttrEntry* entry) {
  if (entry) entries_.erase(entries_.begin() + (entry - entries_.data()));
}

const XAttrEntry* XAttr::At(int index) const {
  return index >= 0 && index < std::ssize(entries_) ? &entries_[index] : nullptr;
}

std::optional<std::string> XAttr::Format(int index) const {
  const XAttrEntry* entry = At(index);
  if (!entry) return std::nullopt;
  std::string text;
  Xmlutil_AppendName(text, entry->prefix, entry->name);
  text += '=';
  Xmlutil_AppendQuoted(text, entry->value.view());
  return text;
}

void XAttr::Merge(const XAttr& other) {
  // SetOwnedNS erases from and appends to entries_, which must not happen to the list being
  // walked.
  if (&other == this) return;
  for (const XAttrEntry& entry : other.entries_) {
    SetOwnedNS(entry.name, entry.value, ViewOrEmpty(entry.prefix));
  }
}

// Set merges, so properties of an earlier style that `style` lacks remain.
void XAttr::SetStyle(const Style& style) { Set(kStyleAttribute, style.Format(Style::kOneLine)); }

}  // namespace veltrip
