/*
 * Implements the tree node: its content, its links and the searches over it. A parent owns its
 * first child and a node owns its next sibling, while parent_, previous_ and last_child_ are plain
 * pointers; InsertChild and RemoveChild keep both kinds in step. FindChild walks with NextInScope
 * and can be resumed from its last hit. Names are interned, so a node and its clone share them.
 */
#include "xml/xml_node.h"

#include <algorithm>

#include "xml/xml_error.h"
#include "xml/xml_name.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

bool ContainsWord(std::string_view words, std::string_view word) {
  for (size_t start = 0; start <= words.size();) {
    // The min turns npos into the end of the text, which also lets the loop stop. Looking for
    // "red" in "big red", 0 to 3 is "big", then 4 to 7 is "red".
    const size_t end = std::min(words.find(' ', start), words.size());
    if (words.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

Ref<XmlNode> XmlNode::NewContainer(Generic* owner) { return Make<XmlNode>(owner, XNT_CONTAINER); }

Ref<XmlNode> XmlNode::NewPI(Generic* owner, std::string_view target, std::string_view text) {
  Ref<XmlNode> node = NewWithText(owner, XNT_PI, text);
  node->SetName(target, {});
  return node;
}

Ref<XmlNode> XmlNode::NewElement(Generic* owner, std::string_view name, std::string_view prefix) {
  Ref<XmlNode> node = Make<XmlNode>(owner, XNT_ELEMENT);
  node->SetName(name, prefix);
  return node;
}

Ref<XmlNode> XmlNode::NewComment(Generic* owner, std::string_view text) {
  return NewWithText(owner, XNT_COMMENT, text);
}

Ref<XmlNode> XmlNode::NewDeclaration(Generic* owner, std::string_view text) {
  return NewWithText(owner, XNT_DECL, text);
}

Ref<XmlNode> XmlNode::NewText(Generic* owner, std::string_view text) {
  return NewWithText(owner, XNT_TEXT, text);
}

Ref<XmlNode> XmlNode::NewWithText(Generic* owner, XmlNodeType type, std::string_view text) {
  Ref<XmlNode> node = Make<XmlNode>(owner, type);
  node->SetText(text);
  return node;
}

// One by one, or a long row of siblings would release itself recursively.
XmlNode::~XmlNode() {
  while (first_child_) RemoveChild(*first_child_);
}

Ref<XmlNode> XmlNode::Clone() const {
  Ref<XmlNode> copy = Make<XmlNode>(owner_, type_);
  copy->name_ = name_;
  copy->prefix_ = prefix_;
  copy->text_ = text_;
  copy->cdata_ = cdata_;
  copy->namespaces_ = namespaces_;
  // A shared list would let a change to one node show in the other. Children are not copied;
  // Xml::CloneDeep adds them.
  if (attributes_) copy->attributes_ = attributes_->Clone();
  return copy;
}

void XmlNode::SetName(std::string_view name, std::string_view prefix) {
  name_ = XmlName::Intern(name);
  if (!prefix.empty()) prefix_ = XmlName::Intern(prefix);
}

void XmlNode::SetCData(std::string_view text) {
  // A node takes CDATA once; a second call raises instead of replacing the text.
  if (cdata_ || !HoldsContent()) ERR_Raise(XmlError::InvalidNodeData);
  cdata_ = OwnedText(text);
}

void XmlNode::AddNamespace(std::string_view prefix, std::string_view uri) {
  if (!HoldsContent()) ERR_Raise(XmlError::InvalidNodeData);
  namespaces_.push_back({XmlName::InternPrefix(prefix), OwnedText(uri)});
}

XAttr& XmlNode::WritableAttributes() {
  if (!HoldsContent() && type_ != XNT_PI) ERR_Raise(XmlError::InvalidNodeData);
  if (!attributes_) attributes_ = XAttr::New();
  return *attributes_;
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value, std::string_view prefix) {
  WritableAttributes().SetNS(name, value, prefix);
}

void XmlNode::AddAttributes(const XAttr& attributes) { WritableAttributes().Merge(attributes); }

void XmlNode::InsertChild(XmlNode* previous, Ref<XmlNode> child) {
  if (!HoldsContent() && type_ != XNT_CONTAINER) ERR_Raise(XmlError::InvalidNodeData);
  // The owning slot for the new child: that of `previous`, which must be a child of this node, or
  // the head of the list.
  Ref<XmlNode>& link = previous ? previous->next_ : first_child_;
  child->parent_ = this;
  child->previous_ = previous;
  // The successor moves to the child before `link` is overwritten, or it would be released.
  // Putting B between A and C: B.next_ takes C, C.previous_ becomes B, then A.next_ takes B.
  child->next_ = std::move(link);
  (child->next_ ? child->next_->previous_ : last_child_) = child.get();
  link = std::move(child);
}

Ref<XmlNode> XmlNode::RemoveChild(XmlNode& child) {
  Ref<XmlNode>& link = child.previous_ ? child.previous_->next_ : first_child_;
  // For a first child, first_child_ itself proves that it belongs here. With a previous sibling
  // the slot would match under another parent as well, so the parent is checked too.
  if (link.get() != &child || (child.previous_ && child.parent_ != this)) return nullptr;
  // Holds the child while its slot is refilled; the caller gets it with its parent and sibling
  // links cleared.
  Ref<XmlNode> removed = std::move(link);
  (child.next_ ? child.next_->previous_ : last_child_) = child.previous_;
  link = std::move(child.next_);
  child.parent_ = child.previous_ = nullptr;
  return removed;
}

int XmlNode::ChildCount() const {
  int count = 0;
  for (const XmlNode* child = GetFirstChild(); child; child = child->GetNext()) ++count;
  return count;
}

size_t XmlNode::SizeOf() const {
  size_t size = sizeof(*this) + text_.view().size() + cdata_.view().size();
  for (const XmlNamespace& entry : namespaces_) size += sizeof(entry) + entry.uri.view().size();
  return attributes_ ? size + attributes_->SizeOf() : size;
}

const XAttrEntry* XmlNode::GetAttribute(int index) const {
  return attributes_ ? attributes_->At(index) : nullptr;
}

const XmlNamespace* XmlNode::GetNamespace(int index) const {
  return index >= 0 && index < std::ssize(namespaces_) ? &namespaces_[index] : nullptr;
}

const XmlNamespace* XmlNode::FindNamespace(std::string_view prefix) const {
  for (const XmlNamespace& entry : namespaces_) {
    // An entry with a null prefix is passed over, even for an empty argument. Ancestors are not
    // searched.
    if (entry.prefix && entry.prefix == prefix) return &entry;
  }
  return nullptr;
}

const XAttrEntry* XmlNode::FindAttribute(std::string_view name, std::string_view prefix) const {
  return attributes_ ? attributes_->FindNS(name, prefix) : nullptr;
}

template <typename Predicate>
bool XmlNode::AnyAttribute(std::string_view name, std::string_view prefix,
                           Predicate value_matches) const {
  return attributes_ && std::ranges::any_of(attributes_->entries(), [&](const XAttrEntry& entry) {
           // An empty name or prefix is a wildcard here, unlike in FindAttribute, where an empty
           // prefix means none.
           return (name.empty() || entry.name == name) &&
                  (prefix.empty() || ViewOrEmpty(entry.prefix) == prefix) &&
                  value_matches(entry.value.view());
         });
}

bool XmlNode::HasAttribute(std::string_view name, std::optional<std::string_view> value,
                           std::string_view prefix) const {
  return AnyAttribute(name, prefix, [&](std::string_view own) { return !value || own == *value; });
}

bool XmlNode::HasAttributeWord(std::string_view name, std::string_view word,
                               std::string_view prefix) const {
  return AnyAttribute(name, prefix, [&](std::string_view own) { return ContainsWord(own, word); });
}

bool XmlNode::HasAttributeDashPrefix(std::string_view name, std::string_view text,
                                     std::string_view prefix) const {
  return AnyAttribute(name, prefix, [&](std::string_view own) {
    // "en" matches "en-US" but not "english", nor "en" alone, since a '-' must follow.
    return own.starts_with(text) && own.substr(text.size()).starts_with('-');
  });
}

XmlNode* XmlNode::NextInScope(const XmlNode& node, bool deep) const {
  if (deep && node.first_child_) return node.GetFirstChild();
  // Climbs until a level has a next sibling, and stops at this node so that the walk stays in its
  // subtree. In r(a(b, c), d), c has none, so its parent a leads on to d.
  for (const XmlNode* level = &node; level && level != this; level = level->parent_) {
    if (level->next_) return level->GetNext();
  }
  return nullptr;
}

XmlNode* XmlNode::FindChild(const XmlNode* start, std::string_view name, std::string_view prefix,
                            bool deep) {
  // Without a start, a deep search tests this node itself first. With one, it goes on behind it,
  // so the last result can be passed back in.
  XmlNode* node = deep ? this : GetFirstChild();
  if (start) node = NextInScope(*start, deep);
  while (node && !(node->name_ && node->name_ == name && ViewOrEmpty(node->prefix_) == prefix)) {
    node = NextInScope(*node, deep);
  }
  return node;
}

XmlNode* XmlNode::FindPath(std::string_view path) {
  XmlNode* node = this;
  // npos is above the limit and ends the loop: "a/b/c" takes a and b here and c in the return. The
  // first match of a step is final; later siblings of that name are not tried.
  for (size_t slash = path.find('/'); slash <= kXmlMaxNameLength; slash = path.find('/')) {
    node = node->FindChildNamed(nullptr, path.substr(0, slash));
    if (!node) return nullptr;
    path.remove_prefix(slash + 1);
  }
  return node->FindChildNamed(nullptr, path);
}

XmlNode* XmlNode::FindChildNamed(const XmlNode* start, std::string_view name) {
  return FindChild(start, name, {}, /*deep=*/false);
}

XmlNode* XmlNode::FindNextDescendant(const XmlNode* start, std::string_view name) {
  return FindChild(start, name, {}, /*deep=*/true);
}

XmlNode* XmlNode::FindNth(std::string_view name, int n) {
  XmlNode* node = FindPath(name);
  // For a plain name, n counts from 0: with 2, the search steps on twice from the first match and
  // gives the third.
  for (; node && n > 0; --n) node = FindChildNamed(node, name);
  return node;
}

XmlNode* XmlNode::FindByAttribute(std::string_view name, std::string_view value) {
  return FindIf(nullptr, [&](const XmlNode& node) {
    const XAttrEntry* entry = node.FindAttribute(name);
    return entry && entry->value.view() == value;
  });
}

}  // namespace veltrip
