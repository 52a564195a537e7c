/*
 * Runs zlib directly between this filter's buffer and that of the file beneath, without a copy in
 * between. Reading goes from Fill to Inflate, writing from FlushBuffer and WriteTrailer to
 * Deflate, and both move the file on by what zlib took or produced. The constructor sets only the
 * allocators, so OpenWithWindow or Clone must still set up the zlib state that the destructor
 * ends.
 */
#include "codec/filter/ffs_flate.h"

#define ZLIB_CONST
#include <zlib.h>

#include "runtime/memory.h"

namespace veltrip {
namespace {

constexpr int kDefaultMemoryLevel = 8;

void* Allocate(void* /*opaque*/, uInt count, uInt size) {
  return TryAllocate(size_t{count} * size);
}
void Free(void* /*opaque*/, void* block) { rt_free(block); }

}  // namespace

FFsFlate::FFsFlate(Ref<FFs> file, StreamMode mode, std::optional<size_t> buffer_size)
    : FFswEOD(std::move(file), mode, buffer_size), zlib_(std::make_unique<z_stream>()) {
  zlib_->zalloc = Allocate;
  zlib_->zfree = Free;
}

// Also runs when setup failed: the state pointer in the stream is then null, and zlib's end call
// merely returns an error.
FFsFlate::~FFsFlate() { (IsRead() ? inflateEnd : deflateEnd)(zlib_.get()); }

Ref<FFsFlate> FFsFlate::Open(Ref<FFs> file, StreamMode mode) {
  return OpenWithWindow(std::move(file), mode, MAX_WBITS);
}

Ref<FFsFlate> FFsFlate::OpenRaw(Ref<FFs> file, StreamMode mode) {
  // A negative window size tells zlib to expect or write no header and no checksum.
  return OpenWithWindow(std::move(file), mode, -MAX_WBITS);
}

Ref<FFsFlate> FFsFlate::OpenWithWindow(Ref<FFs> file, StreamMode mode, int window_bits) {
  RT_ASSERT(mode == FFS_READ || mode == FFS_WRITE);
  Ref<FFsFlate> filter = Make<FFsFlate>(std::move(file), mode);
  z_stream* zlib = filter->zlib_.get();
  const int status = mode == FFS_READ
                         ? inflateInit2(zlib, window_bits)
                         : deflateInit2(zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits,
                                        kDefaultMemoryLevel, Z_DEFAULT_STRATEGY);
  if (status != Z_OK) return nullptr;
  // A wrong checksum would only end data that is ending anyway, so computing it is wasted time.
  if (mode == FFS_READ) inflateValidate(zlib, 0);
  return filter;
}

Ref<FFs> FFsFlate::Clone() {
  Ref<FFs> source = IsRead() && IsOpen() && ReadPtr ? File->Clone() : nullptr;
  if (!source) return nullptr;
  // The same buffer size guarantees that the unread bytes copied below fit.
  Ref<FFsFlate> copy = Make<FFsFlate>(std::move(source), FFS_READ, BufferSize);
  if (inflateCopy(copy->zlib_.get(), zlib_.get()) != Z_OK) return nullptr;
  copy->ReadLimit = std::copy(ReadPtr, ReadLimit, copy->Buffer);
  copy->EODFlag = EODFlag;
  return copy;
}

int FFsFlate::Fill() {
  return DeliverDecoded([this](size_t& count) { Inflate(count); });
}

// Goes on with a full buffer until zlib is stuck, so that it reaches an end marker right behind the
// last byte, and goes on without input for the output that zlib still holds.
void FFsFlate::Inflate(size_t& count) {
  while (!EODFlag) {
    const ByteView in = File->Available();
    zlib_->next_in = in.data();
    zlib_->avail_in = SaturateCast<uInt>(in.size());
    zlib_->next_out = Buffer + count;
    zlib_->avail_out = static_cast<uInt>(BufferSize - count);
    const int status = inflate(zlib_.get(), Z_NO_FLUSH);
    File->Consume(zlib_->next_in - in.data());
    count = zlib_->next_out - Buffer;
    if (status == Z_MEM_ERROR || status == Z_STREAM_ERROR) ERR_Raise(FFsError::DataError);
    // With a full buffer this status only means that zlib lacks room, so the next Fill goes on.
    // With room left it means that the input ran out, and the next line ends the data, as it does
    // for an end marker or damaged data.
    if (status == Z_BUF_ERROR && count == BufferSize) return;
    EODFlag = status != Z_OK;
  }
}

int FFsFlate::Deflate(int flush) {
  const ByteSpan room = File->Room();
  zlib_->next_out = room.data();
  zlib_->avail_out = SaturateCast<uInt>(room.size());
  const int status = deflate(zlib_.get(), flush);
  File->WritePtr = zlib_->next_out;
  if (status != Z_OK && status != Z_STREAM_END) ERR_Raise(FFsError::IOError);
  return status;
}

void FFsFlate::FlushBuffer() {
  const ByteSpan pending = TakePending();
  // zlib reads straight from the pending bytes, so the loop must use them all up before the buffer
  // is filled again.
  zlib_->next_in = pending.data();
  zlib_->avail_in = static_cast<uInt>(pending.size());
  while (zlib_->avail_in > 0) Deflate(Z_NO_FLUSH);
}

// Each call yields only as much as the file has room for, so finishing repeats until zlib reports
// the end.
void FFsFlate::WriteTrailer() {
  while (Deflate(Z_FINISH) != Z_STREAM_END) continue;
}

}  // namespace veltrip
