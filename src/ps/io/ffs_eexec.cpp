/*
 * Decrypts or encrypts with a 16-bit running key, each byte of which depends on the cipher bytes
 * before it. Open passes the four lead bytes through the key, and in doing so settles whether the
 * source is binary or hexadecimal. After that, Fill serves readers of the buffer one word at a
 * time, while Read decrypts straight into the caller's memory; both advance the same key_, so no
 * cipher byte may be skipped or taken twice.
 */
#include "ps/io/ffs_eexec.h"

#include <algorithm>
#include <array>

#include "runtime/scope.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

// Published with the font format; they guard nothing.
constexpr uint16_t kInitialKey = 55665;
constexpr uint32_t kMultiplier = 52845;
constexpr uint32_t kIncrement = 22719;
constexpr size_t kLeadByteCount = 4;

// The unsigned constants matter: (255 + 65535) * 52845 is 3476672550, which fits 32 unsigned bits
// but would overflow an int. The cast keeps the low 16 bits.
uint16_t NextKey(uint16_t key, uint8_t cipher) {
  return static_cast<uint16_t>((cipher + key) * kMultiplier + kIncrement);
}

bool IsLeadingSpace(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

}  // namespace

FFsEExec::FFsEExec(Ref<FFs> file, StreamMode mode)
    : FFswEOD(std::move(file), mode), key_(kInitialKey) {}

Ref<FFsEExec> FFsEExec::Open(Ref<FFs> source) {
  if (!source->IsRead()) return nullptr;
  Ref<FFsEExec> filter = Make<FFsEExec>(std::move(source), FFS_READ);
  return filter->SkipLeadBytes() ? filter : nullptr;
}

Ref<FFsEExec> FFsEExec::NewEncoder(Ref<FFs> target) {
  // With the initial key, the first zero is written as 55665 >> 8, which is 217 and no hexadecimal
  // character.
  Ref<FFsEExec> filter = Make<FFsEExec>(std::move(target), FFS_WRITE);
  // A zero does not become a hexadecimal digit, so readers will see the binary form.
  filter->Write(std::array<uint8_t, kLeadByteCount>{});
  return filter;
}

bool FFsEExec::SkipLeadBytes() {
  while (IsLeadingSpace(File->PeekC())) File->Consume(1);
  std::array<uint8_t, kLeadByteCount> lead{};
  if (File->Read(lead) < lead.size()) return false;
  is_hex_ = std::ranges::all_of(lead, [](uint8_t byte) { return HexDigitValue(byte) >= 0; });
  if (!is_hex_) {
    for (const uint8_t cipher : lead) key_ = NextKey(key_, cipher);
    return true;
  }

  // In hexadecimal form the four bytes already read are only two cipher bytes, so four more digits
  // are fetched to complete the lead.
  std::array<int, 2 * kLeadByteCount> digits{};
  for (size_t i = 0; i < digits.size(); ++i) {
    digits[i] = i < lead.size() ? HexDigitValue(lead[i]) : NextHexDigit();
  }
  for (size_t i = 0; i < digits.size(); i += 2)
    key_ = NextKey(key_, digits[i] * 16 + digits[i + 1]);
  return digits.back() != kEndOfData;
}

inline int FFsEExec::NextHexDigit() {
  for (int byte = File->GetC(); byte != kEndOfData; byte = File->GetC()) {
    if (const int digit = HexDigitValue(byte); digit >= 0) return digit;
  }
  return kEndOfData;
}

inline int FFsEExec::NextCipherByte() {
  if (!is_hex_) return File->GetC();
  const int high = NextHexDigit();
  // An odd digit at the end of the data counts as the high half: a lone "7" gives 0x70.
  return high == kEndOfData ? kEndOfData : high * 16 + std::max(NextHexDigit(), 0);
}

template <bool kStopAtBlank>
size_t FFsEExec::Decrypt(ByteSpan out) {
  uint16_t key = key_;
  // Stores the key on every way out, also when the source raises, so that it matches the cipher
  // bytes already taken.
  const ScopeExit keep_key([&] { key_ = key; });
  size_t count = 0;
  while (count < out.size()) {
    const int cipher = NextCipherByte();
    if (cipher == kEndOfData) break;
    const auto plain = static_cast<uint8_t>(cipher ^ (key >> 8));
    key = NextKey(key, static_cast<uint8_t>(cipher));
    out[count++] = plain;
    // A blank or control byte ends the word and is delivered with it. As the very first byte it
    // does not, so a single leading blank comes together with the word after it.
    if (kStopAtBlank && plain <= ' ' && count > 1) break;
  }
  return count;
}

int FFsEExec::Fill() { return Deliver(IsRead() ? Decrypt<true>(WholeBuffer()) : 0); }

size_t FFsEExec::Read(ByteSpan out) {
  if (!ReadPtr || !IsRead()) return 0;
  // Bytes left in the buffer are plain text already and come first; only the rest is decrypted,
  // without stopping at blanks.
  const size_t buffered = FFs::Read(out.first(std::min(out.size(), Unread())));
  return buffered + Decrypt<false>(out.subspan(buffered));
}

void FFsEExec::FlushBuffer() {
  const ByteSpan pending = TakePending();
  for (uint8_t& byte : pending) {
    byte ^= key_ >> 8;
    // The key advances by the encrypted byte, as in Decrypt, so this must follow the XOR.
    key_ = NextKey(key_, byte);
  }
  File->Write(pending);
}

}  // namespace veltrip
