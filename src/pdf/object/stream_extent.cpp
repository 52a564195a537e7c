#include "pdf/object/stream_extent.h"

#include <algorithm>

#include "pdf/object/pdf_errors.h"
#include "pdf/object/pdf_lexer.h"
#include "runtime/text.h"
#include "stream/marker_matcher.h"

namespace veltrip {
namespace {

constexpr std::string_view kEndStream = "endstream";
constexpr std::string_view kEndObject = "endobj";
// The "endobj" of a filtered stream may start this near its end, whatever lies between.
constexpr size_t kEndObjectReach = 15;

void SkipLineEnd(FFs& file) {
  int byte = file.GetC();
  while (byte == ' ' || byte == '\t' || byte == '\f') byte = file.GetC();
  if (byte != '\r' && byte != '\n') ERR_Raise(PdfException::SyntaxError);
  if (byte == '\r' && file.PeekC() == '\n') file.Consume(1);
}

bool StartsWithEndStream(std::string_view text) {
  if (text.starts_with('\r') || text.starts_with('\n')) text.remove_prefix(1);
  if (text.starts_with('\n')) text.remove_prefix(1);
  return text.starts_with(kEndStream);
}

// The stated length, or one less, if the bytes around its end bear that out.
std::optional<int64_t> ConfirmLength(FFs& file, PdfStream::DataRange range, bool filtered) {
  std::array<uint8_t, 1 + kEndObjectReach + kEndObject.size()> bytes = {};
  if (!file.Seek(range.offset + range.length - 1)) return std::nullopt;
  const std::string_view from_last_byte = AsText(ByteView(bytes).first(file.Read(bytes)));
  if (from_last_byte.empty()) return std::nullopt;
  if (StartsWithEndStream(from_last_byte.substr(1))) return range.length;
  if (range.length > 0 && StartsWithEndStream(from_last_byte)) return range.length - 1;
  if (filtered && Contains(from_last_byte.substr(1), kEndObject)) return range.length;
  return std::nullopt;
}

// Where the data ends when its length is of no use: at the first "endstream" or "endobj" that is
// a token of its own, after white space, or else at the end of the file. Those letters inside the
// data, run together with other bytes or opening a string, do not end it. Answers the end, and
// whether "endstream" marked it.
std::pair<int64_t, bool> FindDataEnd(FFs& file, int64_t offset) {
  MarkerMatcher end_stream(kEndStream), end_object(kEndObject);
  std::array<int, kEndStream.size() + 1> latest;  // the bytes last read, by their count
  latest.fill('\n');
  int64_t count = 0;
  const auto whole = [&](size_t length) {
    const int before = latest[(count - static_cast<int64_t>(length) - 1 + std::ssize(latest)) %
                              std::ssize(latest)];
    const bool starts = count == static_cast<int64_t>(length) || PDF_IsWhiteSpace(before);
    const int after = file.PeekC();
    return starts && (after == kEndOfData || PDF_IsWhiteSpace(after) || PDF_IsDelimiter(after));
  };
  for (int byte = file.GetC(); byte != kEndOfData; byte = file.GetC()) {
    latest[count++ % std::ssize(latest)] = byte;
    if (end_stream.Advance(byte) == kEndStream.size() && whole(kEndStream.size())) {
      return {offset + count - std::ssize(kEndStream), true};
    }
    if (end_object.Advance(byte) == kEndObject.size() && whole(kEndObject.size())) {
      return {offset + count - std::ssize(kEndObject), false};
    }
  }
  return {offset + count, false};
}

// Before an "endobj" or the end of the file, a last "endstream" that follows the data without a
// line end still ends it.
int64_t TrimEndStream(FFs& file, int64_t offset, int64_t end) {
  constexpr size_t kReach = kEndStream.size() + kEndObjectReach;
  const int64_t from = std::max(offset, end - static_cast<int64_t>(kReach));
  std::array<uint8_t, kReach> bytes = {};
  if (!file.Seek(from)) return end;
  const size_t read = file.Read(std::span(bytes).first(static_cast<size_t>(end - from)));
  std::string_view tail = AsText(ByteView(bytes).first(read));
  while (!tail.empty() && PDF_IsWhiteSpace(static_cast<uint8_t>(tail.back())))
    tail.remove_suffix(1);
  return tail.ends_with(kEndStream) ? from + std::ssize(tail) - std::ssize(kEndStream) : end;
}

}  // namespace

PdfStream::DataRange PDF_FindStreamExtent(FFs& file, PdfDictionary& dictionary) {
  SkipLineEnd(file);
  const int64_t offset = file.Tell();
  const int64_t stated = UnlessDamaged([&] { return dictionary.GetInt64("/Length", 0); });
  const bool filtered = dictionary.GetRaw("/Filter") != nullptr;
  if (const auto length = ConfirmLength(file, {offset, std::max<int64_t>(stated, 0)}, filtered)) {
    return {offset, *length};
  }
  if (!file.Seek(offset)) ERR_Raise(PdfException::SyntaxError);
  const auto [end, marked] = FindDataEnd(file, offset);
  return {offset, (marked ? end : TrimEndStream(file, offset, end)) - offset};
}

}  // namespace veltrip
