#include "runtime/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "runtime/text.h"
#include "veltrip/text.h"

namespace veltrip {
namespace {

constexpr int kDefaultDecimals = 6;
constexpr int kMaxDecimals = 16;
constexpr int kMaxWidth = 1 << 20;

struct Directive {
  enum class Size { kShort, kInt, kLongLong };

  bool left = false;
  bool zeros = false;
  char positive_sign = 0;
  int width = 0;
  std::optional<int> precision;
  Size size = Size::kInt;
};

int Length(std::string_view text) { return static_cast<int>(text.size()); }

std::string Digits(uint64_t value, int base = 10) {
  char digits[24];
  return {digits, std::to_chars(digits, std::end(digits), value, base).ptr};
}

std::string ZeroPadded(std::string digits, int length) {
  return digits.insert(0, std::max(0, length - Length(digits)), '0');
}

uint64_t PowerOfTen(int exponent) { return exponent > 0 ? 10 * PowerOfTen(exponent - 1) : 1; }

std::string FixedPoint(double magnitude, int decimals) {
  if (!std::isfinite(magnitude)) return std::isnan(magnitude) ? "nan" : "inf";
  double whole = std::floor(magnitude);
  const uint64_t scale = PowerOfTen(decimals);
  auto fraction =
      static_cast<uint64_t>(std::round((magnitude - whole) * static_cast<double>(scale)));
  if (fraction >= scale) {
    whole += 1;
    fraction -= scale;
  }
  char digits[320];
  std::string text(digits,
                   std::to_chars(digits, std::end(digits), whole, std::chars_format::fixed, 0).ptr);
  return decimals > 0 ? text + '.' + ZeroPadded(Digits(fraction), decimals) : text;
}

class Formatter {
 public:
  Formatter(const char* format, va_list arguments) : at_(format) { va_copy(arguments_, arguments); }
  Formatter(const Formatter&) = delete;
  ~Formatter() { va_end(arguments_); }

  std::string Run() {
    while (*at_) {
      if (Accept('%')) {
        ReadDirective();
        if (*at_) Convert(*at_++);
      } else {
        text_ += *at_++;
      }
    }
    return std::move(text_);
  }

 private:
  bool Accept(char c) {
    if (*at_ != c) return false;
    ++at_;
    return true;
  }

  int ReadCount() {
    if (Accept('*')) return std::clamp(va_arg(arguments_, int), -kMaxWidth, kMaxWidth);
    int count = 0;
    while (IsDigit(*at_)) count = std::min(count * 10 + (*at_++ - '0'), kMaxWidth);
    return count;
  }

  void ReadDirective() {
    directive_ = {};
    for (; *at_ && std::strchr("-+ #0", *at_); ++at_) {
      directive_.left |= *at_ == '-';
      directive_.zeros |= *at_ == '0';
      if (*at_ == '+' || (*at_ == ' ' && !directive_.positive_sign))
        directive_.positive_sign = *at_;
    }
    directive_.width = ReadCount();
    if (directive_.width < 0) {  // only '*' gives one: the C rule makes it a left-justified width
      directive_.left = true;
      directive_.width = -directive_.width;
    }
    if (Accept('.')) {
      if (const int precision = ReadCount(); precision >= 0) directive_.precision = precision;
    }
    if (Accept('h')) {
      directive_.size = Directive::Size::kShort;
    } else if (!Accept('L') && Accept('l') && Accept('l')) {
      directive_.size = Directive::Size::kLongLong;
    }
  }

  bool IsWide() const { return directive_.size == Directive::Size::kLongLong; }
  int64_t NextSigned() { return IsWide() ? va_arg(arguments_, int64_t) : va_arg(arguments_, int); }
  uint64_t NextUnsigned() {
    return IsWide() ? va_arg(arguments_, uint64_t) : va_arg(arguments_, unsigned);
  }

  void Convert(char conversion) {
    switch (conversion) {
      case 'd':
      case 'i':
        return PutSigned(NextSigned());
      case 'u':
        return PutInteger(0, Digits(NextUnsigned()));
      case 'o':
        return PutInteger(0, Digits(NextUnsigned(), 8));
      case 'x':
        return PutInteger(0, Digits(NextUnsigned(), 16));
      case 'X':
        return PutInteger(0, ToUpper(Digits(NextUnsigned(), 16)));
      case 'p':
        return PutInteger(0, Digits(reinterpret_cast<uintptr_t>(va_arg(arguments_, void*)), 16));
      case 'c':
        return text_.push_back(static_cast<char>(va_arg(arguments_, int)));
      case 's':
        return PutString(va_arg(arguments_, const char*));
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        return PutReal(va_arg(arguments_, double));
      case 'n':
        return StoreCount(va_arg(arguments_, void*));
      case '%':
        return text_.push_back('%');
      case 'w':
        if (*at_) ++at_;
        return;
      default:
        return;
    }
  }

  char SignOf(bool negative) const { return negative ? '-' : directive_.positive_sign; }

  void PutSigned(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    PutInteger(SignOf(value < 0), Digits(value < 0 ? 0 - bits : bits));
  }

  // With the '0' flag the longer of the two paddings is used, not their sum.
  void PutInteger(char sign, std::string digits) {
    const int by_precision = std::max(0, directive_.precision.value_or(0) - Length(digits));
    if (directive_.zeros) directive_.width -= by_precision;
    PutNumber(sign, digits.insert(0, by_precision, '0'));
  }

  void PutReal(double value) {
    const int decimals = std::min(directive_.precision.value_or(kDefaultDecimals), kMaxDecimals);
    if (decimals == 0) --directive_.width;  // the point's column is counted even without a point
    PutNumber(SignOf(value < 0), FixedPoint(std::fabs(value), decimals));
  }

  void PutNumber(char sign, std::string digits) {
    if (directive_.zeros) digits = ZeroPadded(std::move(digits), directive_.width - (sign != 0));
    text_ += Padded(sign ? sign + digits : digits);
  }

  // The precision limits the padded text, but never to less than the width.
  void PutString(const char* string) {
    if (!string) string = "<NULL>";
    const size_t limit =
        directive_.precision ? std::max(*directive_.precision, directive_.width) : SIZE_MAX >> 1;
    text_ += Padded({string, directive_.precision ? strnlen(string, limit) : std::strlen(string)});
  }

  std::string Padded(std::string text) const {
    const int padding = std::max(0, directive_.width - Length(text));
    return text.insert(directive_.left ? text.size() : 0, padding, ' ');
  }

  void StoreCount(void* out) const {
    switch (directive_.size) {
      case Directive::Size::kShort:
        *static_cast<int16_t*>(out) = static_cast<int16_t>(text_.size());
        break;
      case Directive::Size::kInt:
        *static_cast<int*>(out) = Length(text_);
        break;
      case Directive::Size::kLongLong:
        *static_cast<int64_t*>(out) = Length(text_);
        break;
    }
  }

  const char* at_;
  va_list arguments_;
  Directive directive_;
  std::string text_;
};

}  // namespace

std::string FormatList(const char* format, va_list arguments) {
  return Formatter(format, arguments).Run();
}

std::string internal::FormatVariadic(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

std::string FormatDouble(double value, int decimals) {
  constexpr double kLargestPlain = 999999999.0;
  if (!(std::fabs(value) <= kLargestPlain)) return Format("%g", value);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const auto scale = static_cast<double>(PowerOfTen(decimals));
  const double rounded = std::fabs(value) + 0.5 / scale;
  const double whole = std::floor(rounded);

  std::string text = (value < 0 ? "-" : "") + Digits(static_cast<uint64_t>(whole));
  if (const auto fraction = static_cast<uint64_t>((rounded - whole) * scale)) {
    text += '.' + ZeroPadded(Digits(fraction), decimals);
    text.erase(text.find_last_not_of('0') + 1);
  }
  return text;
}

}  // namespace veltrip

int64_t rt_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
  const std::string text = veltrip::FormatList(format, arguments);
  if (buffer && size > 0) buffer[text.copy(buffer, size - 1)] = '\0';
  return static_cast<int64_t>(text.size());
}

int64_t rt_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int64_t length = rt_vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
