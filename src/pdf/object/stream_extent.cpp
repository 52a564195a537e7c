#include "pdf/object/stream_extent.h"

#include <algorithm>

#include "pdf/object/pdf_errors.h"
#include "runtime/text.h"
#include "stream/services.h"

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

}  // namespace

PdfStream::DataRange PDF_FindStreamExtent(FFs& file, PdfDictionary& dictionary) {
  SkipLineEnd(file);
  const int64_t offset = file.Tell();
  const int64_t stated = UnlessDamaged([&] { return dictionary.GetInt64("/Length", 0); });
  const bool filtered = dictionary.GetRaw("/Filter") != nullptr;
  if (const auto length = ConfirmLength(file, {offset, std::max<int64_t>(stated, 0)}, filtered)) {
    return {offset, *length};
  }
  if (!file.Seek(offset) || !FFS_SkipPast(file, kEndStream)) ERR_Raise(PdfException::SyntaxError);
  return {offset, file.Tell() - std::ssize(kEndStream) - offset};
}

}  // namespace veltrip
