// Guards that put state back when a scope ends, by a return or by an error.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "runtime/error.h"

namespace veltrip {

// Runs an action at the end of the scope. An error that the action raises becomes a warning.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (!armed_) return;
    try {
      action_();
    } catch (...) {
      WarnOnError([] { throw; });
    }
  }

  void Cancel() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

// Runs `finish` after `work`, also when that raises. Unlike ScopeExit, it lets an error of `finish`
// pass as long as the work itself succeeded.
template <typename Work, typename Finish>
void RunThenFinish(Work&& work, Finish&& finish) {
  ScopeExit after_error([&] { finish(); });
  work();
  after_error.Cancel();
  finish();
}

// Gives a variable back the value it had, optionally setting another meanwhile.
template <typename T>
class [[nodiscard]] ScopedValue {
 public:
  explicit ScopedValue(T& variable) : variable_(variable), saved_(variable) {}
  ScopedValue(T& variable, std::type_identity_t<T> value)
      : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;
  ~ScopedValue() { variable_ = std::move(saved_); }

  const T& saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};

// Counts one level of recursion in `depth`, and raises when there would be more than `limit`.
class [[nodiscard]] NestingGuard {
 public:
  NestingGuard(int& depth, int limit, ErrorCode code = Error::LimitCheck,
               SourceLocation where = SourceLocation::Here())
      : depth_(depth) {
    if (depth >= limit) ERR_Raise(code, where);
    ++depth_;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { --depth_; }

 private:
  int& depth_;
};

}  // namespace veltrip
