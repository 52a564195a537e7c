/*
 * Keeps a list of directories for each thread and builds paths as plain text, asking the file
 * system only whether a candidate exists. The list is made at the first append, and its entries
 * pass through FFS_MakePath, so they end in '/'. Lookup runs from the newest entry back to the
 * oldest and then tries the resource directory.
 */
#include "stream/search_path.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/process.h"
#include "runtime/text.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constexpr std::string_view kSeparators = "/\\";

constinit ThreadVar<Ref<StringArray>> search_path;

// The pointer is borrowed: the thread's Ref holds the list, and FFS_ClearSearchPath lets go of it.
StringArray* Directories() {
  const Ref<StringArray>* list = search_path.Peek();
  return list ? list->get() : nullptr;
}

}  // namespace

StringArray* FFS_AppendSearchPath(std::string_view directory) {
  if (directory.empty()) return Directories();
  if (!Directories()) search_path.Set(StringArray::New());
  StringArray& list = *Directories();
  // With the '/' added, "fonts" and "fonts/" count as one entry.
  const std::string entry = FFS_MakePath(directory, "");
  if (std::ranges::count(list, std::string_view(entry)) == 0) list.Append(entry);
  return &list;
}

StringArray* FFS_DefaultSearchPath(const std::string& variable) {
  FFS_ClearSearchPath();
  const std::string directory = platform::EnvironmentVariable(variable);
  return FFS_AppendSearchPath(directory.empty() ? platform::ExecutableDirectory() : directory);
}

void FFS_ClearSearchPath() {
  if (Directories()) search_path.Set(nullptr);
}

std::optional<std::string_view> FFS_GetSearchPath(size_t index) {
  const StringArray* list = Directories();
  if (!list || index >= list->Count()) return std::nullopt;
  return list->At(index);
}

std::optional<std::string> FFS_ApplySearchPath(std::string_view name) {
  if (name.empty() || IsAbsolutePath(name)) return std::nullopt;
  const StringArray* list = Directories();
  for (size_t i = list ? list->Count() : 0; i > 0; --i) {
    if (std::string path = FFS_MakePath(list->At(i - 1), name); platform::FileExists(path))
      return path;
  }
  std::string path = FFS_MakePath(platform::ResourceDirectory(), name);
  return platform::FileExists(path) ? std::optional(std::move(path)) : std::nullopt;
}

bool IsPlainFileName(std::string_view name) {
  // FFS_FileName answers nothing when there is no separator. The ".." test also refuses "a..b",
  // and the explicit length of 1 is needed for the zero byte to be sought at all.
  return !name.empty() && !FFS_FileName(name) && !Contains(name, "..") &&
         !Contains(name, {"\0", 1});
}

std::string FFS_MakePath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory gets no '/', which would make a relative name absolute.
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path += name;
}

std::string FFS_JoinPath(std::string_view directory, std::string_view name) {
  return IsAbsolutePath(name) ? std::string(name) : FFS_MakePath(directory, name);
}

std::optional<std::string_view> FFS_FileName(std::string_view path) {
  const size_t separator = path.find_last_of(kSeparators);
  if (separator == std::string_view::npos) return std::nullopt;
  return path.substr(separator + 1);
}

std::optional<std::string> FFS_ReplaceDir(std::string_view directory, std::string_view path) {
  // For "a/b.png" this is "b.png"; for "a/" it is empty, and the function answers nothing.
  const std::string_view name = FFS_FileName(path).value_or(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return FFS_MakePath(directory, name);
}

}  // namespace veltrip
