// Joins an XFA template with its data: finds the value of a field, and repeats the subform that
// is bound to repeated data.
#pragma once

#include <optional>
#include <string_view>

#include "xml/xml_node.h"

namespace veltrip {

// The value that the data holds for a field or draw element, if any.
std::optional<std::string_view> XFA_BoundValue(XmlNode& field, XmlNode& data);

// Expands the first binding below `subform` whose reference holds "[*]": the subform around it is
// replaced by one copy for each matching element below `record`.
void XFA_ExpandRepetition(XmlNode& subform, XmlNode& record);

}  // namespace veltrip
