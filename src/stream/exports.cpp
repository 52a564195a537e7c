// The stream services in their C shapes: the table FFsX, whose functions raise as the library's
// own do, and the exported ones, which warn instead because a C host cannot catch.
#include <cstdarg>

#include "runtime/method_tables.h"
#include "runtime/text.h"
#include "stream/ffs_os.h"
#include "stream/search_path.h"
#include "stream/services.h"
#include "veltrip/text.h"

namespace veltrip {
namespace {
namespace slot {

// A null text counts as unmarked, so callers can ask before they know whether a path was given.
bool IsMarked(const char* text) { return text && rt_hasBOM(text); }

Ref<FFs> Open(const char* path) { return FFS_Open(NarrowPath(path)); }
Ref<FFs> Create(const char* path) { return FFS_Create(NarrowPath(path)); }
Ref<FFs> OpenAppend(const char* path) { return FFS_OpenAppend(NarrowPath(path)); }
Ref<FFs> OpenW(const char16_t* path) { return FFS_Open(Utf16ToUtf8(path)); }
Ref<FFs> CreateW(const char16_t* path) { return FFS_Create(Utf16ToUtf8(path)); }

// The caller receives the storage itself and owns it from then on. The size is noted first, while
// `data` still holds the bytes.
uint8_t* ReadAll(Transferred<FFs> stream, size_t* length) {
  Buffer<uint8_t> data = FFS_ReadAll(*stream.object);
  if (length) *length = data.size();
  return data.TakeData();
}

// `size` counts the terminating zero: with 8, at most 7 characters are stored. A size of 0 would
// wrap around in size - 1, hence the assertion. The answer -1 means that no line was left.
int64_t ReadLine(FFs& stream, char* buffer, size_t size) {
  RT_ASSERT(size >= 1);
  std::string line;
  const std::optional<size_t> length = FFS_ReadLine(stream, line, size - 1);
  buffer[line.copy(buffer, size - 1)] = '\0';
  return length ? static_cast<int64_t>(*length) : -1;
}

// The length is passed along, so the sought bytes may include zeros.
bool SkipPast(FFs& stream, const char* s, size_t length) {
  RT_ASSERT(s && length > 0);
  return FFS_SkipPast(stream, {s, length});
}

// The common end of Printf and FFS_printf, which format their own arguments because a variable
// argument list cannot be passed on to another variadic function.
int64_t PutText(FFsObject* ffs, std::string_view text) {
  RT_ASSERT(ffs);
  return static_cast<int64_t>(FromHost(ffs)->PutString(text));
}

int64_t Printf(FFsObject* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatList(format, arguments);
  // The list is ended before PutText, which can raise and would leave the function without
  // reaching it.
  va_end(arguments);
  return PutText(stream, text);
}

// Negative decimals select 4 places, so 0 remains a real request for none. A null format becomes
// "%s", which adds nothing around the number.
void PutDouble(FFs& stream, const char* format, double value, int32_t decimals) {
  constexpr int kDefaultDecimals = 4;
  FFS_PutDouble(stream, value, decimals < 0 ? kDefaultDecimals : decimals, format ? format : "%s");
}

StringArray* AppendSearchPath(const char* directory) {
  return FFS_AppendSearchPath(NarrowPath(directory));
}

const char* GetSearchPath(int32_t index) {
  const std::optional<std::string_view> directory = FFS_GetSearchPath(index);
  // Handed out as a C string without a copy, so the entries of the search path must be
  // zero-terminated where they are stored.
  return directory ? directory->data() : nullptr;
}

// When nothing is found, `out` still receives the name itself and the answer is false. False can
// also mean that the path could not be stored, so the answer alone does not tell the two apart.
bool ApplySearchPath(char* out, size_t size, const char* name) {
  const std::optional<std::string> found = FFS_ApplySearchPath(NarrowPath(name));
  return StoreHostPath(found.value_or(NarrowPath(name)), IsMarked(name), out, size) && found;
}

// The result is marked if either input was. On failure an empty, unmarked string is stored, so
// `out` does not keep old text.
bool ReplaceDir(char* out, size_t size, const char* directory, const char* path) {
  const auto replaced = FFS_ReplaceDir(NarrowPath(directory), NarrowPath(path));
  const bool marked = replaced && (IsMarked(directory) || IsMarked(path));
  return StoreHostPath(replaced.value_or(""), marked, out, size) && replaced;
}

// `buffer` is both input and output. The joined path is built in a string of its own, and the mark
// is looked up before StoreHostPath overwrites the buffer. An absolute name is stored too, but
// answered with false.
bool JoinPath(char* buffer, size_t size, const char* name) {
  const std::string narrow_name = NarrowPath(name);
  const std::string path = FFS_JoinPath(NarrowPath(buffer), narrow_name);
  return StoreHostPath(path, IsMarked(buffer) || IsMarked(name), buffer, size) &&
         !IsAbsolutePath(narrow_name);
}

const char* FileName(const char* path, char* buffer, size_t size) {
  const std::string narrow = NarrowPath(path);
  const std::optional<std::string_view> name = FFS_FileName(narrow);
  if (!name) return nullptr;
  // An unmarked path needs no copy, as the name is its tail: for "dir/a.txt" the sizes are 9 and
  // 5, giving path + 4. This relies on NarrowPath keeping the length of unmarked text. A marked
  // path has other offsets, so its name goes to `buffer`.
  if (!IsMarked(path)) return path + (narrow.size() - name->size());
  return StoreHostPath(*name, true, buffer, size) ? buffer : nullptr;
}

bool MakePath(char* out, size_t size, std::string_view directory, std::string_view name) {
  return StoreHostPath(FFS_MakePath(directory, name), false, out, size);
}

}  // namespace slot

// What `work` answers, or `failure` after a warning.
template <typename Result, typename Work>
Result ForHost(Result failure, Work work, SourceLocation where = SourceLocation::Here()) {
  // Starts as the failure value, which stands if `work` raises before the assignment.
  Result result = failure;
  WarnOnError([&] { result = work(); }, where);
  return result;
}

}  // namespace

// The order of the functions is the table's layout: the first nine take slots 5 to 13, Printf
// takes 14 and the last ten take 15 to 24. Inserting one in the middle would shift those after it
// for every host.
void FFsX::FillTables(MethodTables& tables) {
  tables.ServiceSlots<&slot::Open, &slot::Create, &slot::OpenAppend, &slot::OpenW, &slot::CreateW,
                      &slot::ReadAll, &FFS_Copy, &slot::ReadLine, &slot::SkipPast>(5);
  tables.RawClassSlot(14, slot::Printf);
  tables.ServiceSlots<&slot::PutDouble, &FFS_DefaultSearchPath, &slot::AppendSearchPath,
                      &FFS_ClearSearchPath, &slot::GetSearchPath, &slot::ApplySearchPath,
                      &slot::ReplaceDir, &slot::JoinPath, &slot::FileName, &slot::MakePath>(15);
}

}  // namespace veltrip

using veltrip::ForHost;
namespace slot = veltrip::slot;

FFsObject* FFS_Open(const char* path) {
  // Leak gives up the Ref's hold without releasing it, so the stream outlives this call and the
  // host has to release it.
  return ForHost<FFsObject*>(nullptr, [&] { return ToHost(slot::Open(path).Leak()); });
}

FFsObject* FFS_Create(const char* path) {
  return ForHost<FFsObject*>(nullptr, [&] { return ToHost(slot::Create(path).Leak()); });
}

// Answers -1 both at the end of the data and after a warning.
int64_t FFS_ReadLine(FFsObject* stream, char* buffer, size_t size) {
  return ForHost<int64_t>(-1,
                          [&] { return slot::ReadLine(*veltrip::FromHost(stream), buffer, size); });
}

int64_t FFS_printf(FFsObject* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = veltrip::FormatList(format, arguments);
  va_end(arguments);
  return ForHost<int64_t>(-1, [&] { return slot::PutText(stream, text); });
}

ObjectHeader* FFS_DefaultSearchPath(const char* variable) {
  return ForHost<ObjectHeader*>(nullptr, [&] { return veltrip::FFS_DefaultSearchPath(variable); });
}

ObjectHeader* FFS_AppendSearchPath(const char* directory) {
  return ForHost<ObjectHeader*>(nullptr, [&] { return slot::AppendSearchPath(directory); });
}

int32_t FFS_ApplySearchPath(char* out, size_t size, const char* name) {
  // The bool result reaches the host as 0 or 1.
  return ForHost(false, [&] { return slot::ApplySearchPath(out, size, name); });
}

ClassRecord* FFsWin32_Install() { return veltrip::FFsOS::Install(veltrip::FFsWin32::Class()); }
