/*
 * Wraps descriptors and mappings in owners that release them, and checks the paths it is given
 * before the system sees them. File does the opening for MappedFile too, whose mapping stays valid
 * after the descriptor is closed. Failures leave their reason in errno, which LastErrorText and
 * LastErrorIsDiskFull read, so those must be called before anything else can change it.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/process.h"

namespace veltrip::platform {
namespace {

constexpr mode_t kNewFilePermissions = 0666;

// The system would stop at a zero byte, and so name another file.
bool IsWholePath(const std::string& path) {
  if (path.find('\0') == std::string::npos) return true;
  errno = ENOENT;
  return false;
}

// Fits calls that answer a negative number and set errno on failure.
template <typename Call>
auto RetryIfInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int OpenFlags(FileAccess access) {
  // Access with neither read nor write opens for reading. O_CLOEXEC keeps the descriptor from
  // programs that this process starts.
  int flags = O_CLOEXEC | (!access.write ? O_RDONLY : access.read ? O_RDWR : O_WRONLY);
  if (access.create) flags |= O_CREAT;
  if (access.truncate) flags |= O_TRUNC;
  if (access.append) flags |= O_APPEND;
  return flags;
}

}  // namespace

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  // The old descriptor moves into `other`, whose destructor closes it. A move constructor starts
  // from a closed file, so there `other` ends up closed.
  std::swap(descriptor_, other.descriptor_);
  std::swap(seekable_, other.seekable_);
  return *this;
}

File File::Open(const std::string& path, FileAccess access) {
  if (!IsWholePath(path)) return {};
  File file = Adopt(RetryIfInterrupted(
      [&] { return open(path.c_str(), OpenFlags(access), kNewFilePermissions); }));
  struct stat status {};
  // The system lets a directory be opened for reading, hence the check; returning an empty File
  // closes the descriptor again.
  if (!file || fstat(file.descriptor_, &status) != 0 || S_ISDIR(status.st_mode)) return {};
  return file;
}

File File::Adopt(int descriptor) {
  File file;
  file.descriptor_ = descriptor;
  // Pipes and terminals refuse lseek, and Read and Write then use the calls that take no position.
  file.seekable_ = file && lseek(descriptor, 0, SEEK_CUR) >= 0;
  return file;
}

std::optional<size_t> File::Read(int64_t position, std::span<uint8_t> out) const {
  // A single successful call may deliver fewer bytes than `out` holds, so callers who need them
  // all have to go on from there.
  const ssize_t count = RetryIfInterrupted([&] {
    return seekable_ ? pread(descriptor_, out.data(), out.size(), position)
                     : read(descriptor_, out.data(), out.size());
  });
  if (count < 0) return std::nullopt;
  return count;
}

bool File::Write(int64_t position, std::span<const uint8_t> data) const {
  while (!data.empty()) {
    // The system may take only part: if 4096 of 10000 bytes are written, the next round writes
    // 5904 at a position 4096 further on.
    const ssize_t count = RetryIfInterrupted([&] {
      return seekable_ ? pwrite(descriptor_, data.data(), data.size(), position)
                       : write(descriptor_, data.data(), data.size());
    });
    // Without progress the loop would never end, and a count of 0 sets no error of its own.
    if (count == 0) errno = ENOSPC;
    if (count <= 0) return false;
    data = data.subspan(count);
    position += count;
  }
  return true;
}

std::optional<int64_t> File::Size() const {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return std::nullopt;
  return status.st_size;
}

bool File::Close() {
  // The descriptor is forgotten before the result is known, so it is not closed twice. Linux has
  // released it even after EINTR, and a retry could hit a number that another thread has since
  // been given.
  return descriptor_ < 0 || close(std::exchange(descriptor_, -1)) == 0 || errno == EINTR;
}

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  std::swap(bytes_, other.bytes_);
  return *this;
}

MappedFile::~MappedFile() {
  if (!bytes_.empty()) munmap(bytes_.data(), bytes_.size());
}

MappedFile MappedFile::Open(const std::string& path) {
  const File file = File::Open(path, {.read = true});
  // An empty file, or one whose size is unknown, gives an empty mapping, because mmap refuses a
  // length of 0.
  return file ? Map(file, file.Size().value_or(0), MAP_PRIVATE) : MappedFile();
}

MappedFile MappedFile::Create(const std::string& path, int64_t size) {
  const File file =
      File::Open(path, {.read = true, .write = true, .create = true, .truncate = true});
  // Without the reservation a full disk would show as a processor fault at some later store.
  if (!file || posix_fallocate(file.descriptor(), 0, size) != 0) return {};
  return Map(file, size, MAP_SHARED);
}

MappedFile MappedFile::Map(const File& file, int64_t size, int flags) {
  MappedFile mapping;
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, file.descriptor(), 0);
  // The span keeps the exact size that was mapped, as the destructor unmaps by it.
  if (address != MAP_FAILED) mapping.bytes_ = {static_cast<uint8_t*>(address), size_t(size)};
  return mapping;
}

bool FileExists(const std::string& path) {
  return IsWholePath(path) && access(path.c_str(), F_OK) == 0;
}

std::string ResolvedPath(const std::string& path) {
  if (path.empty() || !IsWholePath(path)) return "";
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string answer(resolved);
  free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
  return answer;
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return IsWholePath(path) && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool RemoveFile(const std::string& path) { return IsWholePath(path) && unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return IsWholePath(from) && IsWholePath(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

FILE* OpenStdioFile(const std::string& path, const std::string& mode) {
  return IsWholePath(path) ? std::fopen(path.c_str(), mode.c_str()) : nullptr;
}

std::string CreateTemporaryFile(const std::string& prefix) {
  const std::string directory = EnvironmentVariable("TMPDIR");
  std::string path = (directory.empty() ? "/tmp" : directory) + "/" + prefix + "XXXXXX";
  // mkostemp writes the chosen name over the X's in `path`. The temporary File closes the
  // descriptor at once, and the file itself remains.
  return File::Adopt(mkostemp(path.data(), O_CLOEXEC)) ? path : "";
}

std::string LastErrorText() {
  char buffer[256];
  // The GNU strerror_r may answer a fixed text and leave the buffer untouched, so its result is
  // what counts.
  return strerror_r(errno, buffer, sizeof buffer);
}

// A used-up disk quota counts as a full disk.
bool LastErrorIsDiskFull() { return errno == ENOSPC || errno == EDQUOT; }

}  // namespace veltrip::platform
