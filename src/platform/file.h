// Files of the operating system: descriptors, mappings and names. Paths are UTF-8.
// Nothing here raises; a failure is a false or empty answer, explained by LastErrorText.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace veltrip::platform {

struct FileAccess {
  bool read = false;
  bool write = false;
  bool create = false;
  bool truncate = false;
  bool append = false;
};

// An open file. Reads and writes name their position, which a pipe or a terminal ignores.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File() { Close(); }

  // Not open when the system refuses, or the path is a directory.
  static File Open(const std::string& path, FileAccess access);
  static File Adopt(int descriptor);

  explicit operator bool() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  bool seekable() const { return seekable_; }

  // The number of bytes read, 0 at the end of the file.
  std::optional<size_t> Read(int64_t position, std::span<uint8_t> out) const;
  bool Write(int64_t position, std::span<const uint8_t> data) const;
  std::optional<int64_t> Size() const;
  // False when the system reports a write that failed late.
  bool Close();

 private:
  int descriptor_ = -1;
  bool seekable_ = false;
};

// A whole file in memory. Empty when it could not be mapped.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  // Changes to the bytes stay in this process.
  static MappedFile Open(const std::string& path);
  // Creates or truncates the file, with room reserved on the disk; changes reach the file.
  static MappedFile Create(const std::string& path, int64_t size);

  explicit operator bool() const { return !bytes_.empty(); }
  std::span<uint8_t> bytes() const { return bytes_; }

 private:
  static MappedFile Map(const File& file, int64_t size, int flags);

  std::span<uint8_t> bytes_;
};

bool FileExists(const std::string& path);
// The absolute path with every link, "." and ".." resolved; "" when some part of it does not exist.
std::string ResolvedPath(const std::string& path);
bool IsRegularFile(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
FILE* OpenStdioFile(const std::string& path, const std::string& mode);

// Creates an empty file with a name of its own in the temporary directory; "" on failure.
std::string CreateTemporaryFile(const std::string& prefix);

// Why this thread's last call failed.
std::string LastErrorText();
bool LastErrorIsDiskFull();

}  // namespace veltrip::platform
