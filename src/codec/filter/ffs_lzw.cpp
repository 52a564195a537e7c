/*
 * Runs LZW coding as a stream filter: the constructor makes a decoder or an encoder to suit the
 * direction, and Fill decodes straight into the stream's buffer.
 */
#include "codec/filter/ffs_lzw.h"

namespace veltrip {

FFsLzw::FFsLzw(const Ref<FFs>& file, StreamMode mode, const LzwCodes& codes)
    : FFswEOD(file, mode, std::max(file->FilterBufferSize(), 2 * LzwCodes::kMaxTableSize)) {
  if (IsRead()) {
    decoder_ = std::make_unique<LzwDecoder>(codes);
  } else {
    encoder_ = std::make_unique<LzwEncoder>(codes);
  }
}

Ref<FFsLzw> FFsLzw::Open(Ref<FFs> file, StreamMode mode, bool early_change) {
  return OpenCodes(std::move(file), mode, {.early_change = early_change});
}

Ref<FFsLzw> FFsLzw::OpenCodes(Ref<FFs> file, StreamMode mode, const LzwCodes& codes) {
  RT_ASSERT(mode == FFS_READ || !codes.lsb_first);
  return codes.IsValid() ? Make<FFsLzw>(file, mode, codes) : nullptr;
}

int FFsLzw::Fill() {
  return DeliverDecoded([this](size_t& count) {
    // A false result sets EODFlag, and while that is set the decoder is not asked again.
    if (!EODFlag) EODFlag = !decoder_->Decode(*File, WholeBuffer(), count);
  });
}

}  // namespace veltrip
