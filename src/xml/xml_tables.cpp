// The method tables through which plug-ins reach the XML classes, and the adapters that give some
// operations their C shape. A text that a slot returns as `char*` comes from rt_alloc.

#include <tuple>

#include "runtime/method_tables.h"
#include "stream/ffs.h"
#include "xml/style.h"
#include "xml/xml.h"
#include "xml/xml_builder.h"
#include "xml/xml_name.h"

namespace veltrip {
namespace {

using std::string_view;

char* GiveText(const std::optional<std::string>& text) {
  return text ? OwnedText(*text).Release() : nullptr;
}

std::optional<string_view> IfGiven(const char* text) {
  return text ? std::optional<string_view>(text) : std::nullopt;
}

// Cuts the text to the caller's buffer.
void CopyOut(const char* text, char* buffer, int32_t size) {
  if (buffer && size > 0) buffer[ViewOrEmpty(text).copy(buffer, size - 1)] = '\0';
}

struct StyleSlots {
  static Ref<Style> NewFromText(const char* text, int32_t length) {
    return Style::NewFromText({text, static_cast<size_t>(length)});
  }
  static void ParseText(Style& style, const char* text, int32_t length) {
    style.ParseText({text, static_cast<size_t>(length)});
  }
  static char* Format(Style& style, int32_t indent) { return GiveText(style.Format(indent)); }
  static char* EntryText(Style& style, int32_t index) { return GiveText(style.EntryText(index)); }
};

struct XAttrSlots {
  static void SetOwned(XAttr& list, string_view name, char* value) {
    list.SetOwned(name, OwnedText::Adopt(value));
  }
  static void SetOwnedNS(XAttr& list, string_view name, char* value, string_view prefix) {
    list.SetOwnedNS(name, OwnedText::Adopt(value), prefix);
  }
  static char* Format(XAttr& list, int32_t index) { return GiveText(list.Format(index)); }
};

// Linking a node in takes over the caller's reference, and unlinking it gives that back.
struct NodeSlots {
  static void AppendChild(XmlNode& node, Transferred<XmlNode> child) {
    node.AppendChild(child.object);
  }
  static void RemoveChild(XmlNode& node, XmlNode& child) {
    std::ignore = node.RemoveChild(child).Leak();
  }
  static bool HasAttribute(XmlNode& node, string_view name, const char* value, string_view prefix) {
    return node.HasAttribute(name, IfGiven(value), prefix);
  }
};

struct XmlSlots {
  using Test = int32_t (*)(ObjectHeader* node, void* context);

  template <XmlNode* (XmlNode::*kLink)() const>
  static XmlNode* Follow(Xml&, XmlNode& node) {
    return (node.*kLink)();
  }
  template <void (*kLink)(XmlNode&, Ref<XmlNode>)>
  static void Link(Xml&, XmlNode& place, Transferred<XmlNode> nodes) {
    kLink(place, nodes.object);
  }

  static XmlNode* FindComment(Xml& xml, XmlNode* scope, XmlNode* start, char* buffer,
                              int32_t size) {
    XmlNode* node = xml.FindComment(scope, start);
    if (node) CopyOut(node->GetText(), buffer, size);
    return node;
  }
  static XmlNode* FindByAttribute(Xml& xml, XmlNode* scope, XmlNode* start, string_view name,
                                  string_view prefix, const char* value) {
    return xml.FindByAttribute(scope, start, name, prefix, IfGiven(value));
  }
  static XmlNode* FindNamespace(Xml& xml, XmlNode* scope, XmlNode* start, string_view prefix,
                                char* buffer, int32_t size) {
    XmlNode* node = xml.FindNamespace(scope, start, prefix);
    if (node) CopyOut(node->FindNamespace(prefix)->uri.c_str(), buffer, size);
    return node;
  }
  // A test answers 0 for a match.
  static XmlNode* FindIf(Xml& xml, XmlNode* scope, XmlNode* start, Test test, void* context) {
    return xml.FindIf(scope, start,
                      [&](const XmlNode& node) { return test(ToHeader(&node), context) == 0; });
  }
  static void SetRoot(Xml& xml, Transferred<XmlNode> root) { xml.SetRoot(root.object); }
  static Ref<XmlNode> CloneDeep(Xml&, XmlNode& node) { return Xml::CloneDeep(node); }
};

}  // namespace

void Style::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New, &NewFromStream, &StyleSlots::NewFromText>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&Style::Parse, &StyleSlots::ParseText, &StyleSlots::Format, &Style::SetFlag,
                       &Style::GetFlag, &Style::Set, &Style::Get, &Style::Remove, &Style::Clear,
                       &Style::At, &StyleSlots::EntryText, &Style::Merge>(GCO_INSTANCE_SLOTS);
}

void XAttr::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New, &NewFromText>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<&XAttr::SizeOf, &XAttr::SetFlag, &XAttr::GetFlag, &XAttr::Parse, &XAttr::Set,
                       &XAttr::SetNS, &XAttrSlots::SetOwned, &XAttrSlots::SetOwnedNS, &XAttr::Find,
                       &XAttr::FindNS, &XAttr::Remove, &XAttr::RemoveNS, &XAttr::Clear, &XAttr::At,
                       &XAttrSlots::Format, &XAttr::Merge, &XAttr::SetStyle>(GCO_INSTANCE_SLOTS);
}

void XmlNode::FillTables(MethodTables& tables) {
  tables
      .ClassSlots<&New, &NewContainer, &NewPI, &NewElement, &NewComment, &NewDeclaration, &NewText>(
          GCO_CLASS_SLOTS);
  tables.InstanceSlots<
      &XmlNode::SetName, &XmlNode::SetParent, &XmlNode::SetText, &XmlNode::SetCData,
      &XmlNode::AddNamespace, &XmlNode::SetAttribute, &XmlNode::AddAttributes,
      &NodeSlots::AppendChild, &NodeSlots::RemoveChild, &XmlNode::ChildCount, &XmlNode::SizeOf,
      &XmlNode::GetOwner, &XmlNode::GetParent, &XmlNode::GetFirstChild, &XmlNode::GetNext,
      &XmlNode::GetType, &XmlNode::GetName, &XmlNode::GetPrefix, &XmlNode::GetAttribute,
      &XmlNode::GetNamespace, &XmlNode::GetText, &XmlNode::GetCData, &XmlNode::FindAttribute,
      &NodeSlots::HasAttribute, &XmlNode::HasAttributeWord, &XmlNode::HasAttributeDashPrefix,
      &XmlNode::FindChild, &XmlNode::FindPath, &XmlNode::FindChildNamed, &XmlNode::FindDescendant,
      &XmlNode::FindNextDescendant, &XmlNode::FindNth, &XmlNode::FindByAttribute>(
      GCO_INSTANCE_SLOTS);
}

void XmlBld::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<
      &XmlBld::AddPI, &XmlBld::BeginElement, &XmlBld::EndElement, &XmlBld::AddNamespace,
      &XmlBld::SetAttribute, &XmlBld::AddAttributes, &XmlBld::AddText, &XmlBld::SetCData,
      &XmlBld::AddComment, &XmlBld::AddDeclaration, &XmlBld::Parse, &XmlBld::ParseFile,
      &XmlBld::TakeSingle, &XmlBld::TakeContent, &XmlBld::Depth, &XmlBld::Reset, &XmlBld::Current>(
      GCO_INSTANCE_SLOTS);
}

void Xml::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New, &Parse, &ParseFile, &ParseRaw, &ParseFileRaw>(GCO_CLASS_SLOTS);
  tables.InstanceSlots<
      &Xml::WriteNode, &Xml::Write, &Xml::WriteFile, &Xml::SizeOf, &Xml::FirstNode, &Xml::GetRoot,
      &Xml::GetDocumentElement, &XmlSlots::Follow<&XmlNode::GetParent>,
      &XmlSlots::Follow<&XmlNode::GetFirstChild>, &XmlSlots::Follow<&XmlNode::GetNext>,
      &XmlSlots::Follow<&XmlNode::GetPrevious>, &Xml::FindElementNS, &Xml::FindElement,
      &Xml::FindPI, &XmlSlots::FindComment, &XmlSlots::FindByAttribute, &XmlSlots::FindNamespace,
      &XmlSlots::FindIf, &XmlSlots::SetRoot, &Xml::Remove, &XmlSlots::Link<&AppendNodes>,
      &XmlSlots::Link<&InsertAfter>, &XmlSlots::Link<&InsertBefore>, &XmlSlots::CloneDeep>(
      GCO_INSTANCE_SLOTS);
}

}  // namespace veltrip
