/*
 * Decodes the source byte by byte into the stream's buffer. An escape is tested for the universal
 * exit first, whatever the quoting; then come PJL lines, command blocks and the quoting switch;
 * what remains is data, unquoted while quoting is on. `job_start_` and `quoting_` carry the state
 * from one fill to the next and decide which framing is recognised. A universal exit sets both
 * back.
 */
#include "ps/io/ffs_tbcp.h"

#include <string_view>
#include <utility>

#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr uint8_t kQuote = 0x01;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kQuotedBit = 0x40;
constexpr std::string_view kUniversalExit = "%-12345X";  // after an escape
constexpr StopBytes kQuotable("ACDEQST[\\");
constexpr StopBytes kDroppedControls("\x03\x04\x05\x11\x13\x14\x1C");
constexpr uint32_t kExitCommand = 'E' << 24 | 'X' << 16 | 'I' << 8 | 'T';

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool IsBlank(int c) { return c > kQuote && c <= ' '; }

template <typename Predicate>
void SkipWhile(FFs& stream, Predicate matches) {
  while (stream.HasData() && matches(stream.PeekC())) stream.Consume(1);
}

}  // namespace

Ref<FFsTbcp> FFsTbcp::Open(Ref<FFs> source) {
  return source->IsRead() ? Make<FFsTbcp>(std::move(source)) : nullptr;
}

FFsTbcp::FFsTbcp(Ref<FFs> source) : FFswEOD(std::move(source), FFS_READ) {
  if (File->IsRandom()) Mode = Mode | FFS_RANDOM;
}

bool FFsTbcp::Seek(int64_t offset, SeekOrigin origin) {
  // The source is ahead by what was decoded but not yet read, so this must come before the
  // discard.
  if (origin == FFS_CURRENT) offset -= static_cast<int64_t>(Unread());
  DiscardInput();
  EODFlag = false;
  if (quoting_ == Quoting::kOn) quoting_ = Quoting::kSuspended;
  job_start_ = offset == 0 && origin == FFS_BEGIN;
  return File->Seek(offset, origin);
}

int FFsTbcp::Fill() {
  return DeliverDecoded([&](size_t& count) {
    // One step can write 9 bytes, the escape and the 8 that may follow, so that much room must be
    // left.
    while (!EODFlag && count + kUniversalExit.size() < BufferSize) {
      const int byte = File->GetC();
      EODFlag = byte == kEndOfData;
      if (!EODFlag) Decode(static_cast<uint8_t>(byte), count);
    }
  });
}

void FFsTbcp::Decode(uint8_t byte, size_t& count) {
  if (byte == kEscape) return DecodeEscape(count);
  if (TakeFraming(byte)) return;
  if (quoting_ == Quoting::kOn && byte == kQuote) byte = Unquote();
  Buffer[count++] = byte;
  job_start_ = job_start_ && IsBlank(byte);
}

// An escape that turns out not to start the universal exit is data, with all that matched.
void FFsTbcp::DecodeEscape(size_t& count) {
  size_t end = count;
  Buffer[end++] = kEscape;
  for (const char expected : kUniversalExit) {
    if (File->PeekC() != expected) {
      job_start_ = job_start_ && end == count + 1;  // what matched is not white space
      count = end;
      return;
    }
    // Written ahead of `count`, so a full match is dropped simply by leaving `count` alone.
    Buffer[end++] = static_cast<uint8_t>(File->GetC());
  }
  quoting_ = Quoting::kOff;
  job_start_ = true;
}

// Whether the byte starts something that is not for the interpreter, which is then consumed.
bool FFsTbcp::TakeFraming(uint8_t byte) {
  if (job_start_ && byte == '@' && File->PeekC() == 'P') {
    SkipPjlLines();
    return true;
  }
  if (job_start_ && byte == '!' && File->PeekC() == 'R') {
    SkipCommandBlock();
    return true;
  }
  if (quoting_ == Quoting::kOn) return kDroppedControls.Contains(byte);
  // Past the start of a job the switch is data, except after a seek, which may have jumped over
  // it.
  const bool may_switch = job_start_ || quoting_ == Quoting::kSuspended;
  if (!may_switch || byte != kQuote || File->PeekC() != 'M') return false;
  File->Consume(1);
  quoting_ = Quoting::kOn;
  job_start_ = false;
  return true;
}

void FFsTbcp::SkipPjlLines() {
  do {
    SkipWhile(*File, [](int c) { return !IsLineEnd(c); });
    SkipWhile(*File, IsLineEnd);
  } while (File->PeekC() == '@');
}

void FFsTbcp::SkipCommandBlock() {
  uint32_t last_four = 0;
  // Stops before an escape or a quote byte, which Decode must still see. White space is left out
  // of the last four bytes, so "E X I T;" ends the block too.
  for (int c = 0; (c = File->PeekC()) != kEndOfData && c != kEscape && c != kQuote;) {
    File->Consume(1);
    if (c == ';' && last_four == kExitCommand) break;
    if (!IsWhite(c)) last_four = last_four << 8 | c;
  }
  // IsBlank takes in the escape, which must stay for DecodeEscape.
  SkipWhile(*File, [](int c) { return IsBlank(c) && c != kEscape; });
}

uint8_t FFsTbcp::Unquote() {
  SkipWhile(*File, [](int c) { return kDroppedControls.Contains(c); });
  const int quoted = File->GetC();
  if (quoted == kEndOfData || !kQuotable.Contains(quoted)) ERR_Raise(Error::IOError);
  // An 'A', 0x41, becomes 0x01. Decode passes the result on as data, without another look for
  // framing.
  return quoted ^ kQuotedBit;
}

}  // namespace veltrip
