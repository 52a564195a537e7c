// Counted objects: the root class Generic, the pointer Ref that holds one, and the record that
// each class has. Declare a class with GCO_CLASS, create it with Make, test it with Cast.
//
// Reference counts are plain: an object belongs to one thread at a time. Share data between
// threads through std::shared_ptr, or take and drop its Refs under a lock.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/error.h"
#include "veltrip/object.h"

namespace veltrip {

class MethodTables;
struct ClassAccess;

// The sizes of a class's two method tables.
struct SlotCounts {
  int class_slots;
  int instance_slots;
};

// The record of T, initialised and registered.
template <typename T>
ClassRecord* ClassOf();

// The first line of every counted class. It leaves the access private. The class may also declare:
//   static void FactoryInit();  static void FactoryDone();   class-wide set-up and its undoing
//   static constexpr SlotCounts kSlots{...};                 when it adds slots to its parent's
//   static void FillTables(MethodTables& tables);            see method_tables.h
#define GCO_CLASS(Name, Parent)                                        \
 public:                                                               \
  using Self = Name;                                                   \
  using Super = Parent;                                                \
  static constexpr const char* kClassName = #Name;                     \
  static ::ClassRecord* Class() { return ::veltrip::ClassOf<Name>(); } \
                                                                       \
 private:                                                              \
  friend struct ::veltrip::ClassAccess

class Generic : public ObjectHeader {
  GCO_CLASS(Generic, void);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, GCO_INSTANCE_SLOTS};

  virtual ~Generic();

  // Instances come zeroed from the tracked allocator.
  static void* operator new(size_t size);
  static void operator delete(void* memory);

  int RefCount() const { return refCount; }
  ClassRecord* GetClass() const { return methods->owner; }
  bool IsKindOf(const ClassRecord* record) const {
    for (const ClassRecord* at = GetClass(); at != record; at = *at->fgParent)
      if (!at->fgParent) return false;
    return true;
  }

  // For Ref and the C boundary alone.
  void Retain() {
    if (refCount > 0 && ++refCount == INT32_MAX) [[unlikely]]
      BecomePermanent();
  }
  int Release() {
    if (refCount <= 0) return refCount;
    if (--refCount > 0) return refCount;
    Destroy();
    return 0;
  }
  // Ends the object whatever its count: Finalize, the destructors, then its memory.
  void Dispose() noexcept;

 protected:
  Generic() : ObjectHeader{.refCount = 1} {}
  // A copy is a new object: it shares neither the count nor the properties.
  Generic(const Generic&) : Generic() {}
  Generic& operator=(const Generic&) { return *this; }

  // Runs before the destructors, while virtual calls still reach the whole object.
  virtual void Finalize() noexcept {}

 private:
  static constexpr uint32_t kClassFlags = 0;
  static constexpr uint32_t kClassData = 0;  // the word after the class record

  static void FactoryInit() {}
  static void FactoryDone() {}
  static void FillTables(MethodTables& tables);
  // Builds, in `memory`, the C++ side of an instance of a subclass that only tables define.
  static Generic* ConstructForeign(void* memory);

  void BecomePermanent();
  void Destroy() noexcept;
};

// Holds one reference. T may be an incomplete type wherever the Ref is only copied or destroyed.
template <typename T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  // Adds a reference to a borrowed object.
  Ref(T* object) : object_(const_cast<std::remove_const_t<T>*>(object)) { Retain(); }
  Ref(const Ref& other) : object_(other.object_) { Retain(); }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  requires(!std::same_as<U, T> && std::convertible_to<U*, T*>) Ref(Ref<U> other)
  noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  constexpr ~Ref() {
    if (object_) object_->Release();
  }

  // At the C boundary: takes over, or gives up, a reference without counting.
  static Ref Adopt(T* object) {
    Ref adopted;
    adopted.object_ = const_cast<std::remove_const_t<T>*>(object);
    return adopted;
  }
  [[nodiscard]] T* Leak() { return static_cast<T*>(std::exchange(object_, nullptr)); }

  T* get() const { return static_cast<T*>(object_); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { *this = nullptr; }

  template <typename U>
  bool operator==(const Ref<U>& other) const {
    return object_ == other.object_;
  }
  bool operator==(const Generic* other) const { return object_ == other; }

 private:
  template <typename>
  friend class Ref;

  void Retain() {
    if (object_) object_->Retain();
  }

  Generic* object_ = nullptr;
};

// A class that the library defines: its public record, and what the runtime needs to set it up.
struct NativeClass {
  struct Hooks {
    void (*factory_init)();
    void (*factory_done)();
    void (*fill_tables)(MethodTables&);
    Generic* (*construct_foreign)(void*);
    Generic* (*clone)(Generic&);  // null for a class without Clone
  };

  Hooks hooks;
  bool tables_filled;
  ClassRecord* address;  // what the records of subclasses point to
  ClassRecord record;
  uint32_t class_data;
};

// The runtime's way into what GCO_CLASS leaves private.
struct ClassAccess {
  template <typename T, typename... Arguments>
  static T* Construct(Arguments&&... arguments) {
    return new T(std::forward<Arguments>(arguments)...);
  }

  template <typename T, typename... Arguments>
  static T* ConstructAt(void* memory, Arguments&&... arguments) {
    return ::new (memory) T(std::forward<Arguments>(arguments)...);
  }

  template <typename T>
  static constexpr NativeClass::Hooks HooksOf() {
    NativeClass::Hooks hooks{T::FactoryInit, T::FactoryDone, T::FillTables, T::ConstructForeign};
    if constexpr (requires(T & object) { Ref<Generic>(object.Clone()); })
      hooks.clone = [](Generic& self) {
        return Ref<Generic>(static_cast<T&>(self).Clone()).Leak();
      };
    return hooks;
  }

  template <typename T>
  static constexpr SlotCounts kSlots = T::kSlots;
  template <typename T>
  static constexpr uint32_t kFlags = T::kClassFlags;
  template <typename T>
  static constexpr uint32_t kData = T::kClassData;
};

namespace internal {

template <int kCount>
struct TableStorage {
  MethodTable head;
  MethodSlot slots[kCount];
};

// The static data of class T.
template <typename T>
struct ClassStorage {
  static_assert(std::is_same_v<typename T::Self, T>, "the class lacks its GCO_CLASS line");
  static constexpr SlotCounts kSlots = ClassAccess::kSlots<T>;

  static constexpr ClassRecord** Parent() {
    if constexpr (std::is_void_v<typename T::Super>) {
      return nullptr;
    } else {
      return &ClassStorage<typename T::Super>::instance.native.address;
    }
  }

  static ClassStorage instance;

  NativeClass native;
  TableStorage<kSlots.class_slots> class_table;
  TableStorage<kSlots.instance_slots> instance_table;
};

template <typename T>
constinit ClassStorage<T> ClassStorage<T>::instance{
    .native{.hooks = ClassAccess::HooksOf<T>(),
            .address = &instance.native.record,
            .record{.fgClassMethods = &instance.class_table.head,
                    .fgInstanceMethods = &instance.instance_table.head,
                    .fgInheritClassMethods = &instance.class_table.head,
                    .fgInheritInstanceMethods = &instance.instance_table.head,
                    .fgName = T::kClassName,
                    .fgClassSize = sizeof(ClassRecord) + sizeof(uint32_t),
                    .fgInstanceSize = sizeof(T) - sizeof(void*),
                    .fgClassFlags = kClassNative | ClassAccess::kFlags<T>,
                    .fgParent = Parent()},
            .class_data = ClassAccess::kData<T>},
    .class_table{.head{&instance.native.record, kSlots.class_slots}},
    .instance_table{.head{&instance.native.record, kSlots.instance_slots}}};

template <typename T>
ClassRecord* RecordOf() {
  return &ClassStorage<std::remove_const_t<T>>::instance.native.record;
}

// Makes a constructed object an instance of the class, and counts it.
void Enroll(Generic& object, ClassRecord& record);

}  // namespace internal

template <typename T>
ClassRecord* ClassOf() {
  ClassRecord* record = internal::RecordOf<T>();
  const bool ready = __atomic_load_n(&record->fgClassFlags, __ATOMIC_ACQUIRE) & kClassInitialized;
  return ready ? record : GCO_ClassInit(record);
}

// Creates an object; its constructor may be private. Cast and GetClass work once Make has returned.
template <typename T, typename... Arguments>
Ref<T> Make(Arguments&&... arguments) {
  ClassRecord* record = ClassOf<T>();
  T* object = ClassAccess::Construct<T>(std::forward<Arguments>(arguments)...);
  internal::Enroll(*object, *record);
  return Ref<T>::Adopt(object);
}

// The object when it is a T or of a subclass; otherwise, and for null, null.
template <typename T>
const T* Cast(const Generic* object) {
  if (!object) return nullptr;
  const ClassRecord* record = internal::RecordOf<T>();
  const bool matches = std::is_final_v<T> ? object->GetClass() == record : object->IsKindOf(record);
  return matches ? static_cast<const T*>(object) : nullptr;
}

template <typename T>
T* Cast(Generic* object) {
  return const_cast<T*>(Cast<T>(static_cast<const Generic*>(object)));
}

// Borrows from the Ref.
template <typename T, typename U>
auto Cast(const Ref<U>& object) {
  return Cast<T>(object.get());
}

// A pointer that crosses the C boundary points to the header, not to the C++ object.
inline ObjectHeader* ToHeader(const Generic* object) { return const_cast<Generic*>(object); }

template <typename T = Generic>
T* FromHeader(const void* header) {
  return static_cast<T*>(static_cast<ObjectHeader*>(const_cast<void*>(header)));
}

// Counts one start of the runtime, which GCO_Done ends. On a first start `preload` initialises the
// classes that hosts find by name.
void StartRuntime(void (*preload)());

}  // namespace veltrip
