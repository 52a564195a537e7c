// The RC4 and AES filters, through which encrypted PDF streams are read and written.
// A wrong key gives garbage, not an error.
#pragma once

#include "codec/crypto/aes.h"
#include "codec/crypto/rc4.h"
#include "stream/ffs_filter.h"

namespace veltrip {

class FFsRC4 final : public FFswEOD {
  GCO_CLASS(FFsRC4, FFswEOD);

 public:
  static Ref<FFsRC4> Open(Ref<FFs> file, const Rc4State& state, StreamMode mode);

 private:
  FFsRC4(Ref<FFs> file, const Rc4State& state, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;

  Rc4State state_;
};

// The enciphered form is that of AES_CbcEncrypt: a vector, then the padded data.
class FFsAES final : public FFswEOD {
  GCO_CLASS(FFsAES, FFswEOD);

 public:
  static Ref<FFsAES> Open(Ref<FFs> file, ByteView key, StreamMode mode);

 private:
  FFsAES(const Ref<FFs>& file, ByteView key, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;

  AesBlock ExchangeVector();

  AesCbc cipher_;
};

}  // namespace veltrip
