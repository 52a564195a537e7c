// Values by key: ValMap keeps them all, ObCache only the most recently used.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "runtime/object.h"

namespace veltrip {

template <typename Value>
using ValMap = std::unordered_map<int32_t, Value>;

// Each entry has a cost, 1 unless given, and the oldest go while the costs exceed the limit.
// The newest entry always stays.
template <typename Key = int32_t, typename Value = Ref<Generic>, typename Hash = std::hash<Key>>
class ObCache {
 public:
  struct Entry {
    Key key;
    Value value;
    size_t cost;
  };

  // A limit of 0 is none.
  explicit ObCache(size_t limit) : limit_(limit) {}
  ObCache(ObCache&&) = default;
  ObCache& operator=(ObCache&&) = default;

  // Marks the entry as the newest. Null when absent.
  Value* Get(const Key& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    entries_.splice(entries_.end(), entries_, found->second);
    return &found->second->value;
  }

  Value& Put(const Key& key, Value value, size_t cost = 1) {
    Remove(key);
    index_[key] = entries_.insert(entries_.end(), {key, std::move(value), cost});
    cost_ += cost;
    while (limit_ && cost_ > limit_ && Count() > 1) EvictOldest();
    return entries_.back().value;
  }

  void Remove(const Key& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return;
    const auto entry = found->second;
    index_.erase(found);
    cost_ -= entry->cost;
    entries_.erase(entry);
  }

  void EvictOldest() {
    if (const Entry* oldest = Oldest()) Remove(oldest->key);
  }

  void Clear() { *this = ObCache(limit_); }
  size_t Count() const { return index_.size(); }
  const Entry* Oldest() const { return entries_.empty() ? nullptr : &entries_.front(); }

  // From the oldest to the newest.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  size_t limit_;
  size_t cost_ = 0;
  std::list<Entry> entries_;
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace veltrip
