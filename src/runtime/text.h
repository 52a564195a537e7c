// Text inside the library: ASCII classes, trimming and splitting, numbers, and Unicode. Nothing
// here depends on the locale. (veltrip/text.h offers hosts the same for C strings.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrip {

// These take a char, a byte, or the -1 that ends a stream.
constexpr bool IsWhite(int c) { return c >= 0 && c <= ' '; }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr int ToUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr int ToLower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// 0 to 15, or -1.
constexpr int HexDigitValue(int c) {
  if (IsDigit(c)) return c - '0';
  return ToLower(c) >= 'a' && ToLower(c) <= 'f' ? ToLower(c) - 'a' + 10 : -1;
}

std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Each removes what it answers from the front of `text`, with the separator after it.
// A line ends at CR, LF or CR LF.
std::string_view TakeLine(std::string_view& text);
// Skips white space first; empty when no word is left.
std::string_view TakeWord(std::string_view& text);
std::string_view TakeUntil(std::string_view& text, char separator);

// Splits at white space. The last of `max_words` takes the rest.
std::vector<std::string_view> SplitWords(std::string_view text, size_t max_words = SIZE_MAX);

// Each reads a number at the start of the text, after any white space and sign, and ignores what
// follows it. An integer out of range keeps its low bits.
std::optional<int32_t> ParseInt(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
// May start with "0x".
std::optional<uint32_t> ParseHex(std::string_view text);
// Decimal only, with an optional exponent; no "inf" or "nan".
std::optional<double> ParseDouble(std::string_view text);

// Removes one character from the front; nothing, and no change, at the end or when it is malformed.
std::optional<char32_t> TakeUtf8(std::string_view& text);
std::optional<char32_t> TakeUtf16(std::u16string_view& text);
// False, and no change, when the code point has no such form.
bool AppendUtf8(std::string& text, char32_t code_point);
bool AppendUtf16(std::u16string& text, char32_t code_point);
// Both stop at the first malformed character.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

enum class ByteOrderMark { kLittleEndian = -1, kNone = 0, kBigEndian = 1 };
ByteOrderMark FindByteOrderMark(std::string_view bytes);
// The units after the mark, in the machine's order. Bytes without a mark are read as big-endian.
std::u16string DecodeMarkedUtf16(std::string_view bytes);

// A host's path or name, which is UTF-8 or marked UTF-16, as UTF-8. Null gives "".
std::string NarrowPath(const char* path);
// All the bytes of such a text, its mark included, up to its terminator.
std::string_view HostTextBytes(const char* text);
// Hands a path to a host in either form. A cut path would name another file: one that does not fit
// is stored as "", and the answer is false.
bool StoreHostPath(std::string_view path, bool marked, char* out, size_t size);

}  // namespace veltrip
