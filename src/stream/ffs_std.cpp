/*
 * Moves bytes between the stream's buffer and either the thread's redirect callback or a C stdio
 * file. The redirect is looked up at each transfer, so it affects streams that already exist,
 * while the disabled flag counts only when a stream is constructed. The base class gets an empty
 * file, and the methods here use their own FILE pointer.
 */
#include "stream/ffs_std.h"

#include "platform/process.h"
#include "runtime/method_tables.h"
#include "runtime/scope.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

struct ThreadStreams {
  FFsStd::RedirectProc redirect = nullptr;
  void* user_data = nullptr;
  bool disabled = false;
};

constinit ThreadVar<ThreadStreams> thread_streams;

ThreadStreams CurrentStreams() {
  const ThreadStreams* streams = thread_streams.Peek();
  return streams ? *streams : ThreadStreams();
}

}  // namespace

FFsStd::FFsStd(StandardStream which)
    : FFsBase({}, "", which == StandardStream::kInput ? FFS_READ : FFS_WRITE),
      which_(which),
      file_(CurrentStreams().disabled ? nullptr : platform::StandardFile(static_cast<int>(which))) {
}

Ref<FFsStd> FFsStd::New(StandardStream which) { return Make<FFsStd>(which); }

void FFsStd::Disable() { thread_streams.Get().disabled = true; }

void FFsStd::Enable() { thread_streams.Get().disabled = false; }

void FFsStd::SetRedirect(RedirectProc callback, void* user_data) {
  thread_streams.Get().redirect = callback;
  thread_streams.Get().user_data = user_data;
}

int FFsStd::Fill() {
  const ThreadStreams streams = CurrentStreams();
  if (!IsRead() || !(streams.redirect || file_)) return EndOfData();
  size_t count = 0;
  while (count < BufferSize) {
    const int byte =
        streams.redirect ? streams.redirect(which_, streams.user_data, 0) : std::getc(file_);
    if (byte < 0) break;
    Buffer[count++] = byte;
    // Typed input "ab\n" is so delivered as 3 bytes at once. A redirect is asked on until the
    // buffer is full or it answers a negative value.
    if (byte == '\n' && !streams.redirect) break;  // a person may be typing
  }
  // An error after some bytes have arrived does not raise here; those bytes are delivered first.
  if (count == 0 && !streams.redirect && std::ferror(file_)) ERR_Raise(Error::IOError);
  return Deliver(count);
}

void FFsStd::FlushBuffer() {
  const ByteView pending = TakePending();
  if (const ThreadStreams streams = CurrentStreams(); streams.redirect) {
    for (const uint8_t byte : pending) streams.redirect(which_, streams.user_data, byte);
  } else if (file_ && std::fwrite(pending.data(), 1, pending.size(), file_) != pending.size()) {
    ERR_Raise(Error::DiskFull);
  }
}

void FFsStd::Flush() {
  if (Closed || !IsWrite()) return;
  // The pending bytes must go out before the flush is signalled.
  FlushBuffer();
  if (const ThreadStreams streams = CurrentStreams(); streams.redirect) {
    streams.redirect(which_, streams.user_data, -1);
  } else if (file_ && std::fflush(file_) != 0) {
    ERR_Raise(Error::DiskFull);
  }
}

void FFsStd::FillTables(MethodTables& tables) {
  tables.ClassSlots<&FFsStd::New>(5);
  // The order fixes the slots: Disable takes 9 and Stderr 14, the last of the 15 in kSlots.
  tables.ClassSlots<&FFsStd::Disable, &FFsStd::Enable, &FFsStd::SetRedirect, &FFsStd::Stdin,
                    &FFsStd::Stdout, &FFsStd::Stderr>(9);
}

void FFsStd::Close() {
  // Declared before the flush so that the stream still closes when Flush raises.
  const ScopeExit release = [this] { FFs::Close(); };
  Flush();
}

}  // namespace veltrip
