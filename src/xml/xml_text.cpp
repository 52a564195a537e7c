#include "xml/xml_text.h"

#include <algorithm>

#include "runtime/text.h"
#include "stream/services.h"
#include "xml/xml_name.h"

namespace veltrip {
namespace {

struct Entity {
  std::string_view name;
  char character;
};

constexpr Entity kEntities[] = {
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
};

bool IsOneOf(int byte, std::string_view bytes) {
  return byte >= 0 && bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Reads a name up to a blank or one of `stops`, which stays in the stream.
std::optional<std::string> ReadName(FFs& stream, std::string_view stops) {
  if (!IsAlpha(stream.PeekC())) return std::nullopt;
  std::string name;
  for (int byte = stream.PeekC(); !XML_IsBlank(byte) && !IsOneOf(byte, stops);
       byte = stream.PeekC()) {
    if (byte <= ' ' || name.size() == kXmlMaxNameLength) return std::nullopt;
    name += static_cast<char>(stream.GetC());
  }
  return name;
}

}  // namespace

bool XML_Accept(FFs& stream, char byte) {
  if (stream.PeekC() != byte) return false;
  stream.GetC();
  return true;
}

bool XML_SkipBlanks(FFs& stream) {
  while (XML_IsBlank(stream.PeekC())) stream.GetC();
  return stream.PeekC() < 0;
}

bool XML_SkipBlanksComments(FFs& stream) {
  while (!XML_SkipBlanks(stream)) {
    if (!AsText(stream.Available()).starts_with("/*")) return false;
    stream.Consume(2);
    FFS_SkipPast(stream, "*/");
  }
  return true;
}

std::optional<std::string> XML_ReadQuoted(FFs& stream) {
  if (!IsOneOf(stream.PeekC(), "'\"")) return std::nullopt;
  const int quote = stream.GetC();
  std::string value;
  for (int byte = stream.GetC(); byte != quote; byte = stream.GetC()) {
    if (byte < 0 || value.size() == kXmlMaxTokenLength) return std::nullopt;
    value += static_cast<char>(byte);
  }
  return value;
}

std::optional<std::string> XML_ReadDigits(FFs& stream, std::string_view stops) {
  std::string digits;
  while (IsDigit(stream.PeekC())) digits += static_cast<char>(stream.GetC());
  if (digits.empty() || !IsOneOf(stream.PeekC(), stops)) return std::nullopt;
  return digits;
}

std::optional<std::string> XML_ReadTagName(FFs& stream) { return ReadName(stream, ">/"); }

std::optional<std::string> XML_ReadAttrName(FFs& stream) {
  auto name = ReadName(stream, "=");
  if (!name || XML_SkipBlanks(stream) || !XML_Accept(stream, '=')) return std::nullopt;
  return name;
}

const char* XML_PrefixOf(std::string_view qname) {
  if (std::ranges::count(qname, ':') != 1) return nullptr;
  return XmlName::InternPrefix(qname.substr(0, qname.find(':')));
}

const char* XML_LocalOf(std::string_view qname) {
  const auto colons = std::ranges::count(qname, ':');
  if (colons == 0) return XmlName::Intern(qname);
  const std::string_view local = qname.substr(qname.find(':') + 1);
  if (colons > 1 || local.empty() || !IsAlpha(local.front())) return nullptr;
  return XmlName::Intern(local);
}

void Xmlutil_TrimRight(std::string& text) {
  while (!text.empty() && XML_IsBlank(text.back())) text.pop_back();
}

void Xmlutil_AppendQuoted(std::string& out, std::string_view value) {
  const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
  out += quote;
  for (char character : value) {
    if (character == quote) {
      out += "&apos;";  // only when the value holds both kinds of quote
    } else {
      out += character;
    }
  }
  out += quote;
}

void Xmlutil_AppendEscaped(std::string& out, std::string_view text) {
  for (char character : text) {
    const Entity* entity = std::ranges::find(kEntities, character, &Entity::character);
    if (entity == std::end(kEntities)) {
      out += character;
    } else {
      out.append("&").append(entity->name).append(";");
    }
  }
}

void Xmlutil_AppendName(std::string& out, const char* prefix, const char* name) {
  if (prefix) out.append(prefix).append(":");
  out += ViewOrEmpty(name);
}

std::optional<char> XML_EntityCharacter(std::string_view name) {
  const Entity* entity = std::ranges::find(kEntities, name, &Entity::name);
  if (entity == std::end(kEntities)) return std::nullopt;
  return entity->character;
}

}  // namespace veltrip
