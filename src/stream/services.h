// Opening named files, and operations on whole streams. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/format.h"
#include "runtime/memory.h"
#include "stream/ffs.h"

namespace veltrip {

// Null when the file cannot be opened. FFS_Open also tries the search path.
Ref<FFs> FFS_Open(const std::string& path);
Ref<FFs> FFS_Create(const std::string& path);
Ref<FFs> FFS_OpenAppend(const std::string& path);

// The default limit of FFS_ReadAll: a few bytes of compressed data can stand for any amount.
inline constexpr size_t kReadAllLimit = size_t{1} << 30;

// All that is left; "LimitCheck" when that is more than `limit`. Two zero bytes follow the data.
Buffer<uint8_t> FFS_ReadAll(FFs& stream, size_t limit = kReadAllLimit);

// At most the first `limit` bytes of what is left; the rest is not read.
Buffer<uint8_t> FFS_ReadUpTo(FFs& stream, size_t limit);

// Copies up to `count` bytes and answers how many there were.
int64_t FFS_Copy(FFs& source, int64_t count, FFs& destination);

// Reads a line and its end (CR, LF or CR LF), and keeps at most `max_length` bytes of it in `line`.
// Answers its full length; nothing at the end of the data.
std::optional<size_t> FFS_ReadLine(FFs& stream, std::string& line, size_t max_length = 65535);

// Reads up to and including `marker`; false when the data ends first.
bool FFS_SkipPast(FFs& stream, std::string_view marker);

template <typename... Arguments>
size_t FFS_printf(FFs& stream, const char* format, const Arguments&... arguments) {
  return stream.PutString(Format(format, arguments...));
}

// Writes FormatDouble's text through `format`, which holds one %s.
void FFS_PutDouble(FFs& stream, double value, int decimals = 4, const char* format = "%s");

// These services and those of search_path.h, as a table for plug-ins.
class FFsX final : public Generic {
  GCO_CLASS(FFsX, Generic);

 public:
  static constexpr SlotCounts kSlots{25, GCO_INSTANCE_SLOTS};

 private:
  static void FillTables(MethodTables& tables);
};

}  // namespace veltrip
