/*
 * Renders a node, with the children of its elements and containers, into one string and hands that
 * to the stream in a single call at the end. AppendNode writes the indent and picks the form by
 * the node's type; elements and containers come back to it through AppendChildren, so the
 * recursion goes as deep as the tree. The helpers append to the same string, so the order of their
 * calls is the order of the output.
 */
#include "xml/xml_writer.h"

#include <string>

#include "stream/ffs.h"
#include "xml/xml_name.h"
#include "xml/xml_node.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

constexpr int kIndentStep = 2;

void AppendNode(std::string& out, const XmlNode& node, int indent);

void AppendChildren(std::string& out, const XmlNode& node, int indent) {
  for (const XmlNode* child = node.GetFirstChild(); child; child = child->GetNext()) {
    AppendNode(out, *child, indent);
  }
}

void AppendNamespaces(std::string& out, const XmlNode& node) {
  for (int i = 0; const XmlNamespace* entry = node.GetNamespace(i); ++i) {
    out += " xmlns";
    // An entry without a prefix declares the default namespace, as a bare xmlns="...".
    if (entry->prefix) out.append(":").append(entry->prefix);
    out += '=';
    Xmlutil_AppendQuoted(out, entry->uri.view());
  }
}

void AppendAttributes(std::string& out, const XmlNode& node) {
  // GetAttribute(i) comes first, so the attribute list is dereferenced only when it holds an entry
  // i.
  for (int i = 0; node.GetAttribute(i); ++i)
    out.append(" ").append(*node.GetAttributes()->Format(i));
}

void AppendElementContent(std::string& out, const XmlNode& node, int indent) {
  Xmlutil_AppendEscaped(out, ViewOrEmpty(node.GetText()));
  // With text alone the end tag follows on the same line, as in <a>x</a>, so no blanks join the
  // text.
  if (!node.GetCData() && !node.GetFirstChild()) return;
  out += "\r\n";
  if (node.GetCData()) {
    out.append(indent, ' ').append("<![CDATA[\r\n").append(node.GetCData()).append("\r\n");
    out.append(indent, ' ').append("]]>\r\n");
  }
  AppendChildren(out, node, indent + kIndentStep);
  // Indents the end tag, which AppendElement writes next: for an element at 2, children stand at 4
  // and the end tag at 2.
  out.append(indent, ' ');
}

void AppendElement(std::string& out, const XmlNode& node, int indent) {
  out += '<';
  Xmlutil_AppendName(out, node.GetPrefix(), node.GetName());
  AppendNamespaces(out, node);
  AppendAttributes(out, node);
  // Asks whether text is present, not whether it is empty.
  if (!node.GetText() && !node.GetCData() && !node.GetFirstChild()) {
    out += "/>\r\n";
    return;
  }
  out += '>';
  AppendElementContent(out, node, indent);
  out += "</";
  Xmlutil_AppendName(out, node.GetPrefix(), node.GetName());
  out += ">\r\n";
}

// Attributes, where an instruction has them, stand for its text.
void AppendInstruction(std::string& out, const XmlNode& node) {
  out.append("<?").append(ViewOrEmpty(node.GetName()));
  AppendAttributes(out, node);
  const std::string_view text = ViewOrEmpty(node.GetText());
  if (!node.GetAttribute(0) && !text.empty()) out.append(" ").append(text);
  out += "?>\r\n\r\n";
}

void AppendNode(std::string& out, const XmlNode& node, int indent) {
  const std::string_view text = ViewOrEmpty(node.GetText());
  out.append(indent, ' ');
  switch (node.GetType()) {
    case XNT_CONTAINER:
      // A container has no markup of its own, so its children keep its indent.
      AppendChildren(out, node, indent);
      break;
    case XNT_ELEMENT:
      AppendElement(out, node, indent);
      break;
    case XNT_TEXT:
      Xmlutil_AppendEscaped(out, text);
      out += "\r\n";
      break;
    case XNT_PI:
      AppendInstruction(out, node);
      break;
    case XNT_COMMENT:
      out.append("<!-- ").append(text).append(" -->\r\n");
      break;
    case XNT_DECL:
      out.append("<!").append(text).append(">\r\n\r\n");
      break;
  }
}

}  // namespace

void XML_WriteTree(const XmlNode& node, FFs& stream) {
  std::string text;
  AppendNode(text, node, 0);
  stream.PutString(text);
}

}  // namespace veltrip
