// What keeps a host's threads apart: the lock that guards shared tables, and variables of which
// each thread has its own value. Declare both `constinit` at namespace or class scope.
#pragma once

#include <atomic>
#include <cstdint>

namespace veltrip {

// For short critical sections; take it with std::lock_guard. Waiting threads yield.
class ThreadSpinLock {
 public:
  // Whether the owner may take the lock again. Otherwise that is a failure.
  enum class Kind { kExclusive, kNesting };

  constexpr explicit ThreadSpinLock(Kind kind = Kind::kExclusive) : kind_(kind) {}

  void lock();
  void unlock();

 private:
  std::atomic<uint32_t> owner_ = 0;
  int depth_ = 0;
  Kind kind_;
};

namespace internal {
class ThreadSlot {
 protected:
  void* Find() const;
  void Store(void* value, void (*destroy)(void*));

 private:
  std::atomic<int> index_ = -1;
};
}  // namespace internal

// One T for each thread, made on first use. It is destroyed by GCO_ThreadExit, by the end of its
// thread, and by the end of the runtime; the newest variable goes first.
template <typename T>
class ThreadVar : internal::ThreadSlot {
 public:
  T& Get() {
    if (T* value = Peek()) return *value;
    T* value = new T();
    Store(value, [](void* stored) { delete static_cast<T*>(stored); });
    return *value;
  }

  // Null when the calling thread has no value.
  T* Peek() const { return static_cast<T*>(Find()); }

  void Set(T value) { Get() = static_cast<T&&>(value); }
};

// Makes every thread's values stale. Another thread destroys its own when it next meets them.
void ExpireThreadVars();

}  // namespace veltrip
