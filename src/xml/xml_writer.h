// Prints an XML tree as text: one node on a line, children indented by two spaces, and lines
// ended by carriage return and line feed.
#pragma once

namespace veltrip {

class FFs;
class XmlNode;

void XML_WriteTree(const XmlNode& node, FFs& stream);

}  // namespace veltrip
