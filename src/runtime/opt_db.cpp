#include "runtime/opt_db.h"

#include <algorithm>

#include "platform/file.h"
#include "runtime/bytes.h"
#include "runtime/numeric.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 4095;

bool IsNumberOf(std::string_view text, std::string_view characters) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return text.find_first_not_of(characters) == std::string_view::npos;
}

OptionValue ParseValue(std::string_view text) {
  if (text.size() == 1 && Contains("+TYty", text)) return true;
  if (text.size() == 1 && Contains("-FNfn", text)) return false;
  if (const auto integer = ParseInt(text); integer && IsNumberOf(text, "0123456789"))
    return *integer;
  if (const auto real = ParseDouble(text); real && IsNumberOf(text, "0123456789.")) return *real;
  if (text.starts_with('"')) {
    text.remove_prefix(1);
    if (text.ends_with('"')) text.remove_suffix(1);
  }
  return std::string(text);
}

// A settings file is text, and a text with lines in it holds at least one setting: a picture, a
// document or a note given in its place would otherwise pass for a file without settings.
bool IsSettingsText(std::string_view text) {
  constexpr std::string_view kLineControls = "\t\n\v\f\r";
  const bool binary = std::ranges::any_of(text, [&](char c) {
    return static_cast<unsigned char>(c) < ' ' && !Contains(kLineControls, {&c, 1});
  });
  if (binary) return false;
  bool has_lines = false;
  while (!text.empty()) {
    const std::string_view line = Trim(TakeUntil(text, '\n'));
    if (line.empty() || line.starts_with('#') || line.starts_with(';')) continue;
    if (Contains(line, "=")) return true;
    has_lines = true;
  }
  return !has_lines;
}

}  // namespace

std::optional<bool> OptionEntry::GetBool() const {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  const auto* integer = std::get_if<int32_t>(&value);
  if (integer && (*integer == 0 || *integer == 1)) return *integer == 1;
  return std::nullopt;
}

std::optional<int32_t> OptionEntry::GetInt() const {
  const std::optional<double> number = GetDouble();
  return number ? std::optional(SaturateCast<int32_t>(*number)) : std::nullopt;
}

std::optional<double> OptionEntry::GetDouble() const {
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  return std::nullopt;
}

Ref<Generic> OptionEntry::GetObject() const {
  const auto* object = std::get_if<Ref<Generic>>(&value);
  return object ? *object : nullptr;
}

Ref<rt_OptDB> rt_OptDB::Load(const std::string& path) {
  Ref<rt_OptDB> database = Make<rt_OptDB>();
  return database->LoadFile(path) ? database : nullptr;
}

void rt_OptDB::LoadText(std::string_view text) {
  while (!text.empty()) {
    std::string_view line = TakeUntil(text, '\n').substr(0, kMaxLineLength);
    if (line.starts_with('#') || line.starts_with(';') || !Contains(line, "=")) continue;
    const std::string_view name = Trim(TakeUntil(line, '='));
    Set(name, ParseValue(Trim(line)));
  }
}

bool rt_OptDB::LoadFile(const std::string& path) {
  const platform::File file = platform::File::Open(path, {.read = true});
  if (!file) return false;
  std::string text;
  uint8_t block[4096];
  while (const size_t count = file.Read(std::ssize(text), block).value_or(0))
    text += AsText({block, count});
  if (!IsSettingsText(text)) return false;
  LoadText(text);
  return true;
}

void rt_OptDB::Set(std::string_view name, OptionValue value) {
  OptionEntry** entry = by_name_.Get(name);
  if (!entry) {
    entries_.emplace_back().name = name;
    entry = &by_name_.Set(name, &entries_.back());
  }
  (*entry)->value = std::move(value);
}

const OptionEntry& rt_OptDB::Get(std::string_view name) const {
  OptionEntry* const* entry = by_name_.Get(name);
  return entry ? **entry : absent_;
}

const OptionEntry* rt_OptDB::EntryAt(size_t index) const {
  return index < Count() ? &entries_[index] : nullptr;
}

void rt_OptAR::Set(int index, OptionValue value) {
  const size_t at = index < 0 ? Count() : index;
  while (Count() <= at) entries_.emplace_back();
  entries_[at].value = std::move(value);
}

const OptionEntry* rt_OptAR::EntryAt(size_t index) const {
  return index < Count() ? &entries_[index] : nullptr;
}

}  // namespace veltrip
