// The lexical layer: cuts program text into words, strings and comments, straight from a stream's
// buffer or from memory. It makes no objects; ps/core/token_reader.h does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "stream/ffs.h"

namespace veltrip {

class PsScanner {
 public:
  explicit PsScanner(FFs& stream)
      : stream_(&stream), next_(stream.ReadPtr), limit_(stream.ReadLimit) {}
  // Reads from `next` to `limit`, advancing `next`.
  PsScanner(const uint8_t*& next, const uint8_t*& limit) : next_(next), limit_(limit) {}

  bool ReadsFile() const { return stream_ != nullptr; }

  int Peek() { return IsBuffered() || Refill() ? *next_ : kEndOfData; }
  int Get() { return IsBuffered() || Refill() ? *next_++ : kEndOfData; }
  // Consumes the next byte if it is this one.
  bool Take(int byte) { return Peek() == byte && Get() == byte; }
  // Fills `bytes`; false when the data end first.
  bool Read(std::span<uint8_t> bytes);

  // Answers, without consuming it, the first byte of the next token.
  int SkipSpace();
  // Consumes the one white-space character or line end that may follow a word, and answers
  // whether it was a line end.
  bool SkipSpaceAfterWord();

  // Each of these answers text that is good until the next call, and starts after the characters
  // that open its token. The string readers raise syntaxerror at the end of the data, and
  // limitcheck after reading an overlong string.
  std::string_view ReadWord();          // up to a delimiter or 255 bytes
  std::string_view ReadNumberOrWord();  // the same, but leading zeros do not count
  std::string_view ReadComment();       // the line end is left
  std::string_view ReadString();
  std::string_view ReadHexString();
  std::string_view ReadAscii85String();

 private:
  bool IsBuffered() const { return next_ && next_ < limit_; }
  bool Refill() { return stream_ && stream_->HasData(); }
  // Consumes what is buffered up to the first byte of one of these classes, at most `limit` bytes.
  std::string_view TakeRun(uint8_t stop_classes, size_t limit);
  // Appends to the text until a byte of one of these classes or the end of the data comes next.
  void CollectRun(uint8_t stop_classes);
  std::string_view FinishWord();
  void ReadEscape();
  int GetInString();
  void Append(int byte);
  std::string_view FinishedString() const;

  FFs* stream_ = nullptr;
  const uint8_t*& next_;
  const uint8_t*& limit_;
  std::string text_;
};

}  // namespace veltrip
