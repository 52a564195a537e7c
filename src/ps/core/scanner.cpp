/*
 * Splits bytes into words, comments and decoded strings with one table of character classes. Words
 * that lie whole in the buffer are answered as views into it; what crosses a refill, and string
 * contents, are gathered in text_. Both sources share the same cursor references, so whatever is
 * consumed here is consumed for the owner of the buffer too. Overlong strings are read to their
 * end before they are refused, which leaves the cursor after the token.
 */
#include "ps/core/scanner.h"

#include <algorithm>
#include <array>

#include "ps/core/object.h"
#include "runtime/pse.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

using namespace std::string_view_literals;

constexpr size_t kMaxWordLength = 255;

enum CharClass : uint8_t {
  kSpace = 1 << 0,
  kBetweenTokens = 1 << 1,  // white space, and the control characters that spoolers leave behind
  kDelimiter = 1 << 2,
  kCommentEnd = 1 << 3,
  kStringSpecial = 1 << 4,
};

// One byte may be in several classes: "\r" is white space, a delimiter, a comment end and special
// in strings. A class test is a single mask, and a mask of 0 stops at nothing.
constexpr std::array<uint8_t, 256> kCharClasses = [] {
  std::array<uint8_t, 256> classes{};
  const auto add = [&](std::string_view characters, uint8_t bits) {
    for (const char c : characters) classes[static_cast<uint8_t>(c)] |= bits;
  };
  add("\0\t\n\f\r "sv, kSpace | kBetweenTokens | kDelimiter);
  add("\x04\x1a\x1b", kBetweenTokens);
  add("\x04()<>[]{}/%", kDelimiter);
  add("\n\f\r", kCommentEnd);
  add("()\\\r", kStringSpecial);
  std::fill(&classes[128], &classes[160], kDelimiter);  // the binary tokens
  return classes;
}();

constexpr std::string_view kEscapeLetters = "nrtbf";
constexpr std::string_view kEscapedBytes = "\n\r\t\b\f";

constexpr int kAscii85GroupSize = 5;

bool IsOctal(int c) { return c >= '0' && c <= '7'; }

}  // namespace

bool PsScanner::Read(std::span<uint8_t> bytes) {
  while (!bytes.empty() && Peek() != kEndOfData) {
    // With no stop classes the run ends only at the buffer's end or the wanted size; Peek refills
    // between rounds.
    const std::string_view run = TakeRun(0, bytes.size());
    std::ranges::copy(run, bytes.begin());
    bytes = bytes.subspan(run.size());
  }
  return bytes.empty();
}

int PsScanner::SkipSpace() {
  for (;; ++next_) {
    const int byte = Peek();
    if (byte == kEndOfData || !(kCharClasses[byte] & kBetweenTokens)) return byte;
  }
}

bool PsScanner::SkipSpaceAfterWord() {
  const int byte = Peek();
  if (byte == kEndOfData || !(kCharClasses[byte] & kSpace)) return false;
  ++next_;
  // "\r\n" counts as one line end. Of two spaces only the first is consumed.
  if (byte == '\r') Take('\n');
  return byte == '\r' || byte == '\n';
}

std::string_view PsScanner::TakeRun(uint8_t stop_classes, size_t limit) {
  const uint8_t* const start = next_;
  const uint8_t* const last = start + std::min<size_t>(limit_ - start, limit);
  const uint8_t* end = start;
  while (end != last && !(kCharClasses[*end] & stop_classes)) ++end;
  next_ = end;
  return AsText({start, end});
}

void PsScanner::CollectRun(uint8_t stop_classes) {
  while (Peek() != kEndOfData && !(kCharClasses[*next_] & stop_classes)) {
    const std::string_view run = TakeRun(stop_classes, kPsMaxLength);
    // The length is tested before a run is added, so the text can pass the limit once and then
    // stops growing. The input is still consumed, and FinishedString sees the excess.
    if (text_.size() <= kPsMaxLength) text_ += run;
  }
}

std::string_view PsScanner::ReadWord() {
  if (Peek() == kEndOfData) return {};
  const std::string_view word = TakeRun(kDelimiter, kMaxWordLength);
  // Bytes left in the buffer mean that the word ended at a delimiter or at the length limit, so no
  // copy is needed.
  if (IsBuffered()) return word;
  text_ = word;  // it may go on in the next buffer
  return FinishWord();
}

std::string_view PsScanner::ReadNumberOrWord() {
  if (!Take('0')) return ReadWord();
  while (Take('0')) continue;
  // One zero stands for all that were skipped: "0012" becomes "012" and "000" becomes "0", so a
  // long row of zeros cannot use up the word limit.
  text_ = '0';
  return FinishWord();
}

std::string_view PsScanner::FinishWord() {
  while (text_.size() < kMaxWordLength && Peek() != kEndOfData &&
         !(kCharClasses[*next_] & kDelimiter)) {
    text_ += TakeRun(kDelimiter, kMaxWordLength - text_.size());
  }
  return text_;
}

std::string_view PsScanner::ReadComment() {
  text_.clear();
  CollectRun(kCommentEnd);
  return text_;
}

std::string_view PsScanner::ReadString() {
  text_.clear();
  for (int64_t depth = 0;;) {
    CollectRun(kStringSpecial);
    const int byte = GetInString();
    if (byte == '\\') {
      ReadEscape();
    } else if (byte == '\r') {
      Take('\n');
      Append('\n');
    } else {
      depth += byte == '(' ? 1 : -1;
      // The opening parenthesis was consumed earlier, so the closing one takes depth from 0 to -1.
      // In "(a(b)c)" the inner pair goes to 1 and back to 0 and is kept as text.
      if (depth < 0) return FinishedString();
      Append(byte);
    }
  }
}

void PsScanner::ReadEscape() {
  const int byte = GetInString();
  if (byte == '\r') Take('\n');
  if (byte == '\r' || byte == '\n') return;

  if (IsOctal(byte)) {
    int value = byte - '0';
    // Takes one to three digits: "\101" gives 65. "\777" gives 511, of which Append keeps the low
    // byte, 255.
    for (int digits = 1; digits < 3 && IsOctal(Peek()); ++digits) value = value * 8 + Get() - '0';
    return Append(value);
  }
  const size_t letter = kEscapeLetters.find(static_cast<char>(byte));
  // An unlisted character stands for itself without the backslash, which is how "\(" and "\\"
  // work.
  Append(letter == std::string_view::npos ? byte : kEscapedBytes[letter]);
}

std::string_view PsScanner::ReadHexString() {
  text_.clear();
  int high = -1;
  for (int byte = GetInString(); byte != '>'; byte = GetInString()) {
    const int digit = HexDigitValue(byte);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      Append(std::exchange(high, -1) * 16 + digit);
    }
  }
  // An odd last digit is followed by an implied 0: "<901>" gives the bytes 0x90 and 0x10.
  if (high >= 0) Append(high * 16);
  return FinishedString();
}

std::string_view PsScanner::ReadAscii85String() {
  text_.clear();
  uint32_t group = 0;
  int digits = 0;
  const auto append_group = [&](int byte_count) {
    for (int i = 0; i < byte_count; ++i) Append(static_cast<uint8_t>(group >> (24 - 8 * i)));
    group = 0;
    digits = 0;
  };

  for (int byte = GetInString(); byte != '~'; byte = GetInString()) {
    // "z" is short for four zero bytes, and only between groups, where group is 0. It lies above
    // "u", so the next line then skips it.
    if (byte == 'z' && digits == 0) append_group(4);
    if (byte < '!' || byte > 'u') continue;
    group = group * 85 + (byte - '!');
    if (++digits == kAscii85GroupSize) append_group(4);
  }
  // A partial group is filled up with the highest digit, and n digits give n - 1 bytes: "5s" makes
  // 1782, then 1094984874, whose top byte is 65. With no digits pending the count is -1 and
  // nothing is appended.
  for (int padded = digits; padded < kAscii85GroupSize; ++padded) group = group * 85 + ('u' - '!');
  append_group(digits - 1);
  Get();  // the ">"
  return FinishedString();
}

int PsScanner::GetInString() {
  const int byte = Get();
  if (byte == kEndOfData) ERR_Raise(PSE::syntaxerror);
  return byte;
}

void PsScanner::Append(int byte) {
  if (text_.size() <= kPsMaxLength) text_ += static_cast<char>(byte);
}

std::string_view PsScanner::FinishedString() const {
  if (text_.size() > kPsMaxLength) ERR_Raise(PSE::limitcheck);
  return text_;
}

}  // namespace veltrip
