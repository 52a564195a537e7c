#include "pdf/object/pdf_lexer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

#include "pdf/object/pdf_errors.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

enum ByteClass : uint8_t {
  kWhite = 1,
  kDelimiter = 2,
  kKeywordByte = 4,
  kNumberStart = 8,
  kNoByte = 16
};

// Indexed by byte + 1, so that the end of the data has a class too.
constexpr auto kByteClasses = [] {
  std::array<uint8_t, 257> classes = {kNoByte};
  const auto mark = [&classes](std::string_view bytes, uint8_t byte_class) {
    for (const char byte : bytes) classes[byte + 1] |= byte_class;
  };
  mark({"\0\t\n\f\r ", 6}, kWhite);
  mark("()<>[]{}/%", kDelimiter);
  mark("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789\"'*", kKeywordByte);
  mark("+-.0123456789", kNumberStart);
  return classes;
}();

constexpr bool Is(int byte, uint8_t classes) { return (kByteClasses[byte + 1] & classes) != 0; }
constexpr bool EndsToken(int byte) { return Is(byte, kWhite | kDelimiter | kNoByte); }

// Keeps the stream's read pointers in registers for the length of a token.
class Cursor {
 public:
  explicit Cursor(FFs& stream)
      : stream_(stream), at_(stream.ReadPtr), end_(at_ + stream.Unread()) {}
  Cursor(const Cursor&) = delete;
  ~Cursor() {
    if (at_) stream_.ReadPtr = at_;
  }

  [[gnu::always_inline]] int Peek() {
    if (at_ == end_) [[unlikely]] {
      if (at_) stream_.ReadPtr = at_;
      at_ = end_ = nullptr;  // in case the stream raises
      if (!stream_.HasData()) return kEndOfData;
      at_ = stream_.ReadPtr;
      end_ = stream_.ReadLimit;
    }
    return *at_;
  }
  // These only after Peek has answered a byte.
  void Skip() { ++at_; }
  void Skip(size_t count) { at_ += count; }
  // From the byte that Peek answered to the end of the buffer.
  std::span<const uint8_t> Buffered() const { return {at_, end_}; }
  [[gnu::always_inline]] int SkipAndPeek() {
    ++at_;
    return Peek();
  }

 private:
  FFs& stream_;
  const uint8_t* at_;
  const uint8_t* end_;
};

// A malformed token is taken whole, so that what follows it is read as it stands.
[[gnu::always_inline]] inline PdfToken SkipMalformed(Cursor& cursor) {
  for (int byte = cursor.Peek(); !EndsToken(byte); byte = cursor.SkipAndPeek()) continue;
  return PdfToken::kError;
}

// The text of a number as far as it counts, and the value of its digits while that is exact.
struct NumberText {
  static constexpr size_t kMaxLength = 63;
  static constexpr std::array<double, 16> kPowersOfTen = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

  void Keep(int byte) {
    if (length < kMaxLength) text[length++] = static_cast<char>(byte);
  }

  [[gnu::always_inline]] std::optional<double> Value() const {
    if (digits == 0) [[unlikely]]
      return 0;  // a sign or a point alone: real files mean zero
    if (has_exponent || digits >= kPowersOfTen.size()) [[unlikely]] {
      return ParseUnusual({text, length}, point != 0);
    }
    double value = static_cast<double>(mantissa);
    if (point != 0) value /= kPowersOfTen[length - point];
    return text[0] == '-' ? -value : value;
  }

  static std::optional<double> ParseUnusual(std::string_view text, bool is_real) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    const auto value = ParseDouble(is_real ? text : text.substr(0, text.find_first_of("Ee")));
    return value ? std::optional(std::clamp(*value, -kLargest, kLargest)) : std::nullopt;
  }

  char* text;  // room for kMaxLength
  size_t length = 0;
  size_t point = 0;  // the length up to and including the decimal point; 0 without one
  size_t digits = 0;
  int64_t mantissa = 0;
  bool has_exponent = false;
};

PdfToken NumberToken(double number, bool is_real, PdfTokenValue& value) {
  value.real = number;
  if (is_real || number < INT32_MIN || number > INT32_MAX) return PdfToken::kReal;
  value.integer = static_cast<int32_t>(number);
  value.real = value.integer;  // never minus zero
  return PdfToken::kInteger;
}

// The usual number, a sign, digits and a point at most, ended within the buffer, without keeping
// its text; nothing for any other, of which nothing is read. It has the value that ReadNumber
// gives it.
[[gnu::always_inline]] inline std::optional<PdfToken> ReadPlainNumber(Cursor& cursor,
                                                                      PdfTokenValue& value) {
  const std::span<const uint8_t> bytes = cursor.Buffered();
  const bool negative = bytes[0] == '-';
  size_t at = negative || bytes[0] == '+' ? 1 : 0;
  uint64_t mantissa = 0;  // of no use, and let wrap, once there are too many digits
  const auto take_digits = [&] {
    const size_t start = at;
    for (; at < bytes.size() && IsDigit(bytes[at]); ++at)
      mantissa = mantissa * 10 + bytes[at] - '0';
    return at - start;
  };
  const size_t whole_digits = take_digits();
  const bool has_point = at < bytes.size() && bytes[at] == '.';
  if (has_point) ++at;
  const size_t fraction_digits = has_point ? take_digits() : 0;
  const size_t digits = whole_digits + fraction_digits;
  if (at == bytes.size() || !EndsToken(bytes[at]) || digits == 0 ||
      digits >= NumberText::kPowersOfTen.size()) {
    return std::nullopt;
  }
  cursor.Skip(at);
  double number = static_cast<double>(mantissa);
  if (has_point) number /= NumberText::kPowersOfTen[fraction_digits];
  return NumberToken(negative ? -number : number, has_point, value);
}

// Stray signs and further points are passed over, since real files have them.
[[gnu::always_inline]] inline PdfToken ReadNumber(Cursor& cursor, PdfTokenValue& value) {
  if (const std::optional<PdfToken> plain = ReadPlainNumber(cursor, value)) return *plain;
  char text[NumberText::kMaxLength];
  NumberText number = {.text = text};
  for (int byte = cursor.Peek(); !EndsToken(byte); byte = cursor.SkipAndPeek()) {
    if (IsDigit(byte)) {
      number.Keep(byte);
      if (++number.digits < NumberText::kPowersOfTen.size())
        number.mantissa = number.mantissa * 10 + (byte - '0');
    } else if (byte == '.') {
      if (number.point != 0) continue;
      number.Keep(byte);
      number.point = number.length;
    } else if (byte == '+' || byte == '-') {
      if (number.length == 0 || ToLower(text[number.length - 1]) == 'e') number.Keep(byte);
    } else if (ToLower(byte) == 'e' && !number.has_exponent) {
      number.Keep(byte);
      number.has_exponent = true;
    } else {
      return SkipMalformed(cursor);
    }
  }
  const std::optional<double> result = number.Value();
  return result ? NumberToken(*result, number.point != 0, value) : PdfToken::kError;
}

void EndText(PdfTokenValue& value, size_t length) {
  value.length = length;
  value.text[length] = '\0';
}

[[gnu::always_inline]] inline PdfToken ReadName(Cursor& cursor, PdfTokenValue& value) {
  size_t length = 0;
  value.text[length++] = '/';
  for (int byte = cursor.SkipAndPeek(); !EndsToken(byte); byte = cursor.SkipAndPeek()) {
    if (byte == '#') {
      const int high = HexDigitValue(cursor.SkipAndPeek());
      const int low = high < 0 ? -1 : HexDigitValue(cursor.SkipAndPeek());
      if (low < 0) return SkipMalformed(cursor);
      byte = high * 16 + low;
    }
    if (length < PdfTokenValue::kMaxText) value.text[length++] = static_cast<char>(byte);
  }
  EndText(value, length);
  return PdfToken::kName;
}

PdfToken ClassifyLongKeyword(std::string_view text) {
  static constexpr std::pair<std::string_view, PdfToken> kKeywords[] = {
      {"obj", PdfToken::kObj},       {"endobj", PdfToken::kEndObj},
      {"stream", PdfToken::kStream}, {"endstream", PdfToken::kEndStream},
      {"true", PdfToken::kTrue},     {"false", PdfToken::kFalse},
      {"null", PdfToken::kNull}};
  for (const auto& [keyword, token] : kKeywords) {
    if (text == keyword) return token;
  }
  return PdfToken::kKeyword;
}

[[gnu::always_inline]] inline PdfToken ReadKeyword(Cursor& cursor, PdfTokenValue& value) {
  size_t length = 0;
  int byte = cursor.Peek();
  for (; Is(byte, kKeywordByte) && length < PdfTokenValue::kMaxText; byte = cursor.SkipAndPeek()) {
    value.text[length++] = static_cast<char>(byte);
  }
  EndText(value, length);
  if (length == 0) cursor.Skip();  // or no reader would ever get past this byte
  if (!EndsToken(byte) || length == PdfTokenValue::kMaxText) return SkipMalformed(cursor);
  if (length > 2) return ClassifyLongKeyword(value.Text());
  return length == 1 && value.text[0] == 'R' ? PdfToken::kR : PdfToken::kKeyword;
}

// Answers the first byte of the token, unread.
[[gnu::always_inline]] inline int SkipToToken(Cursor& cursor) {
  for (int byte = cursor.Peek();;) {
    while (Is(byte, kWhite)) byte = cursor.SkipAndPeek();
    if (byte != '%') return byte;
    while (byte != '\r' && byte != '\n' && byte != kEndOfData) byte = cursor.SkipAndPeek();
  }
}

[[gnu::always_inline]] inline PdfToken ReadBracket(Cursor& cursor, int bracket, PdfToken single,
                                                   PdfToken doubled) {
  if (cursor.SkipAndPeek() != bracket) return single;
  cursor.Skip();
  return doubled;
}

// After a backslash. Nothing for a line continuation or the end of the data.
std::optional<char> ReadEscape(FFs& stream) {
  constexpr std::string_view kLetters = "nrtbf";
  constexpr std::string_view kMeanings = "\n\r\t\b\f";
  const auto is_octal = [](int byte) { return byte >= '0' && byte <= '7'; };
  int byte = stream.GetC();
  if (byte == '\r' && stream.PeekC() == '\n') stream.Consume(1);
  if (byte == '\r' || byte == '\n' || byte == kEndOfData) return std::nullopt;
  if (is_octal(byte)) {
    byte -= '0';
    for (int more = 0; more < 2 && is_octal(stream.PeekC()); ++more)
      byte = byte * 8 + stream.GetC() - '0';
    return static_cast<char>(byte);
  }
  const size_t letter = kLetters.find(static_cast<char>(byte));
  return letter == std::string_view::npos ? static_cast<char>(byte) : kMeanings[letter];
}

// Decompressed data can go on for far longer than memory lasts.
constexpr size_t kMaxStringLength = 64 << 20;

void AppendToString(std::string& bytes, int byte) {
  if (bytes.size() >= kMaxStringLength) ERR_Raise(PDE::LimitCheck);
  bytes += static_cast<char>(byte);
}

// Takes the bytes of a literal string up to the next that nests, ends or escapes, as far as the
// buffer goes.
void AppendPlainBytes(FFs& stream, std::string& bytes) {
  const ByteView buffered = stream.Available();
  const auto special = std::ranges::find_if(
      buffered, [](uint8_t byte) { return byte == '(' || byte == ')' || byte == '\\'; });
  const auto plain = static_cast<size_t>(special - buffered.begin());
  const size_t room = kMaxStringLength - std::min(bytes.size(), kMaxStringLength);
  bytes.append(reinterpret_cast<const char*>(buffered.data()), std::min(plain, room));
  stream.Consume(std::min(plain, room));
  if (plain > room) ERR_Raise(PDE::LimitCheck);
}

// The value of each byte as a hexadecimal digit, or -1.
constexpr auto kHexValues = [] {
  std::array<int8_t, 256> values = {};
  for (size_t byte = 0; byte < values.size(); ++byte)
    values[byte] = static_cast<int8_t>(HexDigitValue(static_cast<int>(byte)));
  return values;
}();

// Decodes the buffered part of a hexadecimal string, and answers whether the string ended in it.
// The stream is left past the last byte looked at, a bad one too.
bool DecodeBufferedHex(FFs& stream, std::string& bytes, bool& high_half) {
  const ByteView buffered = stream.Available();
  size_t taken = 0;
  const auto fail = [&](ErrorCode code) {
    stream.Consume(taken);
    ERR_Raise(code);
  };
  while (taken < buffered.size()) {
    const uint8_t byte = buffered[taken++];
    const int digit = kHexValues[byte];
    if (digit < 0) {
      if (byte == '>') break;
      if (Is(byte, kWhite)) continue;
      fail(PdfException::SyntaxError);
    }
    if (!high_half) {
      bytes.back() = static_cast<char>(bytes.back() | digit);
    } else if (bytes.size() < kMaxStringLength) {
      bytes += static_cast<char>(digit * 16);
    } else {
      fail(PDE::LimitCheck);
    }
    high_half = !high_half;
  }
  stream.Consume(taken);
  return taken != 0 && buffered[taken - 1] == '>';
}

}  // namespace

bool PDF_IsWhiteSpace(int byte) { return Is(byte, kWhite); }
bool PDF_IsDelimiter(int byte) { return Is(byte, kDelimiter); }

PdfToken PDF_NextToken(FFs& stream, PdfTokenValue& value) {
  Cursor cursor(stream);
  const int first = SkipToToken(cursor);
  if (Is(first, kNumberStart)) return ReadNumber(cursor, value);
  switch (first) {
    case kEndOfData:
      return PdfToken::kEnd;
    case '/':
      return ReadName(cursor, value);
    case '<':
      return ReadBracket(cursor, '<', PdfToken::kHexString, PdfToken::kBeginDictionary);
    case '>':
      return ReadBracket(cursor, '>', PdfToken::kError, PdfToken::kEndDictionary);
    case '(':
      cursor.Skip();
      return PdfToken::kString;
    case '[':
      cursor.Skip();
      return PdfToken::kBeginArray;
    case ']':
      cursor.Skip();
      return PdfToken::kEndArray;
    default:
      return ReadKeyword(cursor, value);
  }
}

bool PDF_ReadLiteralString(FFs& stream, std::string& bytes) {
  size_t level = 1;
  for (int byte = stream.GetC(); byte != kEndOfData; byte = stream.GetC()) {
    if (byte != '(' && byte != ')' && byte != '\\') {
      AppendToString(bytes, byte);
      AppendPlainBytes(stream, bytes);
      continue;
    }
    if (byte == '(') ++level;
    if (byte == ')' && --level == 0) return true;
    if (byte != '\\') {
      AppendToString(bytes, byte);
    } else if (const std::optional<char> escaped = ReadEscape(stream)) {
      AppendToString(bytes, *escaped);
    }
  }
  return false;
}

void PDF_ReadHexString(FFs& stream, std::string& bytes) {
  bool high_half = true;
  while (!DecodeBufferedHex(stream, bytes, high_half)) {
    if (!stream.HasData()) ERR_Raise(PdfException::EOFError);
  }
}

}  // namespace veltrip
