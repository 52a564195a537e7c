// The exported functions on files, the environment and sorting.
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/process.h"
#include "runtime/text.h"
#include "veltrip/text.h"

using namespace veltrip;

int32_t rt_exists(const char* path) { return platform::FileExists(NarrowPath(path)); }

FILE* rt_fopen(const char* path, const char* mode) {
  return platform::OpenStdioFile(NarrowPath(path), NarrowPath(mode));
}

FILE* rt_wfopen(const char16_t* path, const char16_t* mode) {
  return platform::OpenStdioFile(Utf16ToUtf8(path), Utf16ToUtf8(mode));
}

int32_t rt_remove(const char* path) { return platform::RemoveFile(NarrowPath(path)) ? 0 : -1; }

int32_t rt_rename(const char* from, const char* to) {
  return platform::RenameFile(NarrowPath(from), NarrowPath(to)) ? 0 : -1;
}

char* rt_tmpnam(char* buffer, size_t size) {
  const std::string path = platform::CreateTemporaryFile("rtn");
  if (!StoreHostPath(path, false, buffer, size)) platform::RemoveFile(path);
  return buffer;
}

char* rt_hostPath(char* buffer, size_t size) {
  StoreHostPath(platform::ExecutablePath(), false, buffer, size);
  return buffer;
}

char* rt_appDir(char* buffer, size_t size) {
  StoreHostPath(platform::ExecutableDirectory(), false, buffer, size);
  return buffer;
}

int32_t rt_getenv_r(const char* name, char* buffer, size_t size) {
  constexpr size_t kMostPadding = 3;
  const std::string value = platform::EnvironmentVariable(name);
  if (value.empty() || size < kMostPadding) return -1;
  const size_t length = value.copy(buffer, size - kMostPadding);
  std::memset(buffer + length, 0, 2 + length % 2);
  return 0;
}

void rt_qsort_r(void* base, size_t count, size_t width, void* context,
                int32_t (*compare)(void* context, const void* a, const void* b)) {
  auto bound = [&](const void* a, const void* b) { return compare(context, a, b); };
  const auto call = [](const void* a, const void* b, void* function) {
    return (*static_cast<decltype(bound)*>(function))(a, b);
  };
  if (count > 0) qsort_r(base, count, width, call, &bound);
}
