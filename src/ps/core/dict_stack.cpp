/*
 * Keeps the stack of dictionaries and finds keys from the top down. Search stores its result in
 * the name itself, marked with the current stamp, and Begin and End cancel such results for the
 * names in the dictionary they push or pop.
 */
#include "ps/core/dict_stack.h"

#include <algorithm>

#include "runtime/pse.h"

namespace veltrip {
namespace {

constexpr size_t kMaxDepth = 1984;

// Beyond this size it is cheaper to look every name up again than to visit a dictionary's keys.
constexpr size_t kMaxKeysToForget = 32;

}  // namespace

void PsDictStack::Init() {
  stack_.Init(kMaxDepth, 0, PSE::dictstackoverflow);
  permanent_ = 1;
}

void PsDictStack::Begin(const PsObject& dict) {
  // Names in this dictionary may be remembered from one below that it is about to hide.
  ForgetLookups(dict.AsDict());
  stack_.Push(dict);
}

void PsDictStack::End() {
  if (Size() <= permanent_) ERR_Raise(PSE::dictstackunderflow);
  ForgetLookups(stack_.PopObject().AsDict());
}

void PsDictStack::Truncate(size_t size) {
  while (Size() > std::max(size, permanent_)) End();
}

const PsObject* PsDictStack::Load(const PsObject& key) {
  if (key.IsName()) return Load(key.AsName());
  const PsObject* dict = Where(key);
  return dict ? dict->AsDict().Find(key) : nullptr;
}

const PsObject* PsDictStack::Load(std::string_view key) {
  for (size_t depth = 0; depth < Size(); ++depth) {
    if (const PsObject* value = stack_[depth].AsDict().Find(key)) return value;
  }
  return nullptr;
}

const PsObject* PsDictStack::Where(const PsObject& key) {
  for (size_t depth = 0; depth < Size(); ++depth) {
    if (stack_[depth].AsDict().Find(key)) return &stack_[depth];
  }
  return nullptr;
}

const PsObject* PsDictStack::Search(const PsName& name) {
  // The bottom dictionary comes first here, so the search runs backwards.
  const std::span<const PsObject> dicts = Entries();
  const PsObject* value = nullptr;
  const PsDict* holder = nullptr;
  for (auto dict = dicts.rbegin(); dict != dicts.rend() && !value; ++dict) {
    holder = &dict->AsDict();
    value = holder->Find(name);
  }
  if (!value) return nullptr;
  name.lookup_stamp = stamp_;
  name.lookup_value = value;
  name.lookup_dict = holder;
  return value;
}

void PsDictStack::ForgetLookups(const PsDict& dict) {
  // A new stamp outdates every remembered name at once: 33 keys cost one increment, 32 are visited
  // one by one.
  if (dict.Length() > kMaxKeysToForget) {
    ++stamp_;
    return;
  }
  dict.ForEach([](const PsDictEntry& entry) {
    if (entry.key.IsName()) entry.key.AsName().lookup_stamp = 0;
  });
}

}  // namespace veltrip
