#include "codec/filter/ffs_hex.h"

#include "runtime/method_tables.h"
#include "runtime/text.h"

namespace veltrip {

Ref<FFsHex> FFsHex::Open(Ref<FFs> file, StreamMode mode) {
  return Make<FFsHex>(std::move(file), mode);
}

void FFsHex::FillTables(MethodTables& tables) { tables.ClassSlots<&FFsHex::Open>(5); }

// The value of the next digit, which stays unread; -1, with EODFlag set, at the end of the data.
inline int FFsHex::PeekDigit() {
  while (IsWhite(File->PeekC())) File->Consume(1);
  const int byte = File->PeekC();
  const int value = HexDigitValue(byte);
  if (value < 0) EODFlag = true;
  if (byte == '>') File->Consume(1);
  return value;
}

int FFsHex::Fill() {
  return DeliverDecoded([this](size_t& count) {
    // Looking for a digit before testing for room finds an end marker right behind a full buffer.
    for (int high = 0; !EODFlag && (high = PeekDigit()) >= 0 && count < BufferSize;) {
      File->Consume(1);
      const int low = PeekDigit();
      if (low >= 0) File->Consume(1);
      Buffer[count++] = static_cast<uint8_t>(high * 16 + std::max(low, 0));
    }
  });
}

void FFsHex::FlushBuffer() {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  constexpr int kLineLength = 64;
  for (const uint8_t byte : TakePending()) {
    File->PutC(kDigits[byte >> 4]);
    File->PutC(kDigits[byte & 0xF]);
    column_ = (column_ + 2) % kLineLength;
    if (column_ == 0) File->PutC('\n');
  }
}

}  // namespace veltrip
