/*
 * Runs RC4 and AES-CBC over buffered stream data. Fill deciphers what it reads from the source,
 * and FlushBuffer enciphers what is pending. RC4 takes any number of bytes, while AES keeps to
 * whole blocks and pads the end.
 */
#include "codec/crypto/ffs_cipher.h"

#include <cstring>

#include "runtime/numeric.h"

namespace veltrip {

FFsRC4::FFsRC4(Ref<FFs> file, const Rc4State& state, StreamMode mode)
    : FFswEOD(std::move(file), mode), state_(state) {}

Ref<FFsRC4> FFsRC4::Open(Ref<FFs> file, const Rc4State& state, StreamMode mode) {
  return Make<FFsRC4>(std::move(file), state, mode);
}

int FFsRC4::Fill() {
  const ByteSpan bytes = WholeBuffer().first(File->Read(WholeBuffer()));
  state_.Crypt(bytes);
  return Deliver(bytes);
}

void FFsRC4::FlushBuffer() {
  const ByteSpan bytes = TakePending();
  state_.Crypt(bytes);
  File->Write(bytes);
}

// The buffer is rounded up to whole blocks, 1008 bytes for 1000, since Fill would otherwise drop
// part of a block in mid-stream. Initialising cipher_ already moves the vector through File.
FFsAES::FFsAES(const Ref<FFs>& file, ByteView key, StreamMode mode)
    : FFswEOD(file, mode,
              DivideRoundingUp(file->FilterBufferSize(), kAesBlockSize) * kAesBlockSize),
      cipher_(key, ExchangeVector(),
              IsRead() ? AesCbc::Direction::kDecrypt : AesCbc::Direction::kEncrypt) {}

Ref<FFsAES> FFsAES::Open(Ref<FFs> file, ByteView key, StreamMode mode) {
  return Make<FFsAES>(file, key, mode);
}

// Reads the vector that starts the data, or makes and writes one.
AesBlock FFsAES::ExchangeVector() {
  AesBlock vector = {};
  if (IsRead()) {
    File->Read(vector);
  } else {
    vector = AES_RandomVector();
    File->Write(vector);
  }
  return vector;
}

int FFsAES::Fill() {
  // A partial block cannot be deciphered. It is usually a line end that /Length took in.
  size_t count = File->Read(WholeBuffer());
  count -= count % kAesBlockSize;
  const ByteSpan bytes = WholeBuffer().first(count);
  cipher_.Crypt(bytes);
  // Only the last block carries padding, so it is cut off once the source has no more data.
  return Deliver(File->HasData() ? count : count - AES_PadLength(bytes));
}

void FFsAES::FlushBuffer() {
  const ByteSpan pending = TakePending();
  const size_t held = pending.size() % kAesBlockSize;
  const ByteSpan blocks = pending.first(pending.size() - held);
  cipher_.Crypt(blocks);
  File->Write(blocks);
  // The incomplete block stays pending until later bytes or the trailer complete it.
  std::memmove(Buffer, pending.last(held).data(), held);
  WritePtr = Buffer + held;
}

void FFsAES::WriteTrailer() {
  // Needs less than a block pending, as FlushBuffer leaves it: 5 bytes get 11 bytes of value 11,
  // none get 16 of value 16.
  const size_t pad = kAesBlockSize - (WritePtr - Buffer);
  WritePtr = std::fill_n(WritePtr, pad, pad);
  FlushBuffer();
}

}  // namespace veltrip
