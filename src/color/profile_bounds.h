// What a profile would ask of the colour engine, judged from its header and its table of tags
// before the engine reads any of it: a profile larger than a page may give one, or with a table of
// more entries than that, is refused as one that cannot be read is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace veltrip {

// The most bytes of a profile that a document may give.
inline constexpr size_t kMaxProfileSize = size_t{16} << 20;
// The most memory that one table of a profile may take once read: the engine keeps each entry of
// a grid in 16 bits, or in 32 where the profile gives them as floating point.
inline constexpr uint64_t kMaxProfileTableBytes = uint64_t{8} << 20;

// Why the profile may not be read, or nothing where it may. A profile whose structure is damaged is
// left to the engine, which refuses it where it must.
std::optional<std::string> ProfileRefusal(std::span<const uint8_t> data);

// Whether a profile that a document gives may be read; one that may not is refused with a warning.
// A host's own profiles are not judged.
bool AcceptsDocumentProfile(std::span<const uint8_t> data);

}  // namespace veltrip
