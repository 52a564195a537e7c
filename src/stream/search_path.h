// File names, and the calling thread's list of directories in which files to be read are sought.
// The library's resource directory is always tried, after the listed ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/string_array.h"

namespace veltrip {

// Both answer the thread's list, or null when it has none.
// The directory is tried before those added earlier. One that is already listed keeps its place.
StringArray* FFS_AppendSearchPath(std::string_view directory);
// Starts again from the one directory that an environment variable names, or else the host's own.
StringArray* FFS_DefaultSearchPath(const std::string& variable);

void FFS_ClearSearchPath();
// With its final '/'.
std::optional<std::string_view> FFS_GetSearchPath(size_t index);

// The path of the first existing file of that name; nothing for an absolute name.
std::optional<std::string> FFS_ApplySearchPath(std::string_view name);

inline bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }

// Whether a name from a document can only mean a file directly inside a directory: it is not empty
// and holds no separator of either kind, no ".." and no zero byte.
bool IsPlainFileName(std::string_view name);

// An absolute name stays as it is.
std::string FFS_JoinPath(std::string_view directory, std::string_view name);
// Joins whatever the name is.
std::string FFS_MakePath(std::string_view directory, std::string_view name);
// What follows the last '/' or '\\'; nothing when there is neither.
std::optional<std::string_view> FFS_FileName(std::string_view path);
// The file name of `path` inside `directory`; nothing when that name is "", "." or "..".
std::optional<std::string> FFS_ReplaceDir(std::string_view directory, std::string_view path);

}  // namespace veltrip
