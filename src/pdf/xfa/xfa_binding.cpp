/*
 * Connects a template with its data through dotted references. XFA_ExpandRepetition replaces a
 * subform whose binding is marked "[*]" by one copy for each matching data element, and numbers
 * the bindings in the copies. XFA_BoundValue later follows such numbered references to the text of
 * a field, so both must count from 0.
 */
#include "pdf/xfa/xfa_binding.h"

#include <charconv>
#include <string>
#include <vector>

#include "pdf/xfa/xfa_element.h"
#include "runtime/text.h"
#include "xml/xml.h"
#include "xml/xml_name.h"

namespace veltrip {
namespace {

constexpr std::string_view kEvery = "[*]";
constexpr std::string_view kOwnRecord = "$.";
constexpr std::string_view kDataRecord = "$record.";
// Bounds the walk in CountMatches. A reference with more steps than this up to its "[*]" counts no
// matches, and so is not repeated.
constexpr int kMaxRepetitionSteps = 12;

std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
  return text.substr(text.starts_with(prefix) ? prefix.size() : 0);
}

bool IsRepeatedBind(const XmlNode& node) {
  return XFA_IsNamed(node, "bind") && XFA_Attribute(&node, "ref").find(kEvery) != kEvery.npos;
}

// One step of a reference: "name" or "name[n]".
XmlNode* ResolveStep(XmlNode& scope, std::string_view step) {
  const std::string_view name = TakeUntil(step, '[');
  int index = 0;
  // For "item[2]" this reads the 2 and stops at the bracket, which means the third item. Without
  // an index nothing is read and 0 stays, the first.
  std::from_chars(step.data(), step.data() + step.size(), index);
  for (std::string_view prefix : {"", "tns"}) {
    XmlNode* node = scope.FindChild(&scope, name, prefix, /*deep=*/true);
    // The index counts elements of one prefix only; matches under the two prefixes are not added
    // up.
    for (int i = 0; node && i < index; ++i) node = scope.FindChild(node, name, prefix, true);
    if (node) return node;
  }
  return nullptr;
}

// The elements that the reference's steps reach, up to the one marked "[*]".
int CountMatches(XmlNode& record, std::string_view reference) {
  std::string_view path = WithoutPrefix(reference, kOwnRecord);
  // "$.order.item[*].name" is cut to "order.item": order is resolved as a step, and the item
  // elements at any depth below it are counted.
  path = path.substr(0, path.find(kEvery));
  XmlNode* scope = &record;
  for (int steps = 1; scope && steps <= kMaxRepetitionSteps; ++steps) {
    const std::string_view step = TakeUntil(path, '.');
    if (path.empty()) {
      int count = 0;
      for (const XmlNode* node = scope; (node = scope->FindNextDescendant(node, step));) ++count;
      return count;
    }
    scope = ResolveStep(*scope, step);
  }
  return 0;
}

void NumberBindings(XmlNode& copy, int number) {
  for (XmlNode* bind = nullptr; (bind = copy.FindIf(bind, IsRepeatedBind));) {
    std::string reference(WithoutPrefix(XFA_Attribute(bind, "ref"), kOwnRecord));
    // Only the star is replaced, so number 2 turns "$.item[*].name" into "item[2].name".
    reference.replace(reference.find(kEvery) + 1, 1, std::to_string(number));
    bind->SetAttribute("ref", reference);
  }
}

XmlNode* EnclosingSubform(const XmlNode& node) {
  XmlNode* ancestor = node.GetParent();
  while (ancestor && !EqualsIgnoreCase(ViewOrEmpty(ancestor->GetName()), "subform")) {
    ancestor = ancestor->GetParent();
  }
  return ancestor;
}

}  // namespace

std::optional<std::string_view> XFA_BoundValue(XmlNode& field, XmlNode& data) {
  const XmlNode* bind = XFA_Child(&field, "bind");
  std::string_view reference = XFA_Attribute(bind, "match") == "dataRef"
                                   ? XFA_Attribute(bind, "ref")
                                   : XFA_Attribute(&field, "name");
  if (reference.empty()) return std::nullopt;
  // The whole reference is first tried as the name of an element anywhere in the data, and only
  // then as a path of steps.
  if (const XmlNode* named = data.FindDescendant(reference)) return XFA_FirstText(named);
  reference = WithoutPrefix(WithoutPrefix(reference, kDataRecord), kOwnRecord);
  XmlNode* node = &data;
  while (node && !reference.empty()) node = ResolveStep(*node, TakeUntil(reference, '.'));
  return XFA_FirstText(node);
}

void XFA_ExpandRepetition(XmlNode& subform, XmlNode& record) {
  const XmlNode* bind = subform.FindIf(nullptr, IsRepeatedBind);
  XmlNode* repeated = bind ? EnclosingSubform(*bind) : nullptr;
  const int count = repeated ? CountMatches(record, XFA_Attribute(bind, "ref")) : 0;
  if (count == 0) return;
  XmlNode& parent = *repeated->GetParent();
  // model keeps the subform alive once it is out of the tree; the measurements below still read it
  // through repeated.
  const Ref<XmlNode> model = parent.RemoveChild(*repeated);
  const double top = XFA_Measurement(repeated, "y");
  const double height = XFA_Measurement(repeated, "h");
  for (int i = 0; i < count; ++i) {
    Ref<XmlNode> copy = Xml::CloneDeep(*model);
    NumberBindings(*copy, i);
    // Copies are stacked without gaps: a top of 20 and a height of 15 give 20, 35 and 50.
    XFA_SetMeasurement(*copy, "y", top + i * height);
    parent.AppendChild(std::move(copy));
  }
}

}  // namespace veltrip
