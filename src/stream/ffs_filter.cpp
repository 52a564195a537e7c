#include "stream/ffs_filter.h"

#include "stream/progress.h"

namespace veltrip {
namespace {

void InvertBits(ByteSpan bytes) {
  for (uint8_t& byte : bytes) byte = ~byte;
}

}  // namespace

FFsFilter::FFsFilter(Ref<FFs> file, StreamMode mode, std::optional<size_t> buffer_size)
    : FFs(mode, buffer_size ? *buffer_size : file->FilterBufferSize()) {
  StackOn(std::move(file));
}

void FFsFilter::StackOn(Ref<FFs> file) {
  File = std::move(file);
  depth_ = File->ChainDepth() + 1;
  if (depth_ > kMaxChainDepth) ERR_Raise(Error::LimitCheck);
}

void FFsFilter::Close() {
  if (Closed) return;
  std::optional<ErrorRecord> error;
  if (IsWrite()) {
    error = rt_seh_filter([this] {
      FFs::Flush();
      WriteTrailer();
      File->Flush();
    });
  }
  FFs::Close();
  const auto closing_error = rt_seh_filter([this] { CloseFileIfUnshared(); });
  if (error || closing_error) rt_RethrowException(error ? *error : *closing_error);
}

void FFsFilter::CloseFileIfUnshared() {
  if (File && File->RefCount() == 1) File->Close();
}

void FFsFilter::Flush() {
  if (Closed) return;
  FFs::Flush();
  File->Flush();
}

int64_t FFsFilter::Tell() {
  const int64_t below = File->Tell();
  if (below < 0) return -1;
  return IsWrite() ? below + (WritePtr - Buffer) : below - static_cast<int64_t>(Unread());
}

Ref<FFs> FFsFilter::SetBase(Ref<FFs> stream) {
  if (File == Base()) return std::exchange(File, std::move(stream));
  return File->SetBase(std::move(stream));
}

void FFswEOD::Flush() {
  if (IsWrite()) return FFsFilter::Flush();
  while (HasData()) Consume(Unread());
}

int FFswEOD::DeliverDecoded(FunctionRef<void(size_t& count)> decode) {
  size_t count = 0;
  if (!deferred_error_) deferred_error_ = rt_seh_filter([&] { decode(count); });
  if (deferred_error_ && count == 0) rt_RethrowException(*std::exchange(deferred_error_, {}));
  FFS_CountDecoded(count);
  return Deliver(count);
}

FFsInPlace::FFsInPlace(Ref<FFs> file, StreamMode mode, Transform transform)
    : FFsFilter(std::move(file), mode), transform_(transform) {}

int FFsInPlace::Fill() {
  const size_t count = File->Read(WholeBuffer());
  transform_({Buffer, count});
  return Deliver(count);
}

void FFsInPlace::FlushBuffer() {
  const ByteSpan pending = TakePending();
  transform_(pending);
  File->Write(pending);
}

Ref<FFsInvert> FFsInvert::Open(Ref<FFs> file, StreamMode mode) {
  return Make<FFsInvert>(std::move(file), mode, InvertBits);
}

Ref<FFsByteSwap> FFsByteSwap::Open(Ref<FFs> file, StreamMode mode) {
  return Make<FFsByteSwap>(std::move(file), mode, SwapBytePairs);
}

}  // namespace veltrip
