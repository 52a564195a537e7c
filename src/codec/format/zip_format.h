// What the reader and the writer of zip archives both know of the format, and their errors.
// All numbers in an archive are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/error.h"

namespace veltrip {

struct ZipError {
  static constexpr ErrorCode UnknownFile{"UnknownFile: Unable to open file"};
  static constexpr ErrorCode BufferFile{"BufferFile: Error opening buffer file"};
};

namespace zip {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

inline constexpr uint16_t kDeflated = 8;
// In a 32-bit field: the value is to be found in a Zip64 record.
inline constexpr uint32_t kSeeZip64 = 0xFFFFFFFF;

}  // namespace zip
}  // namespace veltrip
