// The system's source of unpredictable bytes.
#pragma once

#include <cstdint>
#include <span>

namespace veltrip::platform {

// False when the system cannot supply them.
bool FillRandom(std::span<uint8_t> bytes);

}  // namespace veltrip::platform
