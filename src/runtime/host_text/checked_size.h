// The check that every exported text function makes on a size.
#pragma once

#include "runtime/error.h"
#include "runtime/fatal_memory.h"

namespace veltrip {

inline size_t CheckedSize(size_t size, SourceLocation where = SourceLocation::Here()) {
  if (fatal::IsNegative(size)) rt_Failure_Exit("SIZE_TOO_BIG", where);
  return size;
}

}  // namespace veltrip
