// The PDF tokenizer, shared by the object parser and the content-stream interpreter.
// It keeps no state: it reads straight from a stream's buffer and stops right after each token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stream/ffs.h"

namespace veltrip {

enum class PdfToken : uint8_t {
  kEnd,      // no more data
  kError,    // a malformed token, read to its end
  kKeyword,  // any keyword but the next eight; empty for a stray ')', '{' or '}'
  kNull,
  kR,
  kObj,
  kEndObj,
  kTrue,
  kFalse,
  kStream,
  kEndStream,
  kInteger,
  kReal,  // also an integer that does not fit 32 bits
  kName,
  kString,     // only the "(" has been read
  kHexString,  // only the "<" has been read
  kBeginDictionary,
  kEndDictionary,
  kBeginArray,
  kEndArray,
};

// What a token says. Only the fields that go with its kind are written.
struct PdfTokenValue {
  static constexpr size_t kMaxText = 127;

  std::string_view Text() const { return {text, length}; }

  int32_t integer = 0;
  double real = 0;  // of integers as well
  size_t length = 0;
  char text[kMaxText + 1] = {};  // a keyword, or a name with its '/'; zero-terminated
};

// Skips white space and comments, then reads one token. Every answer but kEnd consumes a byte.
PdfToken PDF_NextToken(FFs& stream, PdfTokenValue& value);

// After kString: appends the string's bytes to `bytes`. False when the data ends inside it.
bool PDF_ReadLiteralString(FFs& stream, std::string& bytes);
// After kHexString: the same. Raises SyntaxError at a bad digit and EOFError when the data ends.
void PDF_ReadHexString(FFs& stream, std::string& bytes);

// Both take a byte, or -1 for the end of the data.
bool PDF_IsWhiteSpace(int byte);
bool PDF_IsDelimiter(int byte);

}  // namespace veltrip
