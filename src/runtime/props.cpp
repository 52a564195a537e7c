#include "runtime/props.h"

#include <vector>

#include "runtime/method_tables.h"

namespace veltrip {

// The property of an owned object that names the lists it is in.
class ListOfOwners final : public Generic {
  GCO_CLASS(ListOfOwners, Generic);

 public:
  static void Add(Generic& owned, OwnershipList& list) {
    ListOfOwners& owners = Props::FindOrAttach<ListOfOwners>(owned);
    owners.owned_ = &owned;
    owners.lists_.push_back(&list);
  }

  static void Remove(Generic& owned, OwnershipList& list) {
    ListOfOwners* owners = Props::Find<ListOfOwners>(owned);
    if (!owners) return;  // the object is being destroyed
    std::erase(owners->lists_, &list);
    if (owners->lists_.empty()) Props::Detach(owned, *owners);
  }

  ~ListOfOwners() override {
    for (OwnershipList* list : lists_) list->Forget(*owned_);
  }

 private:
  Generic* owned_ = nullptr;
  std::vector<OwnershipList*> lists_;
};

namespace {

Props* PropsOf(const Generic& object) { return FromHeader<Props>(object.props); }

// The first owner takes over the caller's reference; each further one adds its own.
ObLink* AddOwnedSlot(Generic& owner, Generic* owned) {
  const bool has_owner = Props::Find<ListOfOwners>(*owned) != nullptr;
  return OwnershipList::AddOwned(owner, has_owner ? owned : Ref<Generic>::Adopt(owned));
}

}  // namespace

ObLink* Props::Attach(Generic& object, Ref<Generic> property) {
  if (!object.props) object.props = Make<Props>().Leak();
  return PropsOf(object)->Add(std::move(property));
}

void Props::Detach(Generic& object, const Generic& property) {
  Props* list = PropsOf(object);
  ObLink* link = list ? list->FindLink(&property) : nullptr;
  if (!link) return;
  const Ref<ObLink> detached = list->Unlink(*link);
  if (list->Count() > 0) return;
  object.props = nullptr;
  list->Release();
}

Generic* Props::FindOfClass(const Generic& object, const ClassRecord* record) {
  return object.props ? PropsOf(object)->FindKindOf(record) : nullptr;
}

OwnershipList::~OwnershipList() {
  for (const ObLink* link = First(); link; link = link->next()) {
    ListOfOwners::Remove(*link->object(), *this);
  }
}

Ref<ObLink> OwnershipList::Forget(const Generic& owned) {
  return Unlink(*links_.extract(&owned).mapped());
}

OwnershipList* OwnershipList::Of(const Generic& owner) {
  const OwnershipList* itself = Cast<OwnershipList>(&owner);
  return itself ? const_cast<OwnershipList*>(itself) : Props::Find<OwnershipList>(owner);
}

ObLink* OwnershipList::AddOwned(Generic& owner, Ref<Generic> owned) {
  OwnershipList& list = Of(owner) ? *Of(owner) : Props::FindOrAttach<OwnershipList>(owner);
  ObLink*& link = list.links_[owned.get()];
  if (link) return link;
  ListOfOwners::Add(*owned, list);
  return link = list.Add(std::move(owned));
}

Ref<Generic> OwnershipList::RemoveOwned(Generic& owner, const Generic& owned) {
  if (!IsOwned(owner, &owned)) return nullptr;
  OwnershipList& list = *Of(owner);
  Ref<Generic> object = list.Forget(owned)->object();
  ListOfOwners::Remove(*object, list);
  if (list.Count() == 0) Props::Detach(owner, list);
  return object;
}

bool OwnershipList::IsOwned(const Generic& owner, const Generic* object) {
  const OwnershipList* list = Of(owner);
  return list && list->links_.contains(object);
}

void OwnershipList::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New, &AddOwnedSlot, &RemoveOwned>(5);
}

}  // namespace veltrip
