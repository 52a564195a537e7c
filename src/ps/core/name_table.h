// The table of interned names. Names are compared by address everywhere else.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ps/core/object.h"

namespace veltrip {

class VmArena;
struct DvProgress;

class PsNameTable {
 public:
  static uint32_t Hash(std::string_view text);

  // A new name's record and text are placed in `arena`, which is charged for the table's growth
  // too.
  const PsName& Intern(std::string_view text, VmArena& arena);
  void Clear() { *this = {}; }
  // Told as a large table grows, so that a host that asks to stop is heard during it; the table
  // is as it was when that ends the growth. Null for none.
  void SetProgress(DvProgress* progress) { progress_ = progress; }

 private:
  void Grow(VmArena& arena);  // which is charged for the slots

  std::vector<const PsName*> slots_;  // open addressing; the size is a power of two
  size_t count_ = 0;
  DvProgress* progress_ = nullptr;
};

}  // namespace veltrip
