// The XML tokenizer: a pull scanner over a byte stream. No character encoding is decoded, so
// UTF-8 passes through; it raises nothing, and reports what it cannot read as XTK_NONE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stream/ffs.h"

namespace veltrip {

enum XmlTokenKind {
  XTK_NONE,
  XTK_PI,
  XTK_START,
  XTK_END,
  XTK_EMPTY,
  XTK_TEXT,
  XTK_CDATA,
  XTK_COMMENT,
  XTK_DECL,
};

// Names and prefixes are interned (XmlName); a missing prefix is null.
struct XmlScanToken {
  struct Attribute {
    const char* prefix = nullptr;
    const char* name = nullptr;
    std::string value;
  };
  struct Namespace {
    const char* prefix = nullptr;  // null for the default namespace
    std::string uri;
  };

  XmlTokenKind kind = XTK_NONE;
  int64_t position = 0;  // stream offset of the token's first byte that is no blank
  std::string text;
  const char* prefix = nullptr;
  const char* name = nullptr;  // of an element, or the target of a processing instruction
  std::vector<Attribute> attributes;
  std::vector<Namespace> namespaces;
};

class XmlScan final : public Generic {
  GCO_CLASS(XmlScan, Generic);

 public:
  // Both skip a byte-order mark. OpenFile gives null when the file cannot be opened.
  static Ref<XmlScan> New(Ref<FFs> stream);
  static Ref<XmlScan> OpenFile(const std::string& file_name);

  explicit XmlScan(Ref<FFs> stream);

  // The next token, valid until the next call; null at the end of the input.
  const XmlScanToken* Next();

  void Skip(uint32_t count);

  // In raw mode character data keeps its blanks, and those before an end tag are a text token.
  void SetRaw(bool raw) { raw_ = raw; }

 private:
  std::string TakeBlanks();
  XmlTokenKind ReadMarkup();
  XmlTokenKind ReadTag();
  bool ReadAttribute();
  XmlTokenKind ReadText();
  bool ReadReference();
  XmlTokenKind ReadCData();
  XmlTokenKind ReadComment();
  XmlTokenKind ReadDeclaration();
  XmlTokenKind ReadInstruction();
  bool ReadUntil(std::string_view end_marker);
  XmlTokenKind ReadSection(std::string_view end_marker, XmlTokenKind kind);

  Ref<FFs> stream_;
  XmlScanToken token_;
  bool raw_ = false;
  bool in_end_tag_ = false;  // its '<' was consumed to see that blanks stood before an end tag
};

}  // namespace veltrip
