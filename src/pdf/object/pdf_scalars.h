// The PDF objects that hold one value: null, booleans, numbers, names and strings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/object/pdf_item.h"
#include "platform/calendar.h"

namespace veltrip {

class PdfNull final : public PdfItem {
  GCO_CLASS(PdfNull, PdfItem);

 public:
  explicit PdfNull(PdfStore* doc) : PdfItem(doc, PdfKind::kNull) {}
  static Ref<PdfNull> New(PdfStore* doc) { return Make<PdfNull>(doc); }

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore()); }
};

class PdfBoolean final : public PdfItem {
  GCO_CLASS(PdfBoolean, PdfItem);

 public:
  PdfBoolean(PdfStore* doc, bool value) : PdfItem(doc, PdfKind::kBoolean), value_(value) {}
  static Ref<PdfBoolean> New(PdfStore* doc, bool value) { return Make<PdfBoolean>(doc, value); }

  bool GetValue() const { return value_; }
  void SetValue(bool value);
  void WriteBody(FFs& stream) override;

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore(), value_); }

  bool value_ = false;
};

class PdfInteger final : public PdfItem {
  GCO_CLASS(PdfInteger, PdfItem);

 public:
  PdfInteger(PdfStore* doc, int32_t value) : PdfItem(doc, PdfKind::kInteger), value_(value) {}
  static Ref<PdfInteger> New(PdfStore* doc, int32_t value) { return Make<PdfInteger>(doc, value); }

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value);
  void WriteBody(FFs& stream) override;

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore(), value_); }

  int32_t value_ = 0;
};

class PdfDecimal final : public PdfItem {
  GCO_CLASS(PdfDecimal, PdfItem);

 public:
  PdfDecimal(PdfStore* doc, double value) : PdfItem(doc, PdfKind::kDecimal), value_(value) {}
  static Ref<PdfDecimal> New(PdfStore* doc, double value) { return Make<PdfDecimal>(doc, value); }

  double GetValue() const { return value_; }
  void SetValue(double value);
  void WriteBody(FFs& stream) override;

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore(), value_); }

  double value_ = 0;
};

class PdfName final : public PdfItem {
  GCO_CLASS(PdfName, PdfItem);

 public:
  PdfName(PdfStore* doc, std::string_view text);
  // The leading '/' is added when the text lacks it.
  static Ref<PdfName> New(PdfStore* doc, std::string_view text) { return Make<PdfName>(doc, text); }

  // With its leading '/', and followed in memory by a zero byte.
  std::string_view GetText() const { return text_; }
  void WriteBody(FFs& stream) override;

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore(), text_); }

  std::string text_;
};

// A string, deciphered on first use. Its bytes are followed in memory by a zero 16-bit unit.
class PdfString : public PdfItem {
  GCO_CLASS(PdfString, PdfItem);

 public:
  using Date = platform::LocalTime;

  // `owner` is the numbered object of the file that the string was read from, if any.
  PdfString(PdfStore* doc, std::string_view bytes, PdfObjectId owner = {}, bool enciphered = false);

  static Ref<PdfString> New(PdfStore* doc, std::string_view bytes);
  static Ref<PdfString> NewDate(PdfStore* doc, const Date& date);
  static Ref<PdfString> NewNow(PdfStore* doc) { return NewDate(doc, Date::Now()); }
  // Reads on after the "("; null when the data ends first.
  static Ref<PdfString> Parse(PdfStore* doc, PdfItem* parent, FFs& stream);

  // The bytes as the file means them: for palettes, keys and all other binary data.
  std::string_view GetBytes();
  // The bytes as text: big-endian UTF-16 from a numbered object comes in the machine's order,
  // byte-order mark included.
  std::string_view GetData();
  // UTF-8 when the string is UTF-16 with a byte-order mark, else the bytes as they are.
  std::string ToUtf8();
  void SetData(std::string_view bytes);

  void WriteBody(FFs& stream) override;

 protected:
  // The numbered object whose key enciphers the string when it is written; null for none.
  PdfItem* FindCipherOwner();

 private:
  Ref<PdfItem> Duplicate() override { return New(GetStore(), GetData()); }

  std::string padded_;
  std::unique_ptr<std::string> swapped_;  // what GetData answers, when that differs
  PdfObjectId owner_;
  bool enciphered_ = false;
};

// A string that is written in hexadecimal.
class PdfHexString final : public PdfString {
  GCO_CLASS(PdfHexString, PdfString);

 public:
  using PdfString::PdfString;

  // Reads on after the "<".
  static Ref<PdfHexString> Parse(PdfStore* doc, PdfItem* parent, FFs& stream);
  // From hexadecimal digits, with or without the angle brackets.
  static Ref<PdfHexString> FromHex(PdfStore* doc, std::string_view digits);

  void WriteBody(FFs& stream) override;

 private:
  Ref<PdfItem> Duplicate() override { return Make<PdfHexString>(GetStore(), GetData()); }
};

}  // namespace veltrip
