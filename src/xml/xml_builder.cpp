/*
 * Assembles a node tree from scanner tokens or from direct calls, within a memory budget. Parse
 * sends tokens through AddToken to the same methods that direct callers use, and those charge for
 * a piece before they add it. An open element lives on the open_ stack and is linked to its parent
 * when it ends. TakeSingle and TakeContent hand over the result once no element is open.
 */
#include "xml/xml_builder.h"

#include <algorithm>

#include "stream/services.h"
#include "xml/xml_error.h"
#include "xml/xml_name.h"
#include "xml/xml_scan.h"

namespace veltrip {
namespace {

// What the allocator takes for a block: a word in front, rounded up to 16 bytes, and at least 32.
constexpr size_t BlockCost(size_t bytes) {
  // With an 8-byte size_t, 24 bytes give 24 + 8 + 15 = 47, rounded down to 32, and 25 bytes give
  // 48.
  return std::max<size_t>(32, (bytes + sizeof(size_t) + 15) & ~size_t{15});
}

constexpr size_t TextCost(std::string_view text) { return BlockCost(text.size() + 1); }

// A name is interned once for the process, so a tree of ever new names adds it at each use; that
// is what a use is charged.
constexpr size_t NameCost(std::string_view name, std::string_view prefix) {
  return name.size() + prefix.size();
}

// The entries of a list hold at most twice their size while it grows.
template <typename Entry>
constexpr size_t EntryCost() {
  return 2 * sizeof(Entry);
}

}  // namespace

Ref<XmlBld> XmlBld::New(Generic* owner) { return Make<XmlBld>(owner); }

XmlBld::XmlBld(Generic* owner) : owner_(owner), content_(XmlNode::NewContainer(owner)) {}

void XmlBld::Charge(size_t bytes) {
  // Comparing with the room left avoids an overflow of held_ + bytes, and the min keeps that room
  // at 0 when LimitTo has gone below held_. With a limit of 100 and 90 held, 10 more pass and 11
  // raise.
  if (bytes > limit_ - std::min(held_, limit_)) ERR_Raise(XmlError::TooLarge);
  held_ += bytes;
}

void XmlBld::ChargeNode(std::string_view name, std::string_view text) {
  Charge(BlockCost(sizeof(XmlNode)) + name.size() + TextCost(text));
}

void XmlBld::AddPI(std::string_view target, std::string_view text) {
  ChargeNode(target, text);
  Top().AppendChild(XmlNode::NewPI(owner_, target, text));
}

void XmlBld::BeginElement(std::string_view name, std::string_view prefix) {
  // The 127th open element is still accepted; the 128th raises.
  if (Depth() == kMaxOpenElements) ERR_Raise(XmlError::InvalidSyntax);
  Charge(BlockCost(sizeof(XmlNode)) + NameCost(name, prefix));
  open_.push_back(XmlNode::NewElement(owner_, name, prefix));
}

void XmlBld::EndElement(std::string_view name, std::string_view prefix) {
  if (open_.empty() || Top().GetName() != name || ViewOrEmpty(Top().GetPrefix()) != prefix) {
    ERR_Raise(XmlError::EndWithoutBegin);
  }
  Ref<XmlNode> element = std::move(open_.back());
  // Popped before Top is called, which then gives the parent, or the content container for a
  // top-level element.
  open_.pop_back();
  Top().AppendChild(std::move(element));
}

void XmlBld::AddNamespace(std::string_view prefix, std::string_view uri) {
  Charge(EntryCost<XmlNamespace>() + NameCost({}, prefix) + TextCost(uri));
  Top().AddNamespace(prefix, uri);
}

void XmlBld::SetAttribute(std::string_view name, std::string_view value, std::string_view prefix) {
  // Must come before the node's SetAttribute, which creates the list whose absence is charged for.
  ChargeAttributes(1);
  Charge(NameCost(name, prefix) + TextCost(value));
  Top().SetAttribute(name, value, prefix);
}

void XmlBld::AddAttributes(const XAttr& attributes) {
  ChargeAttributes(attributes.entries().size());
  for (const XAttrEntry& entry : attributes.entries()) {
    Charge(NameCost(ViewOrEmpty(entry.name), ViewOrEmpty(entry.prefix)) +
           TextCost(entry.value.view()));
  }
  Top().AddAttributes(attributes);
}

void XmlBld::AddText(std::string_view text) {
  ChargeNode({}, text);
  Top().AppendChild(XmlNode::NewText(owner_, text));
}

void XmlBld::SetCData(std::string_view text) {
  Charge(TextCost(text));
  Top().SetCData(text);
}

void XmlBld::AddComment(std::string_view text) {
  ChargeNode({}, text);
  Top().AppendChild(XmlNode::NewComment(owner_, text));
}

void XmlBld::AddDeclaration(std::string_view text) {
  ChargeNode({}, text);
  Top().AppendChild(XmlNode::NewDeclaration(owner_, text));
}

void XmlBld::Parse(FFs& stream, bool raw) {
  Ref<XmlScan> scanner = XmlScan::New(Ref<FFs>(&stream));
  scanner->SetRaw(raw);
  // Elements still open when the tokens run out are not checked for here; the two Take methods
  // raise for them.
  const auto error = rt_seh_filter([&] {
    while (const XmlScanToken* token = scanner->Next()) AddToken(*token);
  });
  // Kept apart so that a caller can tell a tree over the budget from bad text.
  if (error && error->code == XmlError::TooLarge) ERR_Raise(XmlError::TooLarge);
  if (error) ERR_Raise(XmlError::InvalidSyntax);
}

bool XmlBld::ParseFile(const std::string& file_name, bool raw) {
  Ref<FFs> file = FFS_Open(file_name);
  if (!file) return false;
  Parse(*file, raw);
  return true;
}

void XmlBld::AddToken(const XmlScanToken& token) {
  switch (token.kind) {
    case XTK_PI:
      return AddPI(token.name, token.text);
    case XTK_START:
      return AddStartTag(token);
    case XTK_EMPTY:
      // `<a/>` is a start tag and an end tag in one, so it goes on to EndElement.
      AddStartTag(token);
      [[fallthrough]];
    case XTK_END:
      return EndElement(token.name, ViewOrEmpty(token.prefix));
    case XTK_TEXT:
      return AddText(token.text);
    case XTK_CDATA:
      return SetCData(token.text);
    case XTK_COMMENT:
      return AddComment(token.text);
    case XTK_DECL:
      return AddDeclaration(token.text);
    case XTK_NONE:
      ERR_Raise(XmlError::InvalidSyntax);
  }
}

void XmlBld::AddStartTag(const XmlScanToken& token) {
  // The element must be open first, since namespaces and attributes go to Top.
  BeginElement(token.name, ViewOrEmpty(token.prefix));
  for (const auto& entry : token.namespaces) AddNamespace(ViewOrEmpty(entry.prefix), entry.uri);
  for (const auto& attribute : token.attributes) {
    SetAttribute(attribute.name, attribute.value, ViewOrEmpty(attribute.prefix));
  }
}

Ref<XmlNode> XmlBld::TakeSingle() {
  // A comment beside the element makes two children and raises.
  if (!open_.empty() || content_->ChildCount() != 1) ERR_Raise(XmlError::CreateError);
  return content_->RemoveChild(*content_->GetFirstChild());
}

Ref<XmlNode> XmlBld::TakeContent() {
  if (!open_.empty()) ERR_Raise(XmlError::CreateError);
  // A fresh container takes the old one's place, so the builder can go on building.
  return std::exchange(content_, XmlNode::NewContainer(owner_));
}

// The first attributes of a node bring their list with them.
void XmlBld::ChargeAttributes(size_t count) {
  if (count > 0 && !Top().GetAttributes()) Charge(BlockCost(sizeof(XAttr)));
  Charge(count * EntryCost<XAttrEntry>());
}

XmlNode* XmlBld::Current() const {
  // Unlike Top, this does not fall back to the content container.
  if (open_.empty()) ERR_Raise(XmlError::CreateError);
  return open_.back().get();
}

}  // namespace veltrip
