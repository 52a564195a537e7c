/*
 * Turns CSS-like text into an ordered list of names and values, and back. Parse drives the
 * reading: ParseProperty takes one property through ReadName and ReadValue, and Set stores it, so
 * parsed properties follow the same order and replacement as those set directly. What cannot be
 * used is read past and dropped, so that the properties after it are still found.
 */
#include "xml/style.h"

#include <algorithm>

#include "stream/ffs_buf.h"
#include "xml/xml_name.h"
#include "xml/xml_text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxTextLength = 4095;  // of a name and of a value
constexpr size_t kMaxOpenPairs = 32;
constexpr std::string_view kOpeners = "([{\"'";
constexpr std::string_view kClosers = ")]}\"'";

// The brackets and quotes that are open inside a value.
class OpenPairs {
 public:
  void Follow(char byte) {
    if (!closers_.empty() && byte == closers_.back()) {
      // The two strings run in parallel: '[' is at 1 in kOpeners, so the ']' at 1 in kClosers is
      // awaited. Inside quotes nothing opens, so the '(' in "a(b" needs no partner.
      closers_.pop_back();
    } else if (const size_t pair = kOpeners.find(byte); pair != kOpeners.npos && !InQuotes()) {
      closers_ += kClosers[pair];
      // Sticky: a value that once had 33 pairs open stays refused after they close.
      too_deep_ |= closers_.size() > kMaxOpenPairs;
    }
  }

  bool empty() const { return closers_.empty(); }
  bool too_deep() const { return too_deep_; }

 private:
  bool InQuotes() const { return closers_.ends_with('"') || closers_.ends_with('\''); }

  std::string closers_;
  bool too_deep_ = false;
};

std::string ReadName(FFs& stream) {
  std::string name;
  for (int byte = stream.PeekC(); byte >= 0 && !XML_IsBlank(byte) && byte != ':' && byte != '}';
       byte = stream.PeekC()) {
    if (byte == ';' && !name.empty()) break;  // a stray word must not join the next name
    if (stream.GetC() != ';') name += static_cast<char>(byte);
  }
  return name;
}

// Consumes a value; answers it unless it is too long or too deeply nested.
std::optional<std::string> ReadValue(FFs& stream) {
  std::string value;
  OpenPairs pairs;
  for (int byte = stream.PeekC(); byte >= 0; byte = stream.PeekC()) {
    // Inside a pair these bytes belong to the value: "url(a;b);" gives "url(a;b)". Outside, a
    // blank ends it, so in "a:b c;d:e" a gets "b", and "c" is then read as a name without ':' and
    // dropped.
    if (pairs.empty() && (XML_IsBlank(byte) || byte == ';' || byte == '}')) break;
    value += static_cast<char>(stream.GetC());
    pairs.Follow(value.back());
  }
  // Checked after the loop, so that a refused value is still consumed and reading goes on behind
  // it.
  if (pairs.too_deep() || value.size() > kMaxTextLength) return std::nullopt;
  return value;
}

}  // namespace

Ref<Style> Style::New() { return Make<Style>(); }

Ref<Style> Style::NewFromStream(FFs& stream) {
  Ref<Style> style = New();
  style->Parse(stream);
  return style;
}

Ref<Style> Style::NewFromText(std::string_view text) {
  Ref<Style> style = New();
  style->ParseText(text);
  return style;
}

void Style::Parse(FFs& stream) {
  while (ParseProperty(stream) && stream.PeekC() != '}') XML_Accept(stream, ';');
}

// False when the input has ended.
bool Style::ParseProperty(FFs& stream) {
  if (XML_SkipBlanksComments(stream)) return false;
  const std::string name = ReadName(stream);
  if (XML_SkipBlanksComments(stream)) return false;
  const bool has_value = XML_Accept(stream, ':');
  // Input that ends right after the ':' stores nothing, whereas "a:;" sets a to an empty text.
  if (XML_SkipBlanksComments(stream)) return false;
  const auto value = ReadValue(stream);
  if (has_value && value && name.size() <= kMaxTextLength) Set(name, *value);
  return !XML_SkipBlanksComments(stream);
}

void Style::ParseText(std::string_view text) { Parse(*FFsBuf::New(text)); }

std::string Style::Format(int indent) const {
  std::string text;
  for (const StyleEntry& entry : entries_) {
    if (&entry != &entries_.front()) text += indent >= 0 ? ";\n" : ";";
    // The indent is clamped because a negative count would become a huge size_t; Format(-1) gives
    // "a:b;c:d".
    text.append(std::max(indent, 0), ' ').append(entry.name).append(":").append(entry.value.view());
  }
  return text;
}

void Style::Set(std::string_view name, std::string_view value) {
  StyleEntry entry = {XmlName::Intern(name), OwnedText(value)};
  // Interned names are equal exactly when their pointers are, so no text is compared.
  std::erase_if(entries_, [&](const StyleEntry& old) { return old.name == entry.name; });
  entries_.push_back(std::move(entry));
}

const char* Style::Get(std::string_view name) const {
  const auto entry = std::ranges::find(entries_, name, &StyleEntry::name);
  return entry == entries_.end() ? nullptr : entry->value.c_str();
}

void Style::Remove(std::string_view name) {
  std::erase_if(entries_, [&](const StyleEntry& entry) { return entry.name == name; });
}

const StyleEntry* Style::At(int index) const {
  return index >= 0 && index < std::ssize(entries_) ? &entries_[index] : nullptr;
}

std::optional<std::string> Style::EntryText(int index) const {
  const StyleEntry* entry = At(index);
  if (!entry) return std::nullopt;
  return std::string(entry->name).append(":").append(entry->value.view());
}

void Style::Merge(const Style& other) {
  // Set erases from and appends to entries_, which would upset the loop below if both lists were
  // the same.
  if (&other == this) return;
  for (const StyleEntry& entry : other.entries_) Set(entry.name, entry.value.view());
}

}  // namespace veltrip
