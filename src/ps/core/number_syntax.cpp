/*
 * Turns numbers, spelled as text or packed in binary arrays, into integer or real objects. Text is
 * consumed from the front by a cursor: digits before and after the point gather in one double, and
 * the power of ten is applied once at the end. Binary input has its header measured and checked
 * first, after which elements are read through the format that the header names. Malformed input
 * gives nothing, while a real out of range raises an error.
 */
#include "ps/core/number_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "runtime/pse.h"

namespace veltrip {
namespace {

constexpr int kMinRadix = 2;
constexpr int kMaxRadix = 36;
// Far beyond any real, and small enough not to overflow while digits are added.
constexpr int kExponentLimit = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  // Not a digit: this value fails the caller's test against any permitted radix.
  return kMaxRadix;
}

// Reads a number's text from left to right.
class NumberText {
 public:
  explicit NumberText(std::string_view text) : rest_(text) {}

  std::string_view Rest() const { return rest_; }

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // Whether a minus sign was there.
  bool TakeSign() { return !Take('+') && Take('-'); }

  // Appends decimal digits to `value` and answers how many there were.
  int TakeDigits(double& value) {
    int count = 0;
    for (; !rest_.empty() && IsDigit(rest_.front()); rest_.remove_prefix(1), ++count) {
      // Continues from what `value` already holds, so "12.5" read in two calls leaves 125.
      value = value * 10 + (rest_.front() - '0');
    }
    return count;
  }

 private:
  std::string_view rest_;
};

std::optional<PsObject> ParseRadixDigits(std::string_view digits, double radix) {
  // The radix is still a double here, so a huge one is refused before it is cast.
  if (digits.empty() || radix < kMinRadix || radix > kMaxRadix) return std::nullopt;
  uint32_t value = 0;
  for (const char c : digits) {
    if (DigitValue(c) >= radix) return std::nullopt;
    value = value * static_cast<uint32_t>(radix) + DigitValue(c);
  }
  // Bit patterns above the signed range turn negative: 16#FFFFFFFF is -1.
  return PsObject::Integer(static_cast<int32_t>(value));
}

// `exponent` must not be negative, as it indexes the table.
double PowerOfTen(int exponent) {
  static constexpr std::array<double, 10> kSmall = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  return exponent < std::ssize(kSmall) ? kSmall[exponent] : std::pow(10.0, exponent);
}

PsObject ScaledReal(double digits, int exponent) {
  // Zero times an infinite power would be NaN and raise limitcheck, so 0e400 returns here.
  if (digits == 0) return PsObject::Real(digits);
  const double value =
      exponent < 0 ? digits / PowerOfTen(-exponent) : digits * PowerOfTen(exponent);
  const PsObject real = PsObject::Real(value);
  // Tested after narrowing to float: 1e39 is finite as a double but not as a real.
  if (!std::isfinite(real.AsNumber())) ERR_Raise(PSE::limitcheck);
  return real;
}

}  // namespace

std::optional<PsObject> PSCAN_ParseNumber(std::string_view text) {
  NumberText number(text);
  const bool negative = number.TakeSign();
  double digits = 0;
  const int whole_digits = number.TakeDigits(digits);
  // A signed radix number is refused: its "#" stays unread and fails the check for leftover text.
  if (whole_digits > 0 && IsDigit(text.front()) && number.Take('#')) {
    return ParseRadixDigits(number.Rest(), digits);
  }

  bool is_real = number.Take('.');
  const int fraction_digits = is_real ? number.TakeDigits(digits) : 0;
  // "5." and ".5" pass, but "-" and "." have no digits.
  if (whole_digits + fraction_digits == 0) return std::nullopt;
  int exponent = 0;
  if (number.Take('e') || number.Take('E')) {
    const int sign = number.TakeSign() ? -1 : 1;
    double magnitude = 0;
    if (number.TakeDigits(magnitude) == 0) return std::nullopt;
    // Clamped while still a double, because casting one beyond the range of int is undefined.
    exponent = sign * static_cast<int>(std::min<double>(magnitude, kExponentLimit));
    is_real = true;
  }
  if (!number.Rest().empty()) return std::nullopt;

  // The sign comes before the range test, so -2147483648 stays an integer while 2147483648 becomes
  // a real.
  if (negative) digits = -digits;
  using Limits = std::numeric_limits<int32_t>;
  if (is_real || digits < Limits::min() || digits > Limits::max()) {
    return ScaledReal(digits, exponent - fraction_digits);
  }
  return PsObject::Integer(static_cast<int32_t>(digits));
}

uint32_t PsNumberFormat::ReadUnsigned(std::span<const uint8_t> bytes) const {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Bytes 01 02 give 258, or 513 when the low byte is first.
    value = value << 8 | bytes[low_first_ ? bytes.size() - 1 - i : i];
  }
  return value;
}

PsObject PsNumberFormat::Read(std::span<const uint8_t> bytes) const {
  // The caller must supply at least Size() bytes.
  return FromBits(ReadUnsigned(bytes.first(Size())));
}

PsObject PsNumberFormat::FromBits(uint32_t bits) const {
  if (!IsFixedPoint()) {
    const auto real = std::bit_cast<float>(bits);
    if (!std::isfinite(real)) ERR_Raise(PSE::undefinedresult);
    return PsObject::Real(real);
  }
  // The 16-bit cast extends the sign: 0xFFFF is -1.
  const int32_t value = Size() == 2 ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
  // Form 34 means two bytes with 2 fraction bits, so 5 reads as 1.25.
  const int fraction_bits = form_ % kInteger16;
  if (fraction_bits == 0) return PsObject::Integer(value);
  return PsObject::Real(std::ldexp(value, -fraction_bits));
}

std::optional<size_t> PSCAN_NumArraySize(std::span<const uint8_t> header) {
  if (header.size() < kPsNumberArrayHeaderSize || header[0] != kPsNumberArrayToken) {
    return std::nullopt;
  }
  const PsNumberFormat format(header[1]);
  if (!format.IsValid()) return std::nullopt;
  // The count is in the array's own byte order. Three 16-bit elements make 4 + 3 * 2 = 10 bytes.
  return kPsNumberArrayHeaderSize + format.ReadUnsigned(header.subspan(2, 2)) * format.Size();
}

std::optional<std::vector<PsObject>> PSCAN_DecodeNumArray(std::span<const uint8_t> data) {
  // An empty result also differs from the size, so this refuses bad headers too and makes data[1]
  // readable.
  if (PSCAN_NumArraySize(data) != data.size()) return std::nullopt;
  const PsNumberFormat format(data[1]);
  std::vector<PsObject> numbers;
  for (size_t at = kPsNumberArrayHeaderSize; at < data.size(); at += format.Size()) {
    numbers.push_back(format.Read(data.subspan(at)));
  }
  return numbers;
}

std::vector<float> PSCAN_NumberList(const PsObject& operand) {
  std::optional<std::vector<PsObject>> decoded;
  if (operand.IsString()) decoded = PSCAN_DecodeNumArray(operand.AsString());
  // Views `decoded`, which must outlive it. A string that did not decode raises typecheck in
  // AsArray.
  const std::span<const PsObject> elements = decoded ? *decoded : operand.AsArray();
  std::vector<float> numbers(elements.size());
  std::ranges::transform(elements, numbers.begin(), &PsObject::AsNumber);
  return numbers;
}

}  // namespace veltrip
