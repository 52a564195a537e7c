#include "xml/xml_scan.h"

#include <charconv>

#include "runtime/text.h"
#include "stream/services.h"
#include "xml/xml_name.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxAttributes = 32;  // of one tag; as many namespace declarations
constexpr size_t kMaxReferenceLength = 8;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool IsByteOrderMarkByte(int byte) {
  return byte == 0x00 || byte == 0xEF || byte == 0xBB || byte == 0xBF || byte >= 0xFE;
}

// The code point of a reference "#65" or "#x41".
std::optional<char32_t> ParseCharacterReference(std::string_view reference) {
  if (!reference.starts_with('#')) return std::nullopt;
  const bool is_hex = reference.starts_with("#x");
  reference.remove_prefix(is_hex ? 2 : 1);
  const char* end = reference.data() + reference.size();
  uint32_t code = 0;
  const auto parsed = std::from_chars(reference.data(), end, code, is_hex ? 16 : 10);
  if (parsed.ptr != end || code == 0 || code > kMaxCodePoint) return std::nullopt;
  return code;
}

}  // namespace

Ref<XmlScan> XmlScan::New(Ref<FFs> stream) { return Make<XmlScan>(std::move(stream)); }

Ref<XmlScan> XmlScan::OpenFile(const std::string& file_name) {
  Ref<FFs> file = FFS_Open(file_name);
  return file ? New(std::move(file)) : nullptr;
}

XmlScan::XmlScan(Ref<FFs> stream) : stream_(std::move(stream)) {
  while (IsByteOrderMarkByte(stream_->PeekC())) stream_->GetC();
}

void XmlScan::Skip(uint32_t count) { stream_->Seek(count, FFS_CURRENT); }

const XmlScanToken* XmlScan::Next() {
  token_ = {};
  if (std::exchange(in_end_tag_, false)) {
    token_.position = stream_->Tell() - 1;
    token_.kind = ReadTag();
    return &token_;
  }
  std::string blanks = TakeBlanks();
  if (stream_->PeekC() < 0) return nullptr;
  token_.position = stream_->Tell();
  const bool is_markup = XML_Accept(*stream_, '<');
  in_end_tag_ = is_markup && !blanks.empty() && stream_->PeekC() == '/';
  if (is_markup && !in_end_tag_) {
    token_.kind = ReadMarkup();
  } else {
    token_.text = std::move(blanks);
    token_.kind = in_end_tag_ ? XTK_TEXT : ReadText();
  }
  return &token_;
}

// Skips blanks, and answers them in raw mode.
std::string XmlScan::TakeBlanks() {
  std::string blanks;
  while (XML_IsBlank(stream_->PeekC())) {
    const char blank = static_cast<char>(stream_->GetC());
    if (raw_) blanks += blank;
  }
  return blanks;
}

XmlTokenKind XmlScan::ReadMarkup() {
  if (XML_Accept(*stream_, '?')) return ReadInstruction();
  if (!XML_Accept(*stream_, '!')) return ReadTag();
  if (XML_Accept(*stream_, '-')) return ReadComment();
  if (XML_Accept(*stream_, '[')) return ReadCData();
  return ReadDeclaration();
}

XmlTokenKind XmlScan::ReadTag() {
  FFs& stream = *stream_;
  if (XML_SkipBlanks(stream)) return XTK_NONE;
  const bool is_end = XML_Accept(stream, '/');
  const auto qname = XML_ReadTagName(stream);
  if (!qname) return XTK_NONE;
  token_.prefix = XML_PrefixOf(*qname);
  token_.name = XML_LocalOf(*qname);
  if (!token_.name || XML_SkipBlanks(stream)) return XTK_NONE;
  if (is_end) return stream.GetC() == '>' ? XTK_END : XTK_NONE;
  do {
    const bool is_empty = XML_Accept(stream, '/');
    if (XML_SkipBlanks(stream)) return XTK_NONE;
    if (XML_Accept(stream, '>')) return is_empty ? XTK_EMPTY : XTK_START;
  } while (ReadAttribute() && !XML_SkipBlanks(stream));
  return XTK_NONE;
}

bool XmlScan::ReadAttribute() {
  const auto qname = XML_ReadAttrName(*stream_);
  if (!qname) return false;
  const char* prefix = XML_PrefixOf(*qname);
  const char* name = XML_LocalOf(*qname);
  if (!name || XML_SkipBlanks(*stream_)) return false;
  auto value = XML_ReadQuoted(*stream_);
  if (!value) value = XML_ReadDigits(*stream_, " \t\n\r/>");
  if (!value) return false;

  if (ViewOrEmpty(prefix) == "xmlns") {
    token_.namespaces.push_back({name, std::move(*value)});
  } else if (ViewOrEmpty(name) == "xmlns") {
    token_.namespaces.push_back({nullptr, std::move(*value)});
  } else {
    token_.attributes.push_back({prefix, name, std::move(*value)});
  }
  return token_.attributes.size() <= kMaxAttributes && token_.namespaces.size() <= kMaxAttributes;
}

XmlTokenKind XmlScan::ReadText() {
  for (int byte = stream_->PeekC(); byte >= 0 && byte != '<'; byte = stream_->PeekC()) {
    stream_->GetC();
    if (token_.text.size() >= kXmlMaxTokenLength) {
      token_.text.clear();
      return XTK_NONE;
    }
    if (byte != '&') {
      token_.text += static_cast<char>(byte);
    } else if (!ReadReference()) {
      token_.text.clear();
      return XTK_NONE;
    }
  }
  if (!raw_) Xmlutil_TrimRight(token_.text);
  return XTK_TEXT;
}

// Appends what the reference after an '&' stands for.
bool XmlScan::ReadReference() {
  std::string reference;
  for (int byte = stream_->GetC(); byte != ';'; byte = stream_->GetC()) {
    if (byte < 0 || reference.size() == kMaxReferenceLength) return false;
    reference += static_cast<char>(byte);
  }
  if (const auto character = XML_EntityCharacter(reference)) {
    token_.text += *character;
    return true;
  }
  const auto code = ParseCharacterReference(reference);
  if (code) AppendUtf8(token_.text, *code);
  return code.has_value();
}

XmlTokenKind XmlScan::ReadCData() {
  for (char expected : std::string_view("CDATA[")) {
    if (stream_->GetC() != expected) return XTK_NONE;
  }
  XML_Accept(*stream_, '\r');
  XML_Accept(*stream_, '\n');
  return ReadSection("]]>", XTK_CDATA);
}

XmlTokenKind XmlScan::ReadComment() {
  if (!XML_Accept(*stream_, '-') || XML_SkipBlanks(*stream_)) return XTK_NONE;
  return ReadSection("-->", XTK_COMMENT);
}

XmlTokenKind XmlScan::ReadDeclaration() {
  return XML_SkipBlanks(*stream_) ? XTK_NONE : ReadSection(">", XTK_DECL);
}

XmlTokenKind XmlScan::ReadInstruction() {
  std::string target;
  for (int byte = stream_->PeekC(); !XML_IsBlank(byte) && byte != '?'; byte = stream_->PeekC()) {
    if (byte < 0 || target.size() == kXmlMaxNameLength) return XTK_NONE;
    target += static_cast<char>(stream_->GetC());
  }
  if (target.empty() || XML_SkipBlanks(*stream_)) return XTK_NONE;
  token_.name = XmlName::Intern(target);
  return ReadUntil("?>") ? XTK_PI : XTK_NONE;
}

// Collects the text before `end_marker` and consumes both; false when the input ends first.
bool XmlScan::ReadUntil(std::string_view end_marker) {
  std::string& text = token_.text;
  while (!text.ends_with(end_marker)) {
    const int byte = stream_->GetC();
    if (byte < 0 || text.size() == kXmlMaxTokenLength + end_marker.size()) return false;
    text += static_cast<char>(byte);
  }
  text.resize(text.size() - end_marker.size());
  return true;
}

// The end of the input also ends a section, unless it cuts the end marker in two.
XmlTokenKind XmlScan::ReadSection(std::string_view end_marker, XmlTokenKind kind) {
  if (!ReadUntil(end_marker) &&
      (token_.text.ends_with(end_marker.front()) || token_.text.size() > kXmlMaxTokenLength)) {
    return XTK_NONE;
  }
  Xmlutil_TrimRight(token_.text);
  return kind;
}

}  // namespace veltrip
