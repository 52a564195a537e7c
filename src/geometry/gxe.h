// The errors of the graphics layer.
#pragma once

#include "runtime/error.h"

namespace veltrip {

// Names the errors raised by the geometry code, such as a line without a current point or an index
// out of range, as compile-time constants that each wrap a message text.
struct GXE {
  static constexpr ErrorCode nocurrentpoint{"nocurrentpoint: Path requires move before draw"};
  static constexpr ErrorCode freetypeerror{"freetypeerror: Error from FreeType Lib"};
  static constexpr ErrorCode Failure{"Failure"};
  static constexpr ErrorCode UndefinedResult{"UndefinedResult"};
  static constexpr ErrorCode RangeCheck{"RangeCheck"};
  static constexpr ErrorCode AbstractMethod{"AbstractMethod"};
  static constexpr ErrorCode Unimplemented{"Unimplemented"};
  static constexpr ErrorCode LimitCheck{"LimitCheck"};
};

}  // namespace veltrip
