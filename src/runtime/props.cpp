#include "runtime/props.h"

#include "runtime/method_tables.h"

namespace veltrip {
namespace {

Props* PropsOf(const Generic& object) { return FromHeader<Props>(object.props); }

ObLink* AddOwnedSlot(Generic& owner, Transferred<Generic> owned) {
  return OwnershipList::AddOwned(owner, std::move(owned.object));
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

OwnershipList* OwnershipList::Of(const Generic& owner) {
  const OwnershipList* itself = Cast<OwnershipList>(&owner);
  return itself ? const_cast<OwnershipList*>(itself) : Props::Find<OwnershipList>(owner);
}

ObLink* OwnershipList::AddOwned(Generic& owner, Ref<Generic> owned) {
  OwnershipList& list = Of(owner) ? *Of(owner) : Props::FindOrAttach<OwnershipList>(owner);
  ObLink*& link = list.links_[owned.get()];
  if (!link) link = list.Add(std::move(owned));
  return link;
}

Ref<Generic> OwnershipList::RemoveOwned(Generic& owner, const Generic& owned) {
  if (!IsOwned(owner, &owned)) return nullptr;
  OwnershipList& list = *Of(owner);
  Ref<Generic> object = list.Unlink(*list.links_.extract(&owned).mapped())->object();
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
