/*
 * Turns values into PDF syntax and puts them straight onto a stream, keeping no state, so the
 * order of calls is the order in the output. Object heads are built from the integer writer, and
 * names and hex strings share one helper for their digits. PDF_OutputFile supplies a document's
 * own file as such a stream, moved to its end so that new output follows what is there.
 */
#include "pdf/object/pdf_writer.h"

#include <string>

#include "pdf/object/pdf_lexer.h"
#include "runtime/error.h"
#include "runtime/format.h"

namespace veltrip {
namespace {

constexpr size_t kStringBytesPerLine = 64;

bool StartsLine(size_t index) { return index > 0 && index % kStringBytesPerLine == 0; }

void PutHex(FFs& stream, uint8_t byte, std::string_view digits) {
  stream.PutC(digits[byte >> 4]);
  stream.PutC(digits[byte & 0xF]);
}

}  // namespace

void PDF_WriteInteger(FFs& stream, int64_t value) {
  stream.PutString(std::to_string(value));
  stream.PutC(' ');
}

void PDF_WriteNumber(FFs& stream, double value, int decimals) {
  stream.PutString(FormatDouble(value, decimals));
  stream.PutC(' ');
}

void PDF_WriteName(FFs& stream, std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  stream.PutC('/');
  for (const uint8_t byte : name) {
    // As uint8_t, bytes from 0x80 up lie above '~' and are escaped too. A '#' itself opens an
    // escape, so "A B#" becomes /A#20B#23.
    if (byte < '!' || byte > '~' || byte == '#' || PDF_IsDelimiter(byte)) {
      stream.PutC('#');
      PutHex(stream, byte, "0123456789abcdef");
    } else {
      stream.PutC(byte);
    }
  }
  stream.PutC(' ');
}

void PDF_WriteLiteralString(FFs& stream, std::string_view bytes) {
  constexpr std::string_view kEscaped = "\b\t\n\f\r()\\";
  constexpr std::string_view kEscapes = "btnfr()\\";
  stream.PutC('(');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Readers skip a backslash together with the line end after it, so the break adds nothing to
    // the string.
    if (StartsLine(i)) stream.PutString("\\\n");
    // Both lists have the same order: a line feed is found at index 2, where kEscapes holds 'n'.
    const size_t escape = kEscaped.find(bytes[i]);
    if (escape != std::string_view::npos) stream.PutC('\\');
    stream.PutC(escape != std::string_view::npos ? kEscapes[escape] : bytes[i]);
  }
  stream.PutString(") ");
}

void PDF_WriteHexString(FFs& stream, std::string_view bytes) {
  stream.PutC('<');
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (StartsLine(i)) stream.PutC('\n');
    PutHex(stream, bytes[i], "0123456789ABCDEF");
  }
  stream.PutString("> ");
}

void PDF_WriteObjectHead(FFs& stream, PdfObjectId id) {
  PDF_WriteInteger(stream, id.number);
  PDF_WriteInteger(stream, id.generation);
  stream.PutString("obj\n");
}

FFs& PDF_OutputFile(PdfStore& doc) {
  FFs& file = *doc.GetStream();
  if (!file.IsWrite()) ERR_Raise(Error::AccessDenied);
  if (!file.Seek(0, FFS_END)) ERR_Raise(Error::IOError);
  return file;
}

}  // namespace veltrip
