/*
 * Copies one table entry for each input byte, through a loop that is instantiated separately for
 * entries of 1, 3 and 4 bytes.
 */
#include "color/table_lookup.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace veltrip {
namespace {

// Converts to size_t by itself, so LookUp can be written once for constant and run-time sizes.
template <size_t kSize>
using Fixed = std::integral_constant<size_t, kSize>;

// A fixed size lets the copy become a move or two.
template <typename Size>
void LookUp(const uint8_t* table, Size size, int last, const uint8_t* in, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i, out += size) {
    // With 3-byte entries and a last entry of 15, byte 200 reads from offset 45.
    std::memcpy(out, table + std::min<int>(in[i], last) * size, size);
  }
}

}  // namespace

void LookUpRow(const uint8_t* table, int entry_size, int last_entry, const uint8_t* in,
               uint8_t* out, int count) {
  switch (entry_size) {
    case 1:
      return LookUp(table, Fixed<1>(), last_entry, in, out, count);
    case 3:
      return LookUp(table, Fixed<3>(), last_entry, in, out, count);
    case 4:
      return LookUp(table, Fixed<4>(), last_entry, in, out, count);
    default:
      return LookUp(table, static_cast<size_t>(entry_size), last_entry, in, out, count);
  }
}

}  // namespace veltrip
