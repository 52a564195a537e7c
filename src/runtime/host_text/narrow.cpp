// The exported functions on narrow C strings: bounded copies, scanning, tables and argument lists.
#include <algorithm>
#include <cstring>
#include <span>

#include "runtime/host_text/checked_size.h"
#include "runtime/text.h"
#include "veltrip/text.h"

using namespace veltrip;

namespace {

std::span<char> Characters(char* s) {
  RT_ASSERT(s);
  return {s, std::strlen(s)};
}

// The length of what a destination already holds.
size_t HeldLength(const char* d, size_t size, const char* s) {
  RT_ASSERT(d);
  RT_ASSERT(s);
  const size_t length = strnlen(d, CheckedSize(size));
  if (length == size) rt_Failure_Exit("rt_strcatz destination already overflowed");
  return length;
}

char* Mutable(const char* text) { return const_cast<char*>(text); }

const char* At(const char* buffer, size_t position) {
  return position == std::string_view::npos ? nullptr : buffer + position;
}

}  // namespace

void rt_strncatz(char* destination, size_t size, const char* source, size_t count) {
  const size_t held = HeldLength(destination, size, source);
  const size_t added = strnlen(source, std::min(count, size - held - 1));
  std::memmove(destination + held, source, added);
  destination[held + added] = '\0';
}

void rt_strcatz(char* destination, size_t size, const char* source) {
  rt_strncatz(destination, size, source, size);
}

void rt_strncpyz(char* d, size_t size, const char* source, size_t count) {
  RT_ASSERT(d);
  if (size > 0) *d = '\0';
  rt_strncatz(d, size, source, count);
}

void rt_strcpyz(char* destination, size_t size, const char* source) {
  if (destination && !fatal::IsNegative(size)) rt_strncpyz(destination, size, source, size);
}

size_t rt_strprependz(char* destination, size_t size, const char* source) {
  const size_t held = HeldLength(destination, size, source);
  const size_t added = std::strlen(source);
  if (held + added < size) {
    std::memmove(destination + added, destination, held + 1);
    std::copy_n(source, added, destination);
  }
  return held + added;
}

size_t rt_strnlen(const char* d, size_t maxD) {
  RT_ASSERT(d && maxD);
  return strnlen(d, CheckedSize(maxD));
}

size_t rt_strlenchecked(const char* text, size_t maxD) {
  const size_t s = rt_strnlen(text, maxD);
  RT_ASSERT(s < maxD);
  return s;
}

char* rt_strdup(const char* text) {
  const std::string_view source = text;
  const size_t size = source.size() + source.size() % 2 + 2;
  auto* copy = static_cast<char*>(fatal::rt_calloc(size, __FILE__, __LINE__));
  source.copy(copy, size);
  return copy;
}

char* rt_firstnonwhite(const char* p) {
  RT_ASSERT(p);
  const std::string_view rest = TrimLeft(p);
  return rest.empty() ? nullptr : Mutable(rest.data());
}

char* rt_firstwhite(const char* s) {
  RT_ASSERT(s);
  while (!IsWhite(*s)) ++s;
  return *s ? Mutable(s) : nullptr;
}

char* rt_lastnonwhite(const char* text) {
  const std::string_view rest = TrimRight(text);
  return rest.empty() ? nullptr : Mutable(&rest.back());
}

char* rt_strip(char* text) {
  text[TrimRight(text).size()] = '\0';
  return *text ? rt_firstnonwhite(text) : text;
}

size_t rt_dropset(char* text, const char* set) {
  char* const end = text + Characters(text).size();
  char* const new_end = std::remove_if(text, end, [&](char c) { return std::strchr(set, c); });
  *new_end = '\0';
  return end - new_end;
}

size_t rt_dropchr(char* text, char byte) {
  const char set[] = {byte, '\0'};
  return rt_dropset(text, set);
}

size_t rt_whitewash(char* text) { return rt_dropset(text, " \t\f\r\n"); }

void rt_replchr(char* text, char from, char to) {
  std::ranges::replace(Characters(text), from, to);
}

size_t rt_countchar(const char* buf, char byte) {
  RT_ASSERT(buf);
  return std::ranges::count(std::string_view(buf), byte);
}

char* rt_strlower(char* text) {
  for (char& c : Characters(text)) c = static_cast<char>(ToLower(c));
  return text;
}

char* rt_strupper(char* text) {
  for (char& c : Characters(text)) c = static_cast<char>(ToUpper(c));
  return text;
}

int32_t rt_strnicmp(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int difference =
        ToUpper(static_cast<uint8_t>(a[i])) - ToUpper(static_cast<uint8_t>(b[i]));
    if (difference != 0 || a[i] == '\0') return difference;
  }
  return 0;
}

int32_t rt_stricmp(const char* a, const char* b) { return rt_strnicmp(a, b, SIZE_MAX); }

char* rt_nextline(char* text) {
  char* end = std::strpbrk(text, "\r\n");
  if (!end) return nullptr;
  char* next = end + (end[0] == '\r' && end[1] == '\n' ? 2 : 1);
  *end = '\0';
  return next;
}

int32_t rt_tokenize(char* text, char** tokens, int32_t max) {
  const std::vector<std::string_view> words = SplitWords(text, std::max(max, 0));
  for (const std::string_view word : words) {
    *tokens = Mutable(word.data());
    (*tokens++)[word.size()] = '\0';
  }
  return static_cast<int32_t>(words.size());
}

char* rt_strtok_r(char* text, const char* delimiters, char** cursor) {
  return text || *cursor ? strtok_r(text, delimiters, cursor) : nullptr;
}

const char* rt_memstr(const char* buffer, size_t size, const char* text) {
  return At(buffer, std::string_view(buffer, CheckedSize(size)).find(text));
}

const char* rt_memrstr(const char* buffer, size_t size, const char* text) {
  return At(buffer, std::string_view(buffer, CheckedSize(size)).rfind(text));
}

int32_t rt_findkey(const char* key, const char* const* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(table[i], key) == 0) return i;
  return -1;
}

int32_t rt_bfindkey(const char* key, const char* const* table, int32_t count) {
  const auto* end = table + std::max(count, 0);
  const auto* found = std::lower_bound(table, end, std::string_view(key));
  return found != end && std::strcmp(*found, key) == 0 ? static_cast<int32_t>(found - table) : -1;
}

void rt_droparg(int32_t* count, char** arguments, int32_t index) {
  std::copy(arguments + index + 1, arguments + *count, arguments + index);
  --*count;
}

int32_t rt_hasarg(const char* key, int32_t* count, char** arguments) {
  const int32_t index = rt_findkey(key, arguments, *count);
  if (index >= 0) rt_droparg(count, arguments, index);
  return index >= 0;
}

int32_t rt_hasargat(const char* key, int32_t* count, char** arguments, int32_t* index) {
  const int32_t found = rt_findkey(key, arguments, *count - 1);
  if (found < 0) return 0;
  rt_droparg(count, arguments, found);
  *index = found;
  return 1;
}

char* rt_hasargwith(const char* key, int32_t* count, char** arguments) {
  int32_t index = 0;
  if (!rt_hasargat(key, count, arguments, &index)) return nullptr;
  char* value = arguments[index];
  rt_droparg(count, arguments, index);
  return value;
}
