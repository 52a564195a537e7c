/*
 * Reads text by shortening views from the front: lines, words, signs and characters are taken off
 * one by one, and the splitters, number parsers and converters are built on that. A character
 * decoder that fails answers nothing, which is what ends the conversion loops. Host paths are told
 * apart by their byte order mark, and the marked ones pass through UTF-16 units in either
 * direction.
 */
#include "runtime/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/bytes.h"
#include "runtime/unicode.h"

namespace veltrip {
namespace {

// `count` may be npos or the whole size when no separator was found. substr cuts it to the text,
// and the min keeps a missing separator from being removed past the end. "k=v" with a count of 1
// gives "k" and leaves "v".
std::string_view Take(std::string_view& text, size_t count, size_t separator_size = 1) {
  const std::string_view taken = text.substr(0, count);
  text.remove_prefix(std::min(text.size(), taken.size() + separator_size));
  return taken;
}

// Removes leading white space and a sign, and answers whether that was a minus.
bool TakeSign(std::string_view& text) {
  text = TrimLeft(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

// Works in unsigned 64 bits, where overflow wraps, and the callers' narrower results keep the low
// bits: "4294967297" is 1 as 32 bits, and "-1" wraps to all ones, which is -1 again when signed.
// Without a single digit there is no value.
std::optional<uint64_t> ParseWrapping(std::string_view text, int base) {
  const bool negative = TakeSign(text);
  // A bare "0x" keeps its prefix and therefore reads as the number 0.
  if (base == 16 && StartsWithIgnoreCase(text, "0x") && text.size() > 2) text.remove_prefix(2);
  std::optional<uint64_t> value;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= base) break;
    value = value.value_or(0) * base + digit;
  }
  return value && negative ? 0 - *value : value;
}

std::string Converted(std::string_view text, int (*convert)(int)) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(convert(c));
  return result;
}

}  // namespace

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string ToLower(std::string_view text) { return Converted(text, ToLower); }

std::string ToUpper(std::string_view text) { return Converted(text, ToUpper); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ToUpper(x) == ToUpper(y); });
}

// A text shorter than the prefix stays shorter after substr, and unequal lengths compare as false.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TakeLine(std::string_view& text) {
  const size_t end =
      std::ranges::find_if(text, [](char c) { return c == '\r' || c == '\n'; }) - text.begin();
  // CR LF counts as one separator. Taken as two it would give an empty line after each line, and
  // StringArray::NewFromLines would stop there.
  return Take(text, end, text.substr(end).starts_with("\r\n") ? 2 : 1);
}

std::string_view TakeWord(std::string_view& text) {
  text = TrimLeft(text);
  return Take(text, std::ranges::find_if(text, IsWhite) - text.begin());
}

std::string_view TakeUntil(std::string_view& text, char separator) {
  return Take(text, text.find(separator));
}

// The last word allowed is the untouched rest, inner and trailing white space included: "a b c"
// with a limit of 2 gives "a" and "b c".
std::vector<std::string_view> SplitWords(std::string_view text, size_t max_words) {
  std::vector<std::string_view> words;
  while (words.size() < max_words && !(text = TrimLeft(text)).empty())
    words.push_back(words.size() + 1 < max_words ? TakeWord(text) : text);
  return words;
}

std::optional<int32_t> ParseInt(std::string_view text) { return ParseWrapping(text, 10); }

std::optional<int64_t> ParseInt64(std::string_view text) { return ParseWrapping(text, 10); }

std::optional<uint32_t> ParseHex(std::string_view text) { return ParseWrapping(text, 16); }

std::optional<double> ParseDouble(std::string_view text) {
  const bool negative = TakeSign(text);
  // from_chars would also accept "inf", "nan" or a second minus, so the first character is checked
  // here.
  if (text.empty() || !(IsDigit(text[0]) || text[0] == '.')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;
  // from_chars stores no value when the number is out of range, so its text has to tell which way
  // it went: "1e-400" becomes 0 and "1e400" becomes HUGE_VAL.
  if (error == std::errc::result_out_of_range) {
    const std::string number = ToLower({text.begin(), end});
    value =
        Contains(number, "e-") || number.find_first_not_of('0') == number.find('.') ? 0 : HUGE_VAL;
  }
  return negative ? -value : value;
}

std::optional<char32_t> TakeUtf8(std::string_view& text) {
  const int length = text.empty() ? 0 : Utf8SequenceLength(text[0]);
  if (length <= 0 || std::ssize(text) < length) return std::nullopt;
  // The mask drops the length bits of the first byte. For C3 A9 it leaves 3, and the next byte
  // adds its six bits: 3 << 6 | 0x29 is 0xE9.
  char32_t code_point = length == 1 ? text[0] : text[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (Utf8SequenceLength(text[i]) != kUtf8Continuation) return std::nullopt;
    code_point = code_point << 6 | (text[i] & 0x3F);
  }
  // The view moves only after the whole sequence has been checked, so a failure leaves it as it
  // was.
  text.remove_prefix(length);
  return code_point;
}

std::optional<char32_t> TakeUtf16(std::u16string_view& text) {
  if (text.empty() || IsLowSurrogate(text[0])) return std::nullopt;
  const bool is_pair = IsHighSurrogate(text[0]);
  // A high surrogate counts only with a low one behind it. D83D DE00 gives 0x10000 + 0xF400 +
  // 0x200, which is 0x1F600.
  if (is_pair && (text.size() < 2 || !IsLowSurrogate(text[1]))) return std::nullopt;
  const char32_t code_point =
      is_pair ? 0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00) : text[0];
  text.remove_prefix(is_pair ? 2 : 1);
  return code_point;
}

bool AppendUtf8(std::string& text, char32_t code_point) {
  // Indexed by the sequence's length. U+20AC has length 3 and becomes E2 82 AC, six bits in each
  // byte after the first.
  constexpr uint8_t kLeadBits[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  const int length = Utf8Length(code_point);
  if (length == 0) return false;
  text += static_cast<char>(kLeadBits[length] | code_point >> 6 * (length - 1));
  for (int i = length - 2; i >= 0; --i)
    text += static_cast<char>(0x80 | (code_point >> 6 * i & 0x3F));
  return true;
}

bool AppendUtf16(std::u16string& text, char32_t code_point) {
  const int length = Utf16Length(code_point);
  if (length == 1) text += static_cast<char16_t>(code_point);
  if (length == 2) {
    text += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
    // Subtracting 0x10000 is not needed here, as it does not touch the low ten bits.
    text += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
  return length != 0;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  while (const auto code_point = TakeUtf16(text)) AppendUtf8(result, *code_point);
  return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  // TakeUtf8 also lets through surrogates and values above 0x10FFFF. These have no UTF-16 form, so
  // AppendUtf16 refuses them and the conversion stops.
  while (const auto code_point = TakeUtf8(text))
    if (!AppendUtf16(result, *code_point)) break;
  return result;
}

ByteOrderMark FindByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xFE\xFF")) return ByteOrderMark::kBigEndian;
  return bytes.starts_with("\xFF\xFE") ? ByteOrderMark::kLittleEndian : ByteOrderMark::kNone;
}

std::u16string DecodeMarkedUtf16(std::string_view bytes) {
  const ByteOrderMark mark = FindByteOrderMark(bytes);
  const auto load =
      mark == ByteOrderMark::kLittleEndian ? LoadLittleEndian<uint16_t> : LoadBigEndian<uint16_t>;
  std::u16string units;
  // An odd byte at the end is dropped.
  for (size_t i = mark == ByteOrderMark::kNone ? 0 : 2; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(load(&AsBytes(bytes)[i]));
  return units;
}

std::string NarrowPath(const char* path) {
  if (!path) return {};
  const std::string_view bytes = HostTextBytes(path);
  if (FindByteOrderMark(bytes) == ByteOrderMark::kNone) return path;
  return Utf16ToUtf8(DecodeMarkedUtf16(bytes));
}

std::string_view HostTextBytes(const char* text) {
  if (FindByteOrderMark(text) == ByteOrderMark::kNone) return text;
  // Marked text ends at a zero 16-bit unit, because a single zero byte is half of every ASCII
  // character in it.
  size_t size = 2;
  while (text[size] || text[size + 1]) size += 2;
  return {text, size};
}

bool StoreHostPath(std::string_view path, bool marked, char* out, size_t size) {
  std::string bytes(path);
  if (marked) {
    const std::u16string units = u'\uFEFF' + Utf8ToUtf16(path);
    bytes.assign(reinterpret_cast<const char*>(units.data()), 2 * units.size());
  }
  // The terminator is added before the size is tested, so it has to fit too: "ab" needs 3 bytes,
  // or 8 when marked.
  bytes.append(marked ? 2 : 1, '\0');
  const bool fits = bytes.size() <= size;
  if (fits) bytes.copy(out, size);
  if (!fits && size > 0) out[0] = '\0';
  return fits;
}

}  // namespace veltrip
