// Replaces each byte of a row by its entry in a table of colours,
// as Indexed spaces and one-component transforms do.
#pragma once

#include <cstdint>

namespace veltrip {

// An entry is `entry_size` bytes. Bytes beyond `last_entry` take that one.
void LookUpRow(const uint8_t* table, int entry_size, int last_entry, const uint8_t* in,
               uint8_t* out, int count);

}  // namespace veltrip
