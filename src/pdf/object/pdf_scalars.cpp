/*
 * Stores and writes the objects that hold a single value, with most of the work in strings. A
 * string keeps the bytes it was given and deciphers them in place on the first GetBytes, which the
 * other readers and the writers go through. GetData adds a swapped copy for big-endian UTF-16 that
 * came from a numbered object. The owner id selects the deciphering key and tells file bytes from
 * bytes made in memory; writing finds its key afresh through the parents.
 */
#include "pdf/object/pdf_scalars.h"

#include <cstdlib>

#include "pdf/object/pdf_writer.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr int kWrittenDecimals = 4;
constexpr size_t kMaxBareNameLength = 126;

// Enough zeros for a whole 16-bit unit after an odd length, with the one std::string adds.
constexpr size_t kPadding = 2;

std::string Padded(std::string_view bytes) {
  std::string padded;
  padded.reserve(bytes.size() + kPadding);
  // append answers an lvalue reference, so without the move the return would copy the buffer.
  return std::move(padded.append(bytes).append(kPadding, '\0'));
}

std::string_view Unpadded(const std::string& padded) {
  return {padded.data(), padded.size() - kPadding};
}

}  // namespace

void PdfBoolean::SetValue(bool value) {
  if (std::exchange(value_, value) != value) MarkChanged();
}

void PdfInteger::SetValue(int32_t value) {
  if (std::exchange(value_, value) != value) MarkChanged();
}

void PdfDecimal::SetValue(double value) {
  if (std::exchange(value_, value) != value) MarkChanged();
}

void PdfBoolean::WriteBody(FFs& stream) { stream.PutString(value_ ? "true " : "false "); }
void PdfInteger::WriteBody(FFs& stream) { PDF_WriteInteger(stream, value_); }
void PdfDecimal::WriteBody(FFs& stream) { PDF_WriteNumber(stream, value_, kWrittenDecimals); }
void PdfName::WriteBody(FFs& stream) { PDF_WriteName(stream, text_); }

PdfName::PdfName(PdfStore* doc, std::string_view text) : PdfItem(doc, PdfKind::kName) {
  if (text.starts_with('/')) {
    text_ = text;
  } else {
    // A name completed here has at most 127 bytes, slash included; text that brings its own slash
    // is not cut.
    text_.append(1, '/').append(text.substr(0, kMaxBareNameLength));
  }
}

PdfString::PdfString(PdfStore* doc, std::string_view bytes, PdfObjectId owner, bool enciphered)
    : PdfItem(doc, PdfKind::kString),
      padded_(Padded(bytes)),
      owner_(owner),
      enciphered_(enciphered) {}

Ref<PdfString> PdfString::New(PdfStore* doc, std::string_view bytes) {
  return Make<PdfString>(doc, bytes);
}

Ref<PdfString> PdfString::NewDate(PdfStore* doc, const Date& date) {
  std::string text = Format("D:%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                            date.hour, date.minute, date.second);
  // An offset of -5 gives "-05'00'": the sign is printed apart, hence the abs. A zero offset adds
  // no zone.
  if (date.zone_hours != 0) {
    text += Format("%c%02d'00'", date.zone_hours < 0 ? '-' : '+', std::abs(date.zone_hours));
  }
  return New(doc, text);
}

std::string_view PdfString::GetBytes() {
  if (enciphered_) {
    if (owner_.number != 0 && GetStore()->EncryptsStringsOf(owner_.number)) {
      // The padding is not part of the enciphered data, so it comes off first and is put back
      // around the result, whose length may differ.
      std::string bytes(Unpadded(padded_));
      GetStore()->DecryptString(owner_, bytes);
      padded_ = Padded(bytes);
    }
    enciphered_ = false;
  }
  return Unpadded(padded_);
}

std::string_view PdfString::GetData() {
  const std::string_view bytes = GetBytes();
  if (owner_.number == 0 || FindByteOrderMark(bytes) != ByteOrderMark::kBigEndian) return bytes;
  if (!swapped_) {
    swapped_ = std::make_unique<std::string>(padded_);
    SwapBytePairs(AsWritableBytes(*swapped_).first(bytes.size()));
  }
  return Unpadded(*swapped_);
}

std::string PdfString::ToUtf8() {
  const std::string_view bytes = GetBytes();
  if (FindByteOrderMark(bytes) == ByteOrderMark::kNone) return std::string(bytes);
  return Utf16ToUtf8(DecodeMarkedUtf16(bytes));
}

void PdfString::SetData(std::string_view bytes) {
  padded_ = Padded(bytes);
  swapped_ = nullptr;
  // Without an owner the new bytes count as made in memory: GetData returns them unswapped and
  // GetBytes never deciphers them.
  owner_ = {};
  enciphered_ = false;
  MarkChanged();
}

// The search starts at the string itself, which may be numbered. The result can differ from owner_
// once the string sits in another container.
PdfItem* PdfString::FindCipherOwner() {
  PdfItem* owner = this;
  while (owner && owner->GetObjNum() == 0) owner = owner->GetParent();
  return owner && GetStore()->EncryptsStringsOf(owner->GetObjNum()) ? owner : nullptr;
}

void PdfString::WriteBody(FFs& stream) {
  std::string bytes(GetBytes());
  // Text made in memory is in the machine's order; what came from a file already has the file's.
  if (GetParent() && owner_.number == 0 &&
      FindByteOrderMark(bytes) == ByteOrderMark::kLittleEndian) {
    SwapBytePairs(AsWritableBytes(bytes));
  }
  // Enciphering comes last, since the test above has to see the byte-order mark in the clear.
  if (PdfItem* owner = FindCipherOwner()) GetStore()->EncryptString(owner->IdForWriting(), bytes);
  PDF_WriteLiteralString(stream, bytes);
}

void PdfHexString::WriteBody(FFs& stream) {
  if (FindCipherOwner()) return PdfString::WriteBody(stream);
  PDF_WriteHexString(stream, GetBytes());
}

}  // namespace veltrip
