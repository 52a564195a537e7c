// Fills a class's method tables, through which hosts and plug-ins call it:
//
//   void ObList::FillTables(MethodTables& tables) {
//     tables.ClassSlots<&ObList::New>(5);
//     tables.InstanceSlots<&ObList::Add, &ObList::Count, kEmptySlot, &FindForHost>(4);
//   }
//
// A slot is a member function, or a function that takes the object (or the ClassRecord*, if it
// wants it) first. Its thunk converts the arguments and the result:
//
//   T*, T&, Ref<T> argument   the object's header, borrowed from the caller
//   Transferred<T> argument   the same, but the caller gives up its reference
//   Ref<T> result             a header whose reference the caller now owns
//   bool                      int32_t
//   std::string_view, const std::string& result     const char*
//   any other reference       a pointer
//
// For other shapes (spans, optionals) list a small adapter function instead of the member.
// The Clone slot is filled from the class's own Clone.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/object.h"

namespace veltrip {

inline constexpr std::nullptr_t kEmptySlot = nullptr;

template <typename T>
struct Transferred {
  Ref<T> object;
};

namespace internal {

template <typename T>
concept Counted = std::is_class_v<T> && requires {
  typename T::Super;
};

// How a C++ type appears in a slot.
template <typename T>
struct Boundary {
  using Type = T;
  static T In(T value) { return value; }
  static T Out(T value) { return value; }
};

template <>
struct Boundary<void> {
  using Type = void;
};

template <>
struct Boundary<bool> {
  using Type = int32_t;
  static bool In(int32_t value) { return value != 0; }
  static int32_t Out(bool value) { return value; }
};

template <>
struct Boundary<std::string_view> {
  using Type = const char*;
  static std::string_view In(const char* text) { return text ? text : ""; }
};

template <>
struct Boundary<const std::string&> {
  using Type = const char*;
  static std::string In(const char* text) { return text ? text : ""; }
  static const char* Out(const std::string& text) { return text.c_str(); }
};

template <Counted T>
struct Boundary<T*> {
  using Type = ObjectHeader*;
  static T* In(ObjectHeader* header) { return FromHeader<T>(header); }
  static ObjectHeader* Out(T* object) { return ToHeader(object); }
};

template <typename T>
struct Boundary<T&> {
  using Type = typename Boundary<T*>::Type;
  static T& In(Type pointer) { return *Boundary<T*>::In(pointer); }
  static Type Out(T& value) { return Boundary<T*>::Out(&value); }
};

template <typename T>
struct Boundary<Ref<T>> {
  using Type = ObjectHeader*;
  static Ref<T> In(ObjectHeader* header) { return FromHeader<T>(header); }
  static ObjectHeader* Out(Ref<T> object) { return ToHeader(object.Leak()); }
};

template <typename T>
struct Boundary<const Ref<T>&> {
  using Type = ObjectHeader*;
  static Ref<T> In(ObjectHeader* header) { return FromHeader<T>(header); }
  static ObjectHeader* Out(const Ref<T>& object) { return ToHeader(object.get()); }
};

template <typename T>
struct Boundary<Transferred<T>> {
  using Type = ObjectHeader*;
  static Transferred<T> In(ObjectHeader* header) { return {Ref<T>::Adopt(FromHeader<T>(header))}; }
};

template <auto kFunction, typename Result, typename... Parameters>
struct ThunkOf {
  static constexpr bool kTakesClass = [] {
    constexpr bool is_class[] = {std::is_same_v<Parameters, ClassRecord*>..., false};
    return is_class[0];
  }();

  static typename Boundary<Result>::Type Call(typename Boundary<Parameters>::Type... arguments) {
    if constexpr (std::is_void_v<Result>) {
      Invoke(Boundary<Parameters>::In(arguments)...);
    } else {
      return Boundary<Result>::Out(Invoke(Boundary<Parameters>::In(arguments)...));
    }
  }

  static auto CallWithoutClass(ClassRecord*, typename Boundary<Parameters>::Type... arguments) {
    return Call(arguments...);
  }

 private:
  static Result Invoke() { return kFunction(); }

  template <typename First, typename... Rest>
  static Result Invoke(First&& first, Rest&&... rest) {
    if constexpr (std::is_member_function_pointer_v<decltype(kFunction)>) {
      return (first.*kFunction)(std::forward<Rest>(rest)...);
    } else {
      return kFunction(std::forward<First>(first), std::forward<Rest>(rest)...);
    }
  }
};

template <auto kFunction, typename Result, typename... Parameters>
ThunkOf<kFunction, Result, Parameters...> DeduceThunk(Result (*)(Parameters...));
template <auto kFunction, typename Result, typename T, typename... Parameters>
ThunkOf<kFunction, Result, T&, Parameters...> DeduceThunk(Result (T::*)(Parameters...));
template <auto kFunction, typename Result, typename T, typename... Parameters>
ThunkOf<kFunction, Result, const T&, Parameters...> DeduceThunk(Result (T::*)(Parameters...) const);

template <auto kFunction, bool kIsClassSlot>
MethodSlot MakeSlot() {
  if constexpr (std::is_null_pointer_v<decltype(kFunction)>) {
    return nullptr;
  } else {
    using Thunk = decltype(DeduceThunk<kFunction>(kFunction));
    if constexpr (kIsClassSlot && !Thunk::kTakesClass) {
      return reinterpret_cast<MethodSlot>(&Thunk::CallWithoutClass);
    } else {
      return reinterpret_cast<MethodSlot>(&Thunk::Call);
    }
  }
}

}  // namespace internal

// Each call fills consecutive slots, starting at `first`.
class MethodTables {
 public:
  explicit MethodTables(ClassRecord& record) : record_(record) {}

  template <auto... kFunctions>
  void ClassSlots(int first) {
    (Set(*record_.fgClassMethods, first++, internal::MakeSlot<kFunctions, true>()), ...);
  }

  template <auto... kFunctions>
  void InstanceSlots(int first) {
    (Set(*record_.fgInstanceMethods, first++, internal::MakeSlot<kFunctions, false>()), ...);
  }

  // Class slots that are called without the class record.
  template <auto... kFunctions>
  void ServiceSlots(int first) {
    (Set(*record_.fgClassMethods, first++, internal::MakeSlot<kFunctions, false>()), ...);
  }

  // A function that already has the shape that its callers expect.
  template <typename Function>
  void RawClassSlot(int slot, Function* function) {
    Set(*record_.fgClassMethods, slot, reinterpret_cast<MethodSlot>(function));
  }

 private:
  static void Set(MethodTable& table, int slot, MethodSlot function) {
    RT_ASSERT(static_cast<uint64_t>(slot) < table.count);
    if (function) GCO_SLOTS(&table)[slot] = function;
  }

  ClassRecord& record_;
};

// Calls into an object that a host or plug-in may have defined. Arguments are the C shapes.
template <typename Result = void, typename... Arguments>
Result CallSlot(const Generic& object, int slot, Arguments... arguments) {
  using Function = Result (*)(ObjectHeader*, Arguments...);
  return GCO_METHOD(Function, ToHeader(&object), slot)(ToHeader(&object), arguments...);
}

template <typename Result = void, typename... Arguments>
Result CallClassSlot(ClassRecord* record, int slot, Arguments... arguments) {
  using Function = Result (*)(ClassRecord*, Arguments...);
  return GCO_CLASS_METHOD(Function, record, slot)(record, arguments...);
}

}  // namespace veltrip
