// A borrowed callable, for parameters: it neither allocates nor outlives the call.
#pragma once

#include <type_traits>
#include <utility>

namespace veltrip {

template <typename Signature>
class FunctionRef;

template <typename Result, typename... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  template <typename Callable>
  requires(!std::is_same_v<std::decay_t<Callable>, FunctionRef> &&
           std::is_invocable_v<Callable&, Arguments...>)  //
      // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): the constraint excludes copies
      FunctionRef(Callable&& callable)
      : callable_(const_cast<void*>(static_cast<const void*>(&callable))),
        invoke_([](void* target, Arguments... arguments) {
          auto& function = *static_cast<std::remove_reference_t<Callable>*>(target);
          return static_cast<Result>(function(std::forward<Arguments>(arguments)...));
        }) {}

  Result operator()(Arguments... arguments) const {
    return invoke_(callable_, std::forward<Arguments>(arguments)...);
  }

 private:
  void* callable_;
  Result (*invoke_)(void*, Arguments...);
};

}  // namespace veltrip
