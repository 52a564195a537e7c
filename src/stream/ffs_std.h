// Streams on the process's standard input, output and error, which a thread can redirect.
#pragma once

#include <cstdio>

#include "stream/ffs_os.h"

namespace veltrip {

enum class StandardStream : int32_t { kInput, kOutput, kError };

class FFsStd final : public FFsBase {
  GCO_CLASS(FFsStd, FFsBase);

 public:
  static constexpr SlotCounts kSlots{15, 24};

  // Receives each byte written, and -1 for a flush. For input it is passed 0 and answers the next
  // byte, or a negative value at the end.
  using RedirectProc = int32_t (*)(StandardStream which, void* user_data, int32_t byte);

  static Ref<FFsStd> New(StandardStream which);
  static Ref<FFsStd> Stdin() { return New(StandardStream::kInput); }
  static Ref<FFsStd> Stdout() { return New(StandardStream::kOutput); }
  static Ref<FFsStd> Stderr() { return New(StandardStream::kError); }

  // Streams that the calling thread creates while disabled read nothing and write nothing.
  static void Disable();
  static void Enable();
  // Also affects the thread's existing streams. Null ends the redirection.
  static void SetRedirect(RedirectProc callback, void* user_data);

  // The process's own stream stays open.
  void Close() override;
  void Flush() override;
  bool Seek(int64_t, SeekOrigin = FFS_BEGIN) override { return false; }
  int64_t Tell() override { return -1; }

  int Fill() override;
  void FlushBuffer() override;

 private:
  static void FillTables(MethodTables& tables);

  explicit FFsStd(StandardStream which);

  StandardStream which_;
  FILE* file_;
};

}  // namespace veltrip
