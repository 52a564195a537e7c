// Streams on files of the operating system. Each thread opens files through the class that it has
// installed: FFsBase unless told otherwise, or FFsWin32, which differs in modes and errors.
#pragma once

#include <string>

#include "platform/file.h"
#include "stream/ffs.h"
#include "stream/progress.h"

namespace veltrip {

class FFsOS : public FFs {
  GCO_CLASS(FFsOS, FFs);

 public:
  static constexpr SlotCounts kSlots{9, 24};

  // Through the calling thread's class. Null when the file cannot be opened; a file that is only to
  // be read is also sought on the search path.
  static Ref<FFs> Open(const std::string& path, StreamMode mode);
  // Answers the class that was installed before, or null.
  static ClassRecord* Install(ClassRecord* file_class);

  // The path that was opened.
  const std::string& Name() const { return name_; }
  // The callback hears of the read position at every refill.
  void SetProgress(FFS_ProgressProc callback, void* user_data);
  void ReportProgress();

  size_t Write(ByteView data) override;
  void Close() override;
  void Flush() override;
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override;
  int64_t Length() override;

  int Fill() override;
  void FlushBuffer() override;

 protected:
  FFsOS(platform::File file, std::string name, StreamMode mode);

  bool HasFile() const { return static_cast<bool>(file_); }
  [[noreturn]] virtual void RaiseWriteError() const;

 private:
  static void FillTables(MethodTables& tables);

  void WriteOut(ByteView data);

  platform::File file_;
  std::string name_;
  int64_t position_ = 0;  // of ReadLimit while reading, of Buffer while writing
  ProgressReporter progress_;
  int64_t progress_total_ = 0;
};

class FFsBase : public FFsOS {
  GCO_CLASS(FFsBase, FFsOS);

 public:
  // Raises "Failure" for a mode that makes no sense.
  static Ref<FFsBase> Open(const std::string& path, StreamMode mode);

  // Raises "IOError" when the position cannot be reached.
  bool Seek(int64_t offset, SeekOrigin origin = FFS_BEGIN) override;
  int64_t Tell() override;

 protected:
  using FFsOS::FFsOS;

 private:
  static void FillTables(MethodTables& tables);
};

class FFsWin32 final : public FFsOS {
  GCO_CLASS(FFsWin32, FFsOS);

 public:
  static constexpr SlotCounts kSlots{10, 24};

  // Raises "Unimplemented" for the appending modes.
  static Ref<FFsWin32> Open(const std::string& path, StreamMode mode);
  // Takes over an open file; null when it is not open.
  static Ref<FFsWin32> Wrap(platform::File file, StreamMode mode);

  int64_t Length() override;

 private:
  using FFsOS::FFsOS;
  static void FillTables(MethodTables& tables);

  [[noreturn]] void RaiseWriteError() const override;
};

}  // namespace veltrip
