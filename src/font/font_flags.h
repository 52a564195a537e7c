// The style bits of a font. They have the values of a PDF font descriptor's /Flags, so that a
// descriptor's bits can be taken over as they are.
#pragma once

#include <cstdint>

namespace veltrip::font_flag {

inline constexpr uint32_t kFixedPitch = 0x1;
inline constexpr uint32_t kSerif = 0x2;
inline constexpr uint32_t kSymbolic = 0x4;
inline constexpr uint32_t kScript = 0x8;
inline constexpr uint32_t kNonSymbolic = 0x20;
inline constexpr uint32_t kItalic = 0x40;
inline constexpr uint32_t kNarrow = 0x80;  // our own; only ever derived from a name
inline constexpr uint32_t kAllCapitals = 0x10000;
inline constexpr uint32_t kBold = 0x40000;

}  // namespace veltrip::font_flag
