// A small cache that forgets what was used longest ago. It searches from the most recent entry
// on, so it suits a few dozen things that are costly to make.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace veltrip {

template <typename Key, typename Value, size_t kCapacity>
class RecentCache {
 public:
  // The value kept under the key, or else the one that `make` gives, which is then kept.
  template <typename MakeValue>
  Value FindOrMake(const Key& key, MakeValue&& make) {
    const auto found = std::ranges::find(entries_, key, &Entry::first);
    if (found != entries_.end()) {
      std::rotate(entries_.begin(), found, found + 1);
      return entries_.front().second;
    }
    Value value = make();
    if (entries_.size() == kCapacity) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry(key, value));
    return value;
  }
  void Clear() { entries_.clear(); }

 private:
  using Entry = std::pair<Key, Value>;

  std::vector<Entry> entries_;
};

}  // namespace veltrip
