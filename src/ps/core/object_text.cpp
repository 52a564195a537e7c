/*
 * Writes objects as plain text or as source text, and matches text against wildcard patterns.
 * Source text is built by recursion through arrays into one shared string, and simple objects
 * borrow their plain form with marks added around it.
 */
#include "ps/core/object_text.h"

#include "ps/core/operator.h"
#include "runtime/format.h"
#include "runtime/pse.h"

namespace veltrip {
namespace {

constexpr int kRealDecimals = 4;

// Arrays can hold themselves, or each other many times over.
constexpr int kMaxArrayDepth = 100;
// The depth limit stops an array that holds itself. This one stops sharing: arrays that each hold
// the next one twice, 40 deep, would write 2^40 elements.
constexpr size_t kMaxSourceTextSize = size_t{16} << 20;

void AppendStringSource(std::span<const uint8_t> bytes, std::string& text) {
  text += '(';
  for (const uint8_t byte : bytes) {
    if (byte < ' ' || byte > '~') {
      text += '\\';
      // Always three octal digits, so a digit that follows cannot be read as part of the escape:
      // byte 10 becomes \012.
      for (const int shift : {6, 3, 0}) text += static_cast<char>('0' + (byte >> shift & 7));
      continue;
    }
    if (byte == '\\' || byte == '(' || byte == ')') text += '\\';
    text += static_cast<char>(byte);
  }
  text += ')';
}

void AppendSource(const PsObject& object, int depth, std::string& text);

void AppendArraySource(const PsObject& array, int depth, std::string& text) {
  text += array.IsExecutable() ? '{' : '[';
  std::string_view separator;
  for (const PsObject& element : array.AsArray()) {
    // Yields nothing before the first element and a space before the later ones.
    text += std::exchange(separator, " ");
    AppendSource(element, depth + 1, text);
  }
  text += array.IsExecutable() ? '}' : ']';
}

void AppendSource(const PsObject& object, int depth, std::string& text) {
  // Runs before the object is written, so the text can pass the limit by one object before the
  // next call raises.
  if (depth > kMaxArrayDepth || text.size() > kMaxSourceTextSize) ERR_Raise(PSE::limitcheck);
  if (object.IsArray()) return AppendArraySource(object, depth, text);
  if (object.IsString()) return AppendStringSource(object.AsString(), text);

  if (object.IsNull()) {
    text += "null";
  } else if (object.IsOperator()) {
    text += "--" + PSUTIL_ObjectText(object) + "--";
  } else if (object.IsName() || object.IsNumber() || object.IsBoolean()) {
    if (object.IsName() && !object.IsExecutable()) text += '/';
    text += PSUTIL_ObjectText(object);
  } else {
    const std::string_view type = object.TypeName();
    // Drops the ending of the type name: "dicttype" is written as -dict-.
    text.append("-").append(type.substr(0, type.rfind("type"))).append("-");
  }
}

// Removes from the front of `pattern` the characters before its next wildcard, and answers them
// with their escapes resolved.
std::string TakeLiteralRun(std::string_view& pattern) {
  std::string run;
  for (; !pattern.empty() && pattern[0] != '*' && pattern[0] != '?'; pattern.remove_prefix(1)) {
    // Steps over the backslash so that the next character is taken literally, even a wildcard. A
    // lone backslash at the end stands for itself.
    if (pattern[0] == '\\' && pattern.size() > 1) pattern.remove_prefix(1);
    run += pattern[0];
  }
  return run;
}

}  // namespace

std::string PSUTIL_RealText(float value) { return FormatDouble(value, kRealDecimals); }

std::string PSUTIL_ObjectText(const PsObject& object) {
  switch (object.Type()) {
    case PsType::kInteger:
      return std::to_string(object.AsInt());
    case PsType::kReal: {
      std::string text = PSUTIL_RealText(object.AsNumber());
      // Keeps a whole real distinct from an integer: "3" becomes "3.0". The insertion goes before
      // an exponent if there is one, otherwise at the end.
      if (text.find('.') == std::string::npos)
        text.insert(std::min(text.find('e'), text.size()), ".0");
      return text;
    }
    case PsType::kBoolean:
      return object.AsBool() ? "true" : "false";
    case PsType::kOperator:
      return std::string(object.AsOperator().name);
    case PsType::kName:
    case PsType::kString:
      return std::string(object.AsText());
    default:
      return "--nostringval--";
  }
}

std::string PSUTIL_SourceText(const PsObject& object) {
  std::string text;
  AppendSource(object, 0, text);
  return text;
}

// Works through the pattern without backtracking: each turn uses up a "?" or a literal run with
// the gap before it, and cuts what it matched from the front of `text`.
bool PSUTIL_WildcardMatch(std::string_view text, std::string_view pattern) {
  while (!pattern.empty()) {
    if (pattern[0] == '?') {
      if (text.empty()) return false;
      text.remove_prefix(1);
      pattern.remove_prefix(1);
      continue;
    }
    const bool after_gap = pattern[0] == '*';
    pattern.remove_prefix(std::min(pattern.find_first_not_of("*?"), pattern.size()));
    // The pattern ended in a gap, which takes whatever text is left.
    if (pattern.empty()) return true;

    const std::string run = TakeLiteralRun(pattern);
    const size_t start = text.find(run);
    // Without a "*" before it, the run must start right here: "b" does not match "ab".
    if (start == std::string_view::npos || (start > 0 && !after_gap)) return false;
    text.remove_prefix(start + run.size());
  }
  // Leftover text means that the pattern covered only a beginning: "a" does not match "ab".
  return text.empty();
}

}  // namespace veltrip
