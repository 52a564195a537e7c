// The table of interned names. Names are compared by address everywhere else.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ps/core/object.h"

namespace veltrip {

class VmArena;

class PsNameTable {
 public:
  static uint32_t Hash(std::string_view text);

  // A new name's record and text are placed in `arena`, which is charged for the table's growth
  // too.
  const PsName& Intern(std::string_view text, VmArena& arena);
  void Clear() { *this = {}; }

 private:
  void Grow(VmArena& arena);  // which is charged for the slots

  std::vector<const PsName*> slots_;  // open addressing; the size is a power of two
  size_t count_ = 0;
};

}  // namespace veltrip
