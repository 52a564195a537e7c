// A node of an XML tree: an element, character data, a processing instruction, a comment, a
// declaration, or the container of a document's content. An empty prefix means "no prefix".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/object.h"
#include "veltrip/xml.h"
#include "xml/owned_text.h"
#include "xml/xattr.h"

namespace veltrip {

// Plug-ins read this as an XmlNamespaceRecord.
struct XmlNamespace {
  const char* prefix = nullptr;  // interned; null for the default namespace
  OwnedText uri;
};

// A node owns its children. Giving a node what its type cannot hold raises InvalidNodeData.
class XmlNode final : public Generic {
  GCO_CLASS(XmlNode, Generic);

 public:
  // `owner` is the object the node is made for, usually its document; it is not retained.
  static Ref<XmlNode> New(Generic* owner) { return NewContainer(owner); }
  static Ref<XmlNode> NewContainer(Generic* owner);
  static Ref<XmlNode> NewPI(Generic* owner, std::string_view target, std::string_view text);
  static Ref<XmlNode> NewElement(Generic* owner, std::string_view name, std::string_view prefix);
  static Ref<XmlNode> NewComment(Generic* owner, std::string_view text);
  static Ref<XmlNode> NewDeclaration(Generic* owner, std::string_view text);
  static Ref<XmlNode> NewText(Generic* owner, std::string_view text);

  XmlNode(Generic* owner, XmlNodeType type) : owner_(owner), type_(type) {}
  ~XmlNode() override;

  // A copy without parent, siblings or children.
  Ref<XmlNode> Clone() const;

  void SetName(std::string_view name, std::string_view prefix);
  void SetParent(XmlNode* parent) { parent_ = parent; }
  void SetText(std::string_view text) { text_ = OwnedText(text); }
  void SetCData(std::string_view text);
  void AddNamespace(std::string_view prefix, std::string_view uri);
  void SetAttribute(std::string_view name, std::string_view value, std::string_view prefix = {});
  void AddAttributes(const XAttr& attributes);

  void AppendChild(Ref<XmlNode> child) { InsertChild(last_child_, std::move(child)); }
  // Links `child` after `previous`, or first when that is null.
  void InsertChild(XmlNode* previous, Ref<XmlNode> child);
  // Unlinks a child and hands it to the caller; null for a node that is no child.
  Ref<XmlNode> RemoveChild(XmlNode& child);
  int ChildCount() const;
  size_t SizeOf() const;

  Generic* GetOwner() const { return owner_; }
  XmlNode* GetParent() const { return parent_; }
  XmlNode* GetFirstChild() const { return first_child_.get(); }
  XmlNode* GetNext() const { return next_.get(); }
  XmlNode* GetPrevious() const { return previous_; }
  XmlNodeType GetType() const { return type_; }
  const char* GetName() const { return name_; }
  const char* GetPrefix() const { return prefix_; }
  const char* GetText() const { return text_.c_str(); }
  const char* GetCData() const { return cdata_.c_str(); }
  const XAttr* GetAttributes() const { return attributes_.get(); }
  const XAttrEntry* GetAttribute(int index) const;
  const XmlNamespace* GetNamespace(int index) const;
  // Never the default namespace.
  const XmlNamespace* FindNamespace(std::string_view prefix) const;

  const XAttrEntry* FindAttribute(std::string_view name, std::string_view prefix = {}) const;
  // In these three a name, value or prefix that is not given matches any.
  bool HasAttribute(std::string_view name, std::optional<std::string_view> value,
                    std::string_view prefix) const;
  bool HasAttributeWord(std::string_view name, std::string_view word,
                        std::string_view prefix) const;
  bool HasAttributeDashPrefix(std::string_view name, std::string_view text,
                              std::string_view prefix) const;

  // The node after `node` in document order that is still below this one.
  XmlNode* NextInScope(const XmlNode& node, bool deep = true) const;

  // The first match after `start`. Without one the search begins at the first child, or when
  // `deep` at this node itself.
  XmlNode* FindChild(const XmlNode* start, std::string_view name, std::string_view prefix,
                     bool deep);
  XmlNode* FindPath(std::string_view path);
  XmlNode* FindChildNamed(const XmlNode* start, std::string_view name);
  XmlNode* FindDescendant(std::string_view name) { return FindNextDescendant(nullptr, name); }
  XmlNode* FindNextDescendant(const XmlNode* start, std::string_view name);
  XmlNode* FindNth(std::string_view name, int n);
  XmlNode* FindByAttribute(std::string_view name, std::string_view value);

  // The first node after `start` (from this node on, without one) that `matches`.
  template <typename Predicate>
  XmlNode* FindIf(const XmlNode* start, Predicate matches) {
    XmlNode* node = start ? NextInScope(*start) : this;
    while (node && !matches(*node)) node = NextInScope(*node);
    return node;
  }

 private:
  static constexpr SlotCounts kSlots{XML_NODE_CLASS_SLOTS, XML_NODE_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  static Ref<XmlNode> NewWithText(Generic* owner, XmlNodeType type, std::string_view text);
  bool HoldsContent() const { return type_ == XNT_ELEMENT || type_ == XNT_TEXT; }
  XAttr& WritableAttributes();
  template <typename Predicate>
  bool AnyAttribute(std::string_view name, std::string_view prefix, Predicate value_matches) const;

  Generic* owner_ = nullptr;
  XmlNodeType type_ = XNT_CONTAINER;
  const char* name_ = nullptr;    // interned
  const char* prefix_ = nullptr;  // interned
  OwnedText text_;
  OwnedText cdata_;
  std::vector<XmlNamespace> namespaces_;
  Ref<XAttr> attributes_;
  XmlNode* parent_ = nullptr;
  XmlNode* previous_ = nullptr;
  Ref<XmlNode> next_;
  Ref<XmlNode> first_child_;
  XmlNode* last_child_ = nullptr;
};

}  // namespace veltrip
