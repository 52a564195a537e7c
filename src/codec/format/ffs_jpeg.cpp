/*
 * Presents JPEG data as a stream of sample rows. A writer starts its encoder on opening, whereas a
 * reader waits: GetInfo creates the decoder and reads the header on first need, and Fill and Read
 * then get rows through DecodeRows. When the image is complete, EndDecoding drops the decoder and
 * closes the stream. Source can undo a header read as long as the source itself has not moved.
 */
#include "codec/format/ffs_jpeg.h"

#include <algorithm>
#include <atomic>

#include "codec/format/jpeg_codec.h"
#include "runtime/method_tables.h"
#include "runtime/settings.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

constexpr size_t kDecodedBlockSize = 32 * 1024;

constinit std::atomic<int> output_quality = 75;

size_t RowSize(const JpegInfo& info) { return static_cast<size_t>(info.width) * info.components; }

FFsJpeg* CastStream(FFs* stream) { return Cast<FFsJpeg>(stream); }

int32_t GetInfoSlot(FFsJpeg& stream, int32_t* width, int32_t* height, int32_t* components) {
  const std::optional<JpegInfo> info = stream.GetInfo();
  if (!info) return 0;
  *width = info->width;
  *height = info->height;
  *components = info->components;
  // The sign tells whether the source still stands at the start of the JPEG data: 1 if so, -1 if
  // it has moved on. Zero means no image.
  return stream.SourceTouched() ? -1 : 1;
}

}  // namespace

FFsJpeg::FFsJpeg(Ref<FFs> file, StreamMode mode)
    : FFswEOD(std::move(file), mode, HasAny(mode, FFS_READ) ? 0 : kDecodedBlockSize) {}

FFsJpeg::~FFsJpeg() = default;

Ref<FFsJpeg> FFsJpeg::Open(Ref<FFs> file, int width, int height, int components, StreamMode mode) {
  Ref<FFsJpeg> stream =
      Make<FFsJpeg>(std::move(file), HasAny(mode, FFS_READ) ? FFS_READ : FFS_WRITE);
  if (stream->IsRead()) return stream;

  stream->info_ = JpegInfo{width, height, components};
  auto encoder = std::make_unique<JpegEncoder>(stream->File);
  if (const auto error = rt_seh_filter([&] { encoder->Start(*stream->info_, output_quality); })) {
    if (error->code == Error::Failure) return nullptr;
    rt_RethrowException(*error);
  }
  // The encoder is stored only after a successful start, so WriteTrailer has nothing to finish on
  // a stream whose start failed.
  stream->encoder_ = std::move(encoder);
  return stream;
}

int FFsJpeg::SetQuality(int quality) {
  Class();  // or its FactoryInit would overrule this later
  return output_quality.exchange(quality);
}

void FFsJpeg::FactoryInit() { output_quality = ini_GetInt("JpegOutputQuality", output_quality); }

std::optional<JpegInfo> FFsJpeg::GetInfo() {
  // If ReadHeader raised an error, EODFlag is still set, and later calls return nothing instead of
  // parsing again.
  if (info_ || EODFlag || Closed) return info_;
  EODFlag = true;  // stays so when the header is bad
  decoder_ = std::make_unique<JpegDecoder>(File);
  info_ = decoder_->ReadHeader();
  EODFlag = false;
  return info_;
}

bool FFsJpeg::SourceTouched() const {
  return source_touched_ || (decoder_ && decoder_->source_touched());
}

FFs* FFsJpeg::Source() {
  if (decoder_ && !SourceTouched()) {
    // The caller may now read the source, so the decoder and its header are dropped; a later
    // GetInfo starts afresh.
    decoder_.reset();
    info_.reset();
  }
  return File.get();
}

size_t FFsJpeg::DecodeRows(ByteSpan out) {
  const size_t count = decoder_->ReadRows(out);
  if (decoder_->Complete()) EndDecoding();
  FFS_CountWork(count);
  return count;
}

// The buffer stays, with the rows that have not been read yet.
void FFsJpeg::EndDecoding() {
  if (decoder_) WarnOnError([this] { decoder_->Finish(); });
  // This must be saved before the decoder goes, as SourceTouched asks it.
  source_touched_ = SourceTouched();
  decoder_.reset();
  EODFlag = true;
  Closed = 1;
  CloseFileIfUnshared();
}

int FFsJpeg::Fill() {
  if (!IsRead() || !GetInfo() || EODFlag) return EndOfData();
  // The buffer must hold at least one row: 20000 pixels of 3 components need 60000 bytes, more
  // than the default 32768.
  if (!Buffer) AllocateBuffer(std::max(kDecodedBlockSize, RowSize(*info_)));
  return Deliver(DecodeRows(WholeBuffer()));
}

// Whole rows go straight to the caller.
size_t FFsJpeg::Read(ByteSpan out) {
  // Buffered bytes come first, limited to what is unread so that no refill happens here. With
  // 300-byte rows, 50 bytes unread and 1000 wanted, 950 remain for whole rows, and the last return
  // fills any rest through the buffer.
  size_t count = FFs::Read(out.first(std::min(out.size(), Unread())));
  if (count < out.size() && IsRead() && GetInfo() && !EODFlag &&
      out.size() - count >= RowSize(*info_))
    count += DecodeRows(out.subspan(count));
  return count + FFs::Read(out.subspan(count));
}

void FFsJpeg::FlushBuffer() { encoder_->Write(TakePending()); }

void FFsJpeg::WriteTrailer() {
  if (!encoder_) return;
  const auto error = rt_seh_filter([this] { encoder_->Finish(); });
  if (!error) return;
  if (error->code != Error::Failure) rt_RethrowException(*error);  // the destination's own
  rt_Warningf("ignored exception %s:%s", error->code, error->message);
}

void FFsJpeg::Close() {
  if (IsWrite()) return FFswEOD::Close();
  // The stream may have closed itself after the last row, and decoding must not be ended twice.
  if (!Closed) EndDecoding();
}

void FFsJpeg::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Open, kEmptySlot, &CastStream, &SetQuality>(5);
  tables.InstanceSlots<&GetInfoSlot>(21);
}

}  // namespace veltrip
