/*
 * Ties a stream, a builder and a node tree together as one document. Parsing lets an XmlBld fill a
 * container, which becomes the root, with the top-level nodes as its children. The searches hand
 * the work to the scope node, with the root standing in for a null scope, and the editing methods
 * relink nodes through their parents. A document may have no root: searches without a scope then
 * give null, and Write writes nothing.
 */
#include "xml/xml.h"

#include "stream/services.h"
#include "xml/style.h"
#include "xml/xml_builder.h"
#include "xml/xml_error.h"
#include "xml/xml_writer.h"

namespace veltrip {
namespace {

// Hands `link` the children of a container one by one, or any other node itself.
template <typename Link>
void ForEachLinkable(Ref<XmlNode> nodes, Link link) {
  // The children are taken out of the container, which is left empty; one that was empty leads to
  // no call of `link`.
  if (nodes->GetType() != XNT_CONTAINER) return link(std::move(nodes));
  while (XmlNode* child = nodes->GetFirstChild()) link(nodes->RemoveChild(*child));
}

void InsertBeside(const XmlNode& reference, XmlNode* previous, Ref<XmlNode> nodes) {
  XmlNode* parent = reference.GetParent();
  if (!parent) ERR_RaiseMsg(XmlError::CreateError, "Unable to insert outside of container");
  ForEachLinkable(std::move(nodes), [&](Ref<XmlNode> node) {
    XmlNode* inserted = node.get();
    // The exchange passes the old neighbour and makes the node just inserted the next one, which
    // keeps the order: A and B put after R give R, A, B.
    parent->InsertChild(std::exchange(previous, inserted), std::move(node));
  });
}

}  // namespace

Ref<Xml> Xml::New() { return Make<Xml>(); }

Ref<Xml> Xml::Parse(FFs& stream) { return ParseStream(&stream, /*raw=*/false); }

Ref<Xml> Xml::ParseFile(const std::string& file_name) {
  return ParseStream(FFS_Open(file_name).get(), /*raw=*/false);
}

Ref<Xml> Xml::ParseRaw(FFs& stream) { return ParseStream(&stream, /*raw=*/true); }

Ref<Xml> Xml::ParseFileRaw(const std::string& file_name) {
  return ParseStream(FFS_Open(file_name).get(), /*raw=*/true);
}

Ref<Xml> Xml::ParseStream(FFs* stream, bool raw) {
  if (!stream) return nullptr;
  Ref<Xml> document = New();
  // An element still open at the end makes TakeContent raise. Like a syntax error, that ends here,
  // and the half-built document is dropped.
  const auto error = rt_seh_filter([&] {
    Ref<XmlBld> builder = XmlBld::New(document.get());
    builder->Parse(*stream, raw);
    document->SetRoot(builder->TakeContent());
  });
  return error ? nullptr : document;
}

// A plug-in that finds this class by name also finds the classes that come with it.
void Xml::FactoryInit() {
  XmlNode::Class();
  XmlBld::Class();
  XAttr::Class();
  Style::Class();
}

void Xml::WriteNode(const XmlNode& node, FFs& stream) const { XML_WriteTree(node, stream); }

void Xml::Write(FFs& stream) const {
  if (root_) WriteNode(*root_, stream);
}

bool Xml::WriteFile(const std::string& file_name) const {
  Ref<FFs> file = FFS_Create(file_name);
  if (!file) return false;
  Write(*file);
  file->Close();
  return true;
}

size_t Xml::SizeOf() const {
  size_t size = sizeof(*this);
  // NextInScope stops at the root, whose own size is not counted.
  for (const XmlNode* node = FirstNode(); node; node = root_->NextInScope(*node)) {
    size += node->SizeOf();
  }
  return size;
}

XmlNode* Xml::GetDocumentElement() const {
  XmlNode* node = FirstNode();
  while (node && node->GetType() != XNT_ELEMENT) node = node->GetNext();
  return node;
}

XmlNode* Xml::FindElementNS(XmlNode* scope, const XmlNode* start, std::string_view name,
                            std::string_view prefix) const {
  if (!scope) scope = GetRoot();
  return scope ? scope->FindChild(start, name, prefix, /*deep=*/true) : nullptr;
}

XmlNode* Xml::FindElement(XmlNode* scope, const XmlNode* start, std::string_view name) const {
  // The empty prefix matches unprefixed nodes, not nodes of whatever prefix.
  return FindElementNS(scope, start, name, {});
}

XmlNode* Xml::FindPI(XmlNode* scope, const XmlNode* start) const {
  return FindIf(scope, start, [](const XmlNode& node) { return node.GetType() == XNT_PI; });
}

XmlNode* Xml::FindComment(XmlNode* scope, const XmlNode* start) const {
  return FindIf(scope, start, [](const XmlNode& node) {
    return node.GetType() == XNT_COMMENT && !node.GetName();
  });
}

XmlNode* Xml::FindByAttribute(XmlNode* scope, const XmlNode* start, std::string_view name,
                              std::string_view prefix,
                              std::optional<std::string_view> value) const {
  return FindIf(scope, start, [&](const XmlNode& node) {
    const XAttrEntry* entry = node.FindAttribute(name, prefix);
    // No value accepts whatever the attribute holds, while an empty one demands an empty
    // attribute.
    return entry && (!value || entry->value.view() == *value);
  });
}

XmlNode* Xml::FindNamespace(XmlNode* scope, const XmlNode* start, std::string_view prefix) const {
  return FindIf(scope, start, [&](const XmlNode& node) { return node.FindNamespace(prefix); });
}

void Xml::SetRoot(Ref<XmlNode> root) {
  if (!root || root->GetType() != XNT_CONTAINER) ERR_Raise(XmlError::CreateError);
  root_ = std::move(root);
}

void Xml::Remove(XmlNode& node) {
  if (&node == GetRoot()) {
    root_ = nullptr;
  } else if (XmlNode* parent = node.GetParent()) {
    // The returned reference is dropped, so unless the caller holds one, `node` may be gone after
    // this.
    parent->RemoveChild(node);
  }
}

void Xml::AppendNodes(XmlNode& target, Ref<XmlNode> nodes) {
  ForEachLinkable(std::move(nodes),
                  [&](Ref<XmlNode> node) { target.AppendChild(std::move(node)); });
}

void Xml::InsertAfter(XmlNode& reference, Ref<XmlNode> nodes) {
  InsertBeside(reference, &reference, std::move(nodes));
}

void Xml::InsertBefore(XmlNode& reference, Ref<XmlNode> nodes) {
  // When the reference is the first child, the previous node is null and InsertChild links at the
  // front.
  InsertBeside(reference, reference.GetPrevious(), std::move(nodes));
}

Ref<XmlNode> Xml::CloneDeep(const XmlNode& node) {
  Ref<XmlNode> copy = node.Clone();
  for (const XmlNode* child = node.GetFirstChild(); child; child = child->GetNext()) {
    // Clone leaves the children behind, so they are copied here, with one recursion per tree
    // level. The copy keeps the owner and has no parent.
    copy->AppendChild(CloneDeep(*child));
  }
  return copy;
}

}  // namespace veltrip
