/*
 * Codes byte runs in both directions of one stream. Reading goes from Fill to DecodeRun until the
 * buffer might not hold another run. Writing goes from FlushBuffer, which groups equal bytes,
 * through EndRun and WriteLiterals to the target. The last run and literals are held back between
 * calls, so Flush and WriteTrailer push them out before they go on.
 */
#include "codec/filter/ffs_rlc.h"

#include <algorithm>

namespace veltrip {
namespace {

constexpr size_t kMaxRun = 128;
constexpr int kEndMarker = 128;
// A length byte above the end marker and its count add up to this.
constexpr int kRepeatBase = 257;

}  // namespace

FFsRlc::FFsRlc(Ref<FFs> file, size_t record_size, StreamMode mode)
    : FFswEOD(std::move(file), mode), record_size_(record_size) {}

Ref<FFsRlc> FFsRlc::Open(Ref<FFs> file, size_t record_size, StreamMode mode) {
  return Make<FFsRlc>(std::move(file), record_size, mode);
}

int FFsRlc::Fill() {
  return DeliverDecoded([this](size_t& count) {
    // The end marker needs no room, so it is taken even when the buffer is nearly full, and
    // EODFlag is set at once.
    while (!EODFlag && (BufferSize - count >= kMaxRun || File->PeekC() == kEndMarker)) {
      count += DecodeRun(Buffer + count);
    }
  });
}

size_t FFsRlc::DecodeRun(uint8_t* out) {
  const int length = File->GetC();
  if (length != kEndOfData && length < kEndMarker) return File->Read({out, length + size_t{1}});
  const int byte = length > kEndMarker ? File->GetC() : kEndOfData;
  EODFlag = byte == kEndOfData;
  // A length byte of 253 repeats the next byte 257 - 253 = 4 times.
  return EODFlag ? 0 : std::fill_n(out, kRepeatBase - length, byte) - out;
}

void FFsRlc::FlushBuffer() {
  for (const uint8_t byte : TakePending()) {
    if (byte != run_byte_ || run_length_ == kMaxRun) EndRun();
    run_byte_ = byte;
    ++run_length_;
    if (++record_fill_ == record_size_) {
      WriteHeldBytes();
      record_fill_ = 0;
    }
  }
}

void FFsRlc::EndRun() {
  if (run_length_ == 1) {
    literals_ += static_cast<char>(run_byte_);
    if (literals_.size() == kMaxRun) WriteLiterals();
  } else if (run_length_ > 1) {
    // The literals came before this run, so they must go out first.
    WriteLiterals();
    File->PutC(static_cast<uint8_t>(kRepeatBase - run_length_));
    File->PutC(run_byte_);
  }
  run_length_ = 0;
}

void FFsRlc::WriteLiterals() {
  if (literals_.empty()) return;
  File->PutC(static_cast<uint8_t>(literals_.size() - 1));
  File->PutString(literals_);
  literals_.clear();
}

void FFsRlc::WriteHeldBytes() {
  EndRun();
  WriteLiterals();
}

void FFsRlc::Flush() {
  if (IsWrite() && IsOpen()) {
    FlushBuffer();
    WriteHeldBytes();
  }
  FFswEOD::Flush();
}

void FFsRlc::WriteTrailer() {
  WriteHeldBytes();
  File->PutC(kEndMarker);
}

}  // namespace veltrip
