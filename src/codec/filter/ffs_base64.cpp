/*
 * Turns four six-bit digits into three bytes and back. Fill decodes the digits that ReadDigit
 * finds between other characters. FlushBuffer gathers bytes in group_, which WriteGroup writes
 * once it holds three, or earlier when Flush asks for it.
 */
#include "codec/filter/ffs_base64.h"

#include "runtime/method_tables.h"

namespace veltrip {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kGroupBytes = 3;
constexpr int kGroupDigits = 4;
constexpr int kDigitBits = 6;

}  // namespace

FFsBase64::FFsBase64(Ref<FFs> file, StreamMode mode, bool url_safe, bool percent_pad)
    : FFsFilter(std::move(file), mode),
      alphabet_(url_safe ? kUrlAlphabet : kAlphabet),
      percent_pad_(percent_pad) {}

Ref<FFsBase64> FFsBase64::Open(Ref<FFs> file, StreamMode mode) {
  return Make<FFsBase64>(std::move(file), mode, false, false);
}

Ref<FFsBase64> FFsBase64::OpenVariant(Ref<FFs> file, StreamMode mode, bool percent_pad) {
  return Make<FFsBase64>(std::move(file), mode, true, percent_pad);
}

void FFsBase64::FillTables(MethodTables& tables) {
  tables.ClassSlots<&FFsBase64::Open, kEmptySlot, &FFsBase64::OpenVariant>(5);
}

void FFsBase64::Reset() {
  if (IsRead() && IsOpen()) DiscardInput();
}

int FFsBase64::ReadDigit() {
  for (int byte = File->GetC(); byte != kEndOfData; byte = File->GetC()) {
    const size_t value = alphabet_.find(static_cast<char>(byte));
    if (value != std::string_view::npos) return static_cast<int>(value);
    // Takes the rest of "%3D" along, since 3 and D are digits of the alphabet themselves.
    if (byte == '%' && percent_pad_) File->Skip(2);
  }
  return kEndOfData;
}

int FFsBase64::Fill() {
  // bits and bit_count do not outlive the call, so a full buffer must end between groups: of 1024
  // bytes, 1023 are used.
  const size_t whole_groups = BufferSize - BufferSize % kGroupBytes;
  size_t count = 0;
  uint32_t bits = 0;
  int bit_count = 0;
  for (int digit = 0; count < whole_groups && (digit = ReadDigit()) != kEndOfData;) {
    bits = bits << kDigitBits | digit;
    bit_count += kDigitBits;
    // Two digits at the end give 12 bits: one byte, and four bits that are dropped.
    if (bit_count >= 8) Buffer[count++] = static_cast<uint8_t>(bits >> (bit_count -= 8));
  }
  return Deliver(count);
}

void FFsBase64::WriteGroup() {
  if (held_ == 0) return;
  // Left-aligns a short group: the single byte 'M' becomes 0x4D0000 and gives "TQ==", or
  // "TQ%3D%3D" with percent_pad_.
  group_ <<= 8 * (kGroupBytes - held_);
  for (int digit = 0; digit < kGroupDigits; ++digit) {
    if (digit <= held_) {
      // The remainder by 64 keeps six bits, so what earlier groups left higher up in group_ has no
      // effect.
      File->PutC(alphabet_[(group_ >> kDigitBits * (kGroupDigits - 1 - digit)) % alphabet_.size()]);
    } else {
      File->PutString(percent_pad_ ? "%3D" : "=");
    }
  }
  held_ = 0;
}

void FFsBase64::FlushBuffer() {
  for (const uint8_t byte : TakePending()) {
    group_ = group_ << 8 | byte;
    if (++held_ == kGroupBytes) WriteGroup();
  }
}

void FFsBase64::Flush() {
  if (IsWrite() && IsOpen()) {
    FlushBuffer();
    // Pads and writes the one or two bytes that FlushBuffer may have kept back.
    WriteGroup();
  }
  FFsFilter::Flush();
}

}  // namespace veltrip
