#include "stream/ffs_os.h"

#include <algorithm>

#include "runtime/method_tables.h"
#include "runtime/scope.h"
#include "runtime/text.h"
#include "runtime/thread_var.h"
#include "stream/search_path.h"

// A stream that is both read and written has one buffer for the two. While it reads it offers no
// room, and while it writes no bytes, so a change of direction passes through Fill or FlushBuffer.

namespace veltrip {
namespace {

constexpr size_t kFileBufferSize = 32 * 1024;
constexpr StreamMode kUpdate = FFS_READ | FFS_WRITE;

struct OpenMode {
  StreamMode mode;
  platform::FileAccess access;
  bool searches = false;
};

constexpr platform::FileAccess kReplace{.write = true, .create = true, .truncate = true};
constexpr platform::FileAccess kReplaceAndRead{true, true, true, true};

constexpr OpenMode kBaseModes[] = {
    {FFS_READ, {.read = true}, true},
    {FFS_WRITE, kReplace},
    {FFS_WRITE | FFS_CREATE, kReplace},
    {FFS_WRITE | FFS_APPEND, {.write = true, .create = true, .append = true}},
    {kUpdate, {.read = true, .write = true}},
    {kUpdate | FFS_APPEND, {.read = true, .write = true, .create = true, .append = true}},
    {kUpdate | FFS_CREATE, kReplaceAndRead},
};

constexpr OpenMode kWin32Modes[] = {
    {FFS_READ, {.read = true}, true},
    {FFS_WRITE, kReplace},
    {kUpdate, {.read = true, .write = true, .create = true}, true},
    {kUpdate | FFS_CREATE, kReplaceAndRead},
};

constinit ThreadVar<ClassRecord*> installed_class;

const OpenMode& FindMode(std::span<const OpenMode> modes, StreamMode mode, ErrorCode unsupported) {
  const auto found = std::ranges::find(modes, mode, &OpenMode::mode);
  if (found == modes.end()) ERR_Raise(unsupported);
  return *found;
}

template <typename Stream>
Ref<Stream> OpenFile(std::string path, const OpenMode& how) {
  platform::File file = platform::File::Open(path, how.access);
  if (!file && how.searches) {
    if (auto found = FFS_ApplySearchPath(path))
      file = platform::File::Open(path = *found, how.access);
  }
  return file ? Make<Stream>(std::move(file), std::move(path), how.mode | FFS_RANDOM) : nullptr;
}

template <typename Stream>
Ref<FFs> OpenSlot(const char* path, StreamMode mode) {
  return Stream::Open(NarrowPath(path), mode);
}

template <typename Stream>
Ref<FFs> OpenWideSlot(const char16_t* path, StreamMode mode) {
  return Stream::Open(Utf16ToUtf8(path), mode);
}

// Only the library can make the inside of a file stream.
ObjectHeader* RefuseNew(uint8_t*, size_t) { return nullptr; }

Ref<FFsWin32> WrapSlot(intptr_t descriptor, StreamMode mode) {
  return descriptor > 0 ? FFsWin32::Wrap(platform::File::Adopt(static_cast<int>(descriptor)), mode)
                        : nullptr;
}

ClassRecord* InstallSlot(ClassRecord*, ClassRecord* file_class) {
  return FFsOS::Install(file_class);
}

}  // namespace

FFsOS::FFsOS(platform::File file, std::string name, StreamMode mode)
    : FFs(mode, file ? kFileBufferSize : kDefaultBufferSize),
      file_(std::move(file)),
      name_(std::move(name)) {
  if (HasAny(mode, FFS_APPEND) && !IsRead()) position_ = file_.Size().value_or(0);
}

Ref<FFs> FFsOS::Open(const std::string& path, StreamMode mode) {
  ClassRecord* const* installed = installed_class.Peek();
  if (!installed || !*installed) return FFsBase::Open(path, mode);
  if (Contains(path, {"\0", 1})) return nullptr;
  constexpr int kOpenSlot = 5;
  return Ref<FFs>::Adopt(FromHeader<FFs>(
      CallClassSlot<ObjectHeader*>(GCO_Class(*installed), kOpenSlot, path.c_str(), mode)));
}

ClassRecord* FFsOS::Install(ClassRecord* file_class) {
  return std::exchange(installed_class.Get(), file_class);
}

void FFsOS::SetProgress(FFS_ProgressProc callback, void* user_data) {
  progress_ = {callback, user_data};
  progress_total_ = Length();
}

void FFsOS::ReportProgress() { progress_.Report(position_, progress_total_); }

int FFsOS::Fill() {
  if (!file_ || !IsRead()) return EndOfData();
  ReportProgress();
  WriteOut(TakePending());
  WriteLimit = Buffer;
  const std::optional<size_t> count = file_.Read(position_, WholeBuffer());
  if (!count) ERR_Raise(Error::IOError);
  position_ += static_cast<int64_t>(*count);
  return Deliver(*count);
}

void FFsOS::FlushBuffer() {
  position_ -= static_cast<int64_t>(Unread());
  DiscardInput();
  WriteLimit = Buffer + BufferSize;
  WriteOut(TakePending());
}

size_t FFsOS::Write(ByteView data) {
  if (!file_ || !IsWrite() || data.size() < BufferSize) return FFs::Write(data);
  FlushBuffer();
  WriteOut(data);
  return data.size();
}

void FFsOS::WriteOut(ByteView data) {
  if (data.empty()) return;
  if (!file_.Write(position_, data)) RaiseWriteError();
  position_ = HasAny(Mode, FFS_APPEND) ? file_.Size().value_or(0) : position_ + std::ssize(data);
}

void FFsOS::RaiseWriteError() const { ERR_Raise(Error::DiskFull); }

void FFsOS::Flush() {
  if (!file_) return;
  if (IsWrite()) return FFs::Flush();
  if (file_.seekable()) {
    Seek(0, FFS_END);
  } else {
    Skip(SIZE_MAX);
  }
}

void FFsOS::Close() {
  if (Closed) return;
  const ScopeExit release = [this] {
    file_.Close();
    FFs::Close();
  };
  if (!IsWrite()) return;
  Flush();
  if (!file_.Close()) RaiseWriteError();
}

bool FFsOS::Seek(int64_t offset, SeekOrigin origin) {
  if (!file_) return false;
  FFs::Flush();
  const std::optional<int64_t> target = SeekTarget(offset, origin, *this);
  if (!target) return false;
  if (ReadPtr && *target <= position_ && position_ - *target <= ReadLimit - Buffer) {
    ReadPtr = ReadLimit - (position_ - *target);
    return true;
  }
  if (!file_.seekable() && *target != position_) return false;
  position_ = *target;
  DiscardInput();
  return true;
}

int64_t FFsOS::Tell() {
  return file_ ? position_ - static_cast<int64_t>(Unread()) + (WritePtr - Buffer) : 0;
}

int64_t FFsOS::Length() {
  if (!file_) return 0;
  FFs::Flush();
  const std::optional<int64_t> size = file_.Size();
  if (!size) ERR_Raise(Error::IOError);
  return *size;
}

void FFsOS::FillTables(MethodTables& tables) {
  tables.ClassSlots<&OpenSlot<FFsOS>, &InstallSlot, &RefuseNew, &OpenWideSlot<FFsOS>>(5);
  tables.InstanceSlots<&FFsOS::Name, &FFsOS::SetProgress, &FFsOS::ReportProgress>(21);
}

Ref<FFsBase> FFsBase::Open(const std::string& path, StreamMode mode) {
  return OpenFile<FFsBase>(path, FindMode(kBaseModes, mode, Error::Failure));
}

bool FFsBase::Seek(int64_t offset, SeekOrigin origin) {
  if (HasFile() && !FFsOS::Seek(offset, origin)) ERR_Raise(Error::IOError);
  return true;
}

int64_t FFsBase::Tell() {
  if (!HasFile()) ERR_Raise(Error::IOError);
  return FFsOS::Tell();
}

void FFsBase::FillTables(MethodTables& tables) {
  tables.ClassSlots<&OpenSlot<FFsBase>, kEmptySlot, kEmptySlot, &OpenWideSlot<FFsBase>>(5);
}

Ref<FFsWin32> FFsWin32::Open(const std::string& path, StreamMode mode) {
  return OpenFile<FFsWin32>(path, FindMode(kWin32Modes, mode, Error::Unimplemented));
}

Ref<FFsWin32> FFsWin32::Wrap(platform::File file, StreamMode mode) {
  return file ? Make<FFsWin32>(std::move(file), "", mode | FFS_RANDOM) : nullptr;
}

int64_t FFsWin32::Length() {
  if (!HasFile()) ERR_Raise(Error::UndefinedResult);
  return FFsOS::Length();
}

void FFsWin32::RaiseWriteError() const {
  if (platform::LastErrorIsDiskFull()) ERR_Raise(Error::DiskFull);
  ERR_RaiseMsg(Error::IOError, platform::LastErrorText());
}

void FFsWin32::FillTables(MethodTables& tables) {
  tables
      .ClassSlots<&OpenSlot<FFsWin32>, kEmptySlot, kEmptySlot, &OpenWideSlot<FFsWin32>, &WrapSlot>(
          5);
}

}  // namespace veltrip
