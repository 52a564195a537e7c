// The exported functions on UTF-16 strings, byte-order marks and UTF conversion.
#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/bytes.h"
#include "runtime/host_text/checked_size.h"
#include "runtime/text.h"
#include "runtime/unicode.h"
#include "veltrip/text.h"

using namespace veltrip;

namespace {

// Stored in the machine's own byte order, so rt_makeBOM can copy its two bytes as they are.
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr size_t WSTRING_MAX = 0xFFFFFFF;
constexpr size_t kLongestUtf8 = 4;

std::string_view BytesOf(const void* text, size_t size) {
  return {static_cast<const char*>(text), size};
}

// Returns the mark found before any swap. Since the swap covers the mark too, a swapped text
// carries the other mark afterwards.
int32_t SwapIfMarked(void* text, size_t size, ByteOrderMark unwanted) {
  const ByteOrderMark mark = FindByteOrderMark(BytesOf(text, size));
  if (mark == unwanted) SwapBytePairs({static_cast<uint8_t*>(text), size});
  return static_cast<int32_t>(mark);
}

// The units of a marked text, which ends at its terminator or at the end of its bytes.
std::u16string MarkedUnits(const void* marked, size_t size) {
  std::u16string units = DecodeMarkedUtf16(BytesOf(marked, size));
  // When there is no terminator, find gives npos, the largest size_t, so min keeps the full
  // length.
  units.resize(std::min(units.size(), units.find(u'\0')));
  return units;
}

// A narrow text ends at its terminator or at the end of its bytes.
std::string_view NarrowUnits(const char* text, size_t size) { return {text, strnlen(text, size)}; }

const char16_t* At(const char16_t* text, size_t position) {
  return position == std::u16string_view::npos ? nullptr : text + position;
}

// Writes one character's units, when they leave room for a terminator.
template <typename Unit>
Unit* Encode(Unit* out, const Unit* limit, char32_t code_point,
             bool (*append)(std::basic_string<Unit>&, char32_t)) {
  std::basic_string<Unit> units;
  // One unit must stay free for the terminator: with 3 units left, a character of 3 is refused and
  // one of 2 is taken. A character is written whole or not at all.
  if (!append(units, code_point) || limit - out <= std::ssize(units)) return nullptr;
  return std::ranges::copy(units, out).out;
}

}  // namespace

int32_t rt_hasBOM(const void* text) {
  const auto* bytes = static_cast<const char*>(text);
  // strnlen keeps the look at two bytes from passing the terminator of a shorter text.
  return static_cast<int32_t>(FindByteOrderMark({bytes, strnlen(bytes, 2)}));
}

void* rt_makeBOM(void* out) { return static_cast<char*>(std::memcpy(out, &kByteOrderMark, 2)) + 2; }

const void* rt_skipBOM(const void* text) { return static_cast<const char*>(text) + 2; }

int32_t rt_nativeIsLSB() { return std::endian::native == std::endian::little; }

int32_t rt_BOMtoNative(void* text, size_t size) {
  return SwapIfMarked(text, size,
                      rt_nativeIsLSB() ? ByteOrderMark::kBigEndian : ByteOrderMark::kLittleEndian);
}

int32_t rt_BOMtoBE(void* text, size_t size) {
  return SwapIfMarked(text, size, ByteOrderMark::kLittleEndian);
}

void rt_str2wstr(char16_t* destination, size_t size, const char* source) {
  // The size is in bytes. 10 bytes leave room for 4 characters and the terminator; 2 or 3 bytes
  // hold just the terminator. Below 2 nothing is written, which also keeps the subtraction from
  // wrapping.
  if (CheckedSize(size) < 2) return;
  *std::ranges::copy(AsBytes({source, strnlen(source, size / 2 - 1)}), destination).out = 0;
}

void rt_str2wstrBOM(char16_t* destination, size_t maxBYTES, const char* source) {
  RT_ASSERT(maxBYTES >= sizeof(short));
  *destination = kByteOrderMark;
  rt_str2wstr(destination + 1, maxBYTES - 2, source);
}

size_t rt_wstrnlen(const char16_t* sp, size_t max_units) {
  RT_ASSERT(sp);
  size_t length = 0;
  // The bound is tested before the unit is read, so sp[max_units] is never touched. CheckedSize is
  // called for its check alone.
  for (CheckedSize(max_units); length < max_units && sp[length];) ++length;
  return length;
}

size_t rt_wstrlen(const char16_t* text) {
  const size_t c = rt_wstrnlen(text, WSTRING_MAX);
  if (c == WSTRING_MAX) rt_Failure_Exit("assert: c > 0 && c < WSTRING_MAX");
  return c;
}

size_t rt_wstrlenchecked(const char16_t* text, size_t max_units) {
  const size_t length = rt_wstrnlen(text, max_units);
  // A length equal to the bound means that no terminator was found within it.
  if (length == max_units) rt_Failure_Exit("invalid wstrlen");
  return length;
}

void rt_wstrcatz(char16_t* d, size_t units, const char16_t* s) {
  RT_ASSERT(d && s);
  // The check guarantees held < units, so units - held - 1 cannot wrap. With 8 units and 5 held,
  // at most 2 are appended and the terminator lands in the last one. A longer source is cut off
  // silently.
  const size_t held = rt_wstrlenchecked(d, units);
  *std::copy_n(s, rt_wstrnlen(s, units - held - 1), d + held) = 0;
}

void rt_wstrcpyz(char16_t* destination, size_t maxSHORTs, const char16_t* source) {
  CheckedSize(maxSHORTs);
  // Even an empty copy needs one unit for the terminator, which must be in place before
  // rt_wstrcatz measures the destination.
  RT_ASSERT(maxSHORTs >= 1);
  *destination = 0;
  rt_wstrcatz(destination, maxSHORTs, source);
}

const char16_t* rt_wstrchr(const char16_t* text, char16_t unit) {
  // The view excludes the terminator, so a search for 0 gives null, unlike strchr.
  return At(text, std::u16string_view(text).find(unit));
}

const char16_t* rt_wstrrchr(const char16_t* text, char16_t unit) {
  return At(text, std::u16string_view(text).rfind(unit));
}

int32_t rt_wstrcmp(const char16_t* a, const char16_t* b) {
  return std::clamp(std::u16string_view(a).compare(b), -1, 1);
}

int32_t rt_wstricmp(const char16_t* a, const char16_t* b) {
  while (*a && ToUpper(*a) == ToUpper(*b)) ++a, ++b;
  // The units here are the first that differ once upper-cased, or both terminators, which gives 0.
  return std::clamp(ToUpper(*a) - ToUpper(*b), -1, 1);
}

void rt_ustrcpyz(char* destination, size_t size, const char* source) {
  if (!rt_hasBOM(source)) return rt_strcpyz(destination, size, source);
  const size_t maxSHORTs = CheckedSize(size) / 2;
  RT_ASSERT(maxSHORTs >= 1);
  // Counts whole units and keeps one for the terminator: a size of 9 makes 4 units, so at most 6
  // bytes are copied and two zero bytes follow.
  const size_t copied = HostTextBytes(source).copy(destination, 2 * (maxSHORTs - 1));
  std::memset(destination + copied, 0, 2);
}

char* rt_ustrdup(const char* text) {
  if (!rt_hasBOM(text)) return rt_strdup(text);
  // The 2 extra bytes take the source's UTF-16 terminator along.
  return static_cast<char*>(
      fatal::rt_memdup(text, HostTextBytes(text).size() + 2, __FILE__, __LINE__));
}

int32_t rt_ustricmp(const char* a, const char* b) {
  if (!rt_hasBOM(a)) return rt_stricmp(a, b);
  if (!rt_hasBOM(b)) return 1;
  // Both texts are decoded first, so their byte orders may differ. The temporary strings live
  // until rt_wstricmp has returned.
  return rt_wstricmp(DecodeMarkedUtf16(HostTextBytes(a)).c_str(),
                     DecodeMarkedUtf16(HostTextBytes(b)).c_str());
}

int32_t rt_utf8SeqLen(const char* text) { return Utf8SequenceLength(*text); }

const char* rt_utf8Next(const char* text, uint32_t* code_point) {
  // Stops at the terminator, so a sequence that is cut short is not read past its end. The minimum
  // of 1 lets an empty text present its terminator as a character.
  std::string_view rest(text, std::max<size_t>(1, strnlen(text, kLongestUtf8)));
  const std::optional<char32_t> decoded = TakeUtf8(rest);
  if (!decoded) return nullptr;
  *code_point = *decoded;
  return rest.data();
}

uint32_t rt_utf8Decode(const char* text) {
  // Stays 0 when decoding fails, because rt_utf8Next then returns before it stores anything.
  uint32_t code_point = 0;
  rt_utf8Next(text, &code_point);
  return code_point;
}

int32_t rt_utf8CodeLen(uint32_t code_point) { return Utf8Length(code_point); }

char* rt_utf8Encode(char* out, const char* limit, uint32_t code_point) {
  return Encode(out, limit, code_point, AppendUtf8);
}

int32_t rt_utf16Kind(char16_t unit) {
  return IsHighSurrogate(unit) ? 2 : IsLowSurrogate(unit) ? -1 : 1;
}

uint32_t rt_utf16Decode(const char16_t* units) {
  // The second unit is read only after a high surrogate, so other units may be the last in their
  // storage. A lone low surrogate comes back unchanged.
  if (!IsHighSurrogate(*units)) return *units;
  std::u16string_view pair(units, 2);
  return TakeUtf16(pair).value_or(0);
}

int32_t rt_utf16Units(uint32_t code_point) { return Utf16Length(code_point); }

char16_t* rt_utf16Encode(char16_t* out, const char16_t* limit, uint32_t code_point) {
  return Encode(out, limit, code_point, AppendUtf16);
}

size_t rt_utf8to16Len(const char* text, size_t size) {
  // In bytes and without a terminator, whereas rt_utf16to8Len counts one.
  return 2 * Utf8ToUtf16(NarrowUnits(text, size)).size();
}

int32_t rt_utf8to16(const char* text, size_t size, char16_t* out, size_t out_size) {
  const char16_t* limit = out + out_size / 2;
  std::string_view rest = NarrowUnits(text, size);
  while (const auto code_point = TakeUtf8(rest)) {
    char16_t* next = rt_utf16Encode(out, limit, *code_point);
    // The first character that does not fit ends the conversion, so a surrogate pair is never
    // split.
    if (!next) break;
    out = next;
  }
  if (out < limit) *out = 0;
  // Measures the whole text again to tell whether it fitted. "abc" needs 8 bytes; given 6, the
  // output is "ab" with its terminator and the result is -1.
  return rt_utf8to16Len(text, size) + 2 > out_size ? -1 : 1;
}

size_t rt_utf16to8Len(const void* marked, size_t size) {
  return Utf16ToUtf8(MarkedUnits(marked, size)).size() + 1;
}

int32_t rt_utf16to8(void* marked, size_t size, char* out, size_t out_size) {
  // Leaves an empty text behind if the conversion stops before its first character.
  if (out_size > 0) *out = '\0';
  // Swaps the caller's text in place, so it stays in native order afterwards. Without a mark
  // nothing is converted and the result is 0.
  if (!rt_BOMtoNative(marked, size)) return 0;
  const char* limit = out + out_size;
  const std::u16string units = MarkedUnits(marked, size);
  for (std::u16string_view rest = units; const auto code_point = TakeUtf16(rest);) {
    out = rt_utf8Encode(out, limit, *code_point);
    // What was converted so far remains in the output, terminated after each character.
    if (!out) return -1;
    *out = '\0';
  }
  // Without any output space even an empty text fails, as its terminator has no room.
  return out_size > 0 ? 1 : -1;
}
