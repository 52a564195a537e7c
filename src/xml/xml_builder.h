// Builds an XML tree, from the tokens of a stream or call by call. Everything is added to the
// innermost open element, or to the content container while none is open.
#pragma once

#include <string_view>
#include <vector>

#include "xml/xml_node.h"

namespace veltrip {

class FFs;
struct XmlScanToken;

class XmlBld final : public Generic {
  GCO_CLASS(XmlBld, Generic);

 public:
  static constexpr int kMaxOpenElements = 127;
  // The most memory that the tree of one builder may hold: every node, attribute, namespace and
  // text counted as the blocks it takes. Adding past it raises TooLarge.
  static constexpr size_t kMaxTreeBytes = size_t{64} << 20;

  // `owner` becomes the owner of every node.
  static Ref<XmlBld> New(Generic* owner);

  explicit XmlBld(Generic* owner);

  void AddPI(std::string_view target, std::string_view text);
  void BeginElement(std::string_view name, std::string_view prefix);
  // Raises EndWithoutBegin unless that element is the innermost open one.
  void EndElement(std::string_view name, std::string_view prefix);
  void AddNamespace(std::string_view prefix, std::string_view uri);
  void SetAttribute(std::string_view name, std::string_view value, std::string_view prefix);
  void AddAttributes(const XAttr& attributes);
  void AddText(std::string_view text);
  void SetCData(std::string_view text);
  void AddComment(std::string_view text);
  void AddDeclaration(std::string_view text);

  // Reads a whole stream; any error but TooLarge becomes InvalidSyntax.
  void Parse(FFs& stream, bool raw);
  // False when the file cannot be opened.
  bool ParseFile(const std::string& file_name, bool raw);

  // The one node that was built, or the container with all of them. Both raise CreateError while
  // an element is open.
  Ref<XmlNode> TakeSingle();
  Ref<XmlNode> TakeContent();

  // The number of open elements.
  int Depth() const { return static_cast<int>(open_.size()); }
  void Reset() { open_.clear(); }
  XmlNode* Current() const;

  // What the nodes built so far hold, as counted against the bound, which this changes.
  size_t HeldBytes() const { return held_; }
  void LimitTo(size_t bytes) { limit_ = bytes; }

 private:
  static constexpr SlotCounts kSlots{XML_BLD_CLASS_SLOTS, XML_BLD_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  XmlNode& Top() const { return open_.empty() ? *content_ : *open_.back(); }
  void AddToken(const XmlScanToken& token);
  void AddStartTag(const XmlScanToken& token);
  void Charge(size_t bytes);
  // A node that holds a text.
  void ChargeNode(std::string_view name, std::string_view text);
  void ChargeAttributes(size_t count);

  Generic* owner_ = nullptr;
  Ref<XmlNode> content_;
  std::vector<Ref<XmlNode>> open_;  // an element joins its parent when it ends
  size_t held_ = 0;
  size_t limit_ = kMaxTreeBytes;
};

}  // namespace veltrip
