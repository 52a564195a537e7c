// The errors of XML trees and of their builder.
#pragma once

#include "runtime/error.h"

namespace veltrip {

// Names the failures of tree code, which nodes, builder and document raise and a catcher can
// compare, as XmlBld::Parse does to let TooLarge through while it turns other errors into
// InvalidSyntax.
struct XmlError {
  static constexpr ErrorCode StackUnderflow{"StackUnderflow: No element on stack"};
  static constexpr ErrorCode InvalidNodeData{"InvalidNodeData: Node is wrong type for data"};
  static constexpr ErrorCode EndWithoutBegin{
      "EndWithoutBegin: An 'end' is being attempted without a proper 'begin'"};
  static constexpr ErrorCode InvalidSyntax{
      "InvalidSyntax: Invalid XML syntax when parsing/reading"};
  static constexpr ErrorCode CreateError{"CreateError: Error with creating XML content"};
  static constexpr ErrorCode TooLarge{"TooLarge: The XML tree would hold more memory than allowed"};
};

}  // namespace veltrip
