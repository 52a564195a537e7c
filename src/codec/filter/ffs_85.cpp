#include "codec/filter/ffs_85.h"

#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr uint32_t kBase = 85;
constexpr int kFirstDigit = '!';
constexpr int kGroupBytes = 4;
constexpr int kGroupDigits = 5;
constexpr int kLineLength = 70;

bool IsSkipped(int character) { return IsWhite(character) || character >= 0x80; }

}  // namespace

Ref<FFs85> FFs85::Open(Ref<FFs> file, StreamMode mode) {
  return Make<FFs85>(std::move(file), mode);
}

int FFs85::Fill() {
  return DeliverDecoded([this](size_t& count) {
    while (!EODFlag) {
      if (held_ == 0) count += DecodeWholeGroups(WholeBuffer().subspan(count));
      // A full buffer still lets white space and an end marker through, so that a reader who takes
      // exactly all the data leaves the source behind the marker.
      const int next = File->PeekC();
      if (BufferSize - count < kGroupBytes && !IsSkipped(next) && next != '~') return;
      count += DecodeCharacter(File->GetC(), Buffer + count);
    }
  });
}

// The common case: five digits in a row in the source's buffer.
size_t FFs85::DecodeWholeGroups(ByteSpan out) {
  const ByteView in = File->Available();
  const size_t limit = std::min(in.size() / kGroupDigits, out.size() / kGroupBytes);
  size_t groups = 0;
  for (; groups < limit; ++groups) {
    uint32_t value = 0;
    bool all_digits = true;
#pragma GCC unroll 5
    for (int i = 0; i < kGroupDigits; ++i) {
      const uint32_t digit = in[groups * kGroupDigits + i] - kFirstDigit;
      all_digits &= digit < kBase;
      value = value * kBase + digit;
    }
    if (!all_digits) break;
    StoreBigEndian<uint32_t>(&out[groups * kGroupBytes], value);
  }
  File->Consume(groups * kGroupDigits);
  return groups * kGroupBytes;
}

// Answers how many bytes the character completed.
size_t FFs85::DecodeCharacter(int character, uint8_t* out) {
  if (IsSkipped(character)) return 0;
  if (const uint32_t digit = character - kFirstDigit; digit < kBase) {
    value_ = value_ * kBase + digit;
    if (++held_ < kGroupDigits) return 0;
  } else if (character != 'z' || held_ != 0) {
    EODFlag = true;
    const int after = character == '~' ? File->GetC() : character;
    return after == '>' || after == kEndOfData ? DecodePartialGroup(out) : 0;
  }
  StoreBigEndian<uint32_t>(out, std::exchange(value_, 0));
  held_ = 0;
  return kGroupBytes;
}

// n digits give n - 1 bytes. Filling up with the highest digit undoes the encoder's rounding down.
size_t FFs85::DecodePartialGroup(uint8_t* out) {
  if (held_ < 2) return 0;
  for (int i = held_; i < kGroupDigits; ++i) value_ = value_ * kBase + (kBase - 1);
  StoreBigEndian<uint32_t>(out, value_);
  return held_ - 1;
}

void FFs85::WriteDigits(int count) {
  std::array<uint8_t, kGroupDigits> digits = {};
  for (int i = kGroupDigits - 1; i >= 0; --i, value_ /= kBase) {
    digits[i] = static_cast<uint8_t>(kFirstDigit + value_ % kBase);
  }
  File->Write(ByteView(digits).first(count));
  column_ += count;
}

void FFs85::FlushBuffer() {
  for (const uint8_t byte : TakePending()) {
    value_ = value_ << 8 | byte;
    if (++held_ < kGroupBytes) continue;
    held_ = 0;
    if (value_ == 0) {
      File->PutC('z');
      ++column_;
    } else {
      WriteDigits(kGroupDigits);
    }
    if (column_ >= kLineLength) {
      File->PutC('\n');
      column_ = 0;
    }
  }
}

void FFs85::WriteTrailer() {
  if (held_ > 0) {
    value_ <<= 8 * (kGroupBytes - held_);
    WriteDigits(held_ + 1);
  }
  File->PutString("~>");
}

}  // namespace veltrip
