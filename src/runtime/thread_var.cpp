/*
 * Gives each thread its own table of values, indexed by slot numbers that all threads share, and
 * implements the lock that guards the numbering. A table from an earlier generation counts as
 * absent: Find answers null, and the next Store on that thread destroys it before making a new
 * one.
 */
#include "runtime/thread_var.h"

#include <array>
#include <mutex>
#include <utility>

#include "platform/thread.h"
#include "runtime/object.h"

namespace veltrip {
namespace {

constexpr int kMaxThreadVars = 256;

struct ThreadValues {
  struct Entry {
    void* value = nullptr;
    void (*destroy)(void*) = nullptr;
  };

  uint32_t generation = 0;
  std::array<Entry, kMaxThreadVars> entries{};
};

constinit ThreadSpinLock creation_lock;
constinit ThreadSpinLock run_once_lock{ThreadSpinLock::Kind::kNesting};
constinit int variable_count = 0;
// How often the runtime has ended.
constinit std::atomic<uint32_t> generation = 0;
constinit thread_local ThreadValues* thread_values = nullptr;

bool HasCurrentValues() {
  return thread_values && thread_values->generation == generation.load(std::memory_order_relaxed);
}

// Answers false when there was none left.
bool DestroyNewestValue() {
  for (int i = kMaxThreadVars - 1; thread_values && i >= 0; --i) {
    if (!thread_values->entries[i].value) continue;
    // The entry is emptied before its value is destroyed, so a destructor that asks for the
    // variable finds none instead of a half-destroyed one.
    const ThreadValues::Entry entry = std::exchange(thread_values->entries[i], {});
    entry.destroy(entry.value);
    return true;
  }
  return false;
}

}  // namespace

void ThreadSpinLock::lock() {
  const uint32_t self = platform::CurrentThreadId();
  // A failed exchange writes the current owner into `owner`, which must be 0 again before the next
  // try.
  for (uint32_t owner = 0; !owner_.compare_exchange_strong(owner, self, std::memory_order_acquire);
       owner = 0) {
    if (owner == self && kind_ == Kind::kNesting) break;
    if (owner == self) rt_Failure_Exit("Unexpected Recursion");
    platform::YieldThread();
  }
  ++depth_;
}

void ThreadSpinLock::unlock() {
  // Only the outermost unlock gives the lock up. `depth_` needs no atomic, as it is touched by the
  // owner alone.
  if (--depth_ == 0) owner_.store(0, std::memory_order_release);
}

void* internal::ThreadSlot::Find() const {
  const int index = index_.load(std::memory_order_relaxed);
  return index >= 0 && HasCurrentValues() ? thread_values->entries[index].value : nullptr;
}

void internal::ThreadSlot::Store(void* value, void (*destroy)(void*)) {
  Generic::Class();  // a value belongs to one run of the runtime, so there must be one
  if (index_ < 0) {
    const std::lock_guard lock(creation_lock);
    if (index_ < 0 && variable_count == kMaxThreadVars) rt_Failure_Exit("too many thread vars");
    // Tested again under the lock, since another thread may have numbered the slot in the
    // meantime.
    if (index_ < 0) index_ = variable_count++;
  }
  if (!HasCurrentValues()) {
    GCO_ThreadExit();
    thread_values = new ThreadValues{.generation = generation};
    platform::AtThreadExit(GCO_ThreadExit);
  }
  thread_values->entries[index_] = {value, destroy};
}

void ExpireThreadVars() { ++generation; }

}  // namespace veltrip

using namespace veltrip;

void GCO_ThreadExit() {
  while (DestroyNewestValue()) continue;  // a destructor may make new values
  delete std::exchange(thread_values, nullptr);
}

void GCO_RunOnce(int32_t* flag, void (*function)()) {
  // Held while the function runs, so other threads return only once it has finished. The lock
  // nests and the flag is set first, so the function may call GCO_RunOnce itself, even with the
  // same flag.
  const std::lock_guard lock(run_once_lock);
  if (*flag != 0) return;
  *flag = 1;
  function();
}
