// The dictionary stack, and the lookup of names through it.
// Each name remembers where it was last found, so that most lookups are one comparison. A name
// that no dictionary holds is not remembered: executing it is an error, which is rare.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ps/core/dict.h"
#include "ps/core/ostack.h"

namespace veltrip {

class PsDictStack {
 public:
  void Init();
  void Free() { stack_.Free(); }

  size_t Size() const { return stack_.Size(); }
  std::span<const PsObject> Entries() const { return stack_.Entries(); }  // systemdict first
  PsDict& Current() { return stack_[0].AsDict(); }
  PsDict& SystemDict() { return stack_[Size() - 1].AsDict(); }

  void Begin(const PsObject& dict);
  // Raises dictstackunderflow at the permanent dictionaries.
  void End();
  // Pops down to `size` entries, but never a permanent one.
  void Truncate(size_t size);
  // Makes every dictionary now on the stack permanent.
  void MakePermanent() { permanent_ = Size(); }

  // The topmost value of a key, or null. The pointer is good until a dictionary next changes.
  const PsObject* Load(const PsName& name) {
    return name.lookup_stamp == stamp_ ? name.lookup_value : Search(name);
  }
  // Whether the last lookup of a name, its `lookup_value` and `lookup_dict`, still holds, given
  // the stamp that Stamp() gave. The stamp changes only when Begin or End forgets many names at
  // once, and not at all while no operator's handler runs. A remembered value is never null.
  uint64_t Stamp() const { return stamp_; }
  static bool IsRemembered(const PsName& name, uint64_t stamp) {
    return name.lookup_stamp == stamp;
  }
  const PsObject* Load(const PsObject& key);
  const PsObject* Load(std::string_view key);
  // The topmost dictionary that holds the key, or null.
  const PsObject* Where(const PsObject& key);

 private:
  const PsObject* Search(const PsName& name);
  void ForgetLookups(const PsDict& dict);

  OStack stack_;
  size_t permanent_ = 1;
  // A name's remembered value holds while it carries this stamp. A dictionary clears the stamp
  // of a name whenever it adds, removes or moves that name's entry.
  uint64_t stamp_ = 1;
};

}  // namespace veltrip
