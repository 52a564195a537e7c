// Objects attached to other objects without a field for them: properties, and owned objects.
// Both are released when the object that carries them is destroyed.
#pragma once

#include <unordered_map>

#include "runtime/ob_list.h"

namespace veltrip {

class Props final : public ObList {
  GCO_CLASS(Props, ObList);

 public:
  static ObLink* Attach(Generic& object, Ref<Generic> property);
  static void Detach(Generic& object, const Generic& property);

  // The first property of that class or a subclass, or null.
  static Generic* FindOfClass(const Generic& object, const ClassRecord* record);

  template <typename T>
  static T* Find(const Generic& object) {
    return static_cast<T*>(FindOfClass(object, internal::RecordOf<T>()));
  }

  template <typename T>
  static T& FindOrAttach(Generic& object) {
    if (T* found = Find<T>(object)) return *found;
    return *static_cast<T*>(Attach(object, Make<T>())->object());
  }
};

// What an owner keeps alive. The list is a property of the owner, or the owner itself. An owned
// object that a host destroys all the same is forgotten.
class OwnershipList final : public ObList {
  GCO_CLASS(OwnershipList, ObList);

 public:
  static constexpr SlotCounts kSlots{8, 13};

  static Ref<OwnershipList> New() { return Make<OwnershipList>(); }
  ~OwnershipList() override;

  // Adding an object again changes nothing.
  static ObLink* AddOwned(Generic& owner, Ref<Generic> owned);
  // Hands the owner's reference back; null when it held none.
  static Ref<Generic> RemoveOwned(Generic& owner, const Generic& owned);
  // In constant time.
  static bool IsOwned(const Generic& owner, const Generic* object);

 private:
  friend class ListOfOwners;

  static void FillTables(MethodTables& tables);
  static OwnershipList* Of(const Generic& owner);

  Ref<ObLink> Forget(const Generic& owned);

  std::unordered_map<const Generic*, ObLink*> links_;
};

}  // namespace veltrip
