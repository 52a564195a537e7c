// An XML document: parses a stream into a tree, searches and edits the tree, and writes it back
// as indented text. A document never makes the parser open another file.
#pragma once

#include <optional>
#include <string_view>

#include "xml/xml_node.h"

namespace veltrip {

class FFs;

class Xml final : public Generic {
  GCO_CLASS(Xml, Generic);

 public:
  static Ref<Xml> New();

  // The whole tree, or null when the text is malformed or the file cannot be opened. The raw
  // forms keep the blanks of character data.
  static Ref<Xml> Parse(FFs& stream);
  static Ref<Xml> ParseFile(const std::string& file_name);
  static Ref<Xml> ParseRaw(FFs& stream);
  static Ref<Xml> ParseFileRaw(const std::string& file_name);

  static void FactoryInit();

  void WriteNode(const XmlNode& node, FFs& stream) const;
  void Write(FFs& stream) const;
  // False when the file cannot be created.
  bool WriteFile(const std::string& file_name) const;
  size_t SizeOf() const;

  XmlNode* FirstNode() const { return root_ ? root_->GetFirstChild() : nullptr; }
  XmlNode* GetRoot() const { return root_.get(); }
  XmlNode* GetDocumentElement() const;

  // Searches in document order below `scope` (null: the root), after `start` (null: from the
  // scope itself).
  XmlNode* FindElementNS(XmlNode* scope, const XmlNode* start, std::string_view name,
                         std::string_view prefix) const;
  XmlNode* FindElement(XmlNode* scope, const XmlNode* start, std::string_view name) const;
  XmlNode* FindPI(XmlNode* scope, const XmlNode* start) const;
  XmlNode* FindComment(XmlNode* scope, const XmlNode* start) const;
  XmlNode* FindByAttribute(XmlNode* scope, const XmlNode* start, std::string_view name,
                           std::string_view prefix, std::optional<std::string_view> value) const;
  // The first node that declares `prefix`.
  XmlNode* FindNamespace(XmlNode* scope, const XmlNode* start, std::string_view prefix) const;

  template <typename Predicate>
  XmlNode* FindIf(XmlNode* scope, const XmlNode* start, Predicate matches) const {
    if (!scope) scope = GetRoot();
    return scope ? scope->FindIf(start, matches) : nullptr;
  }

  // Raises CreateError unless `root` is a container.
  void SetRoot(Ref<XmlNode> root);
  void Remove(XmlNode& node);

  // A container given to these three stands for its children. Inserting beside a node that has
  // no parent raises CreateError.
  static void AppendNodes(XmlNode& target, Ref<XmlNode> nodes);
  static void InsertAfter(XmlNode& reference, Ref<XmlNode> nodes);
  static void InsertBefore(XmlNode& reference, Ref<XmlNode> nodes);

  static Ref<XmlNode> CloneDeep(const XmlNode& node);

 private:
  static constexpr SlotCounts kSlots{XML_CLASS_SLOTS, XML_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  static Ref<Xml> ParseStream(FFs* stream, bool raw);

  Ref<XmlNode> root_;
};

}  // namespace veltrip
