// Lays out the subforms of an XFA template: flows their content from top to bottom, and splits
// them into further page subforms where the content area is full.
#pragma once

#include "xml/xml_node.h"

namespace veltrip {

// Afterwards each "subform" child of `root` is one page, and the places that were computed stand
// in the attributes "x", "y", "w" and "h".
void XFA_FlowPages(XmlNode& root, double content_height);

}  // namespace veltrip
