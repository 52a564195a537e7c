#include "runtime/ob_list.h"

#include "runtime/method_tables.h"

namespace veltrip {
namespace {

template <typename Predicate>
ObLink* FindFirst(const ObList& list, Predicate matches) {
  ObLink* link = list.First();
  while (link && !(link->object() && matches(*link->object()))) link = link->next();
  return link;
}

Generic* ObjectOf(const ObLink* link) { return link ? link->object() : nullptr; }

// The slots whose shape differs from the member's.
ObLink* Yielding(ObLink* link, ObjectHeader** object) {
  if (object) *object = ToHeader(ObjectOf(link));
  return link;
}

ObLink* AddSlot(ObList& list, Transferred<Generic> added) {
  return list.Add(std::move(added.object));
}

ObLink* FirstSlot(ObList& list, ObjectHeader** object) { return Yielding(list.First(), object); }

ObLink* NextSlot(ObList&, ObLink* link, ObjectHeader** object) {
  return Yielding(link ? link->next() : nullptr, object);
}

void AppendLinkSlot(ObList& list, Transferred<ObLink> link) {
  list.AppendLink(std::move(link.object));
}

}  // namespace

ObLink::~ObLink() {
  if (list_) list_->Unlink(*this);
}

ObList::~ObList() {
  while (head_) Unlink(*head_);
}

ObLink* ObList::Add(Ref<Generic> object) {
  AppendLink(Make<ObLink>(std::move(object)));
  return tail_;
}

ObLink* ObList::FindLink(const Generic* object) const {
  return FindFirst(*this, [&](const Generic& held) { return &held == object; });
}

Generic* ObList::FindByClass(const ClassRecord* record) const {
  return ObjectOf(FindFirst(*this, [&](const Generic& held) { return held.GetClass() == record; }));
}

Generic* ObList::FindKindOf(const ClassRecord* record) const {
  return ObjectOf(FindFirst(*this, [&](const Generic& held) { return held.IsKindOf(record); }));
}

void ObList::AppendLink(Ref<ObLink> appended) {
  ObLink* link = appended.Leak();  // a link in the chain is the list's reference to it
  RT_ASSERT(!link->list_);
  link->list_ = this;
  link->previous_ = tail_;
  (tail_ ? tail_->next_ : head_) = link;
  tail_ = link;
  ++count_;
}

Ref<ObLink> ObList::Unlink(ObLink& link) {
  RT_ASSERT(link.list_ == this);
  (link.previous_ ? link.previous_->next_ : head_) = link.next_;
  (link.next_ ? link.next_->previous_ : tail_) = link.previous_;
  link.list_ = nullptr;
  link.next_ = link.previous_ = nullptr;
  --count_;
  return Ref<ObLink>::Adopt(&link);
}

void ObList::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New>(5);
  tables.InstanceSlots<&AddSlot, &FirstSlot, &NextSlot, &ObList::FindLink, &ObList::FindByClass,
                       &ObList::FindKindOf, &AppendLinkSlot, &ObList::Unlink, &ObList::Count>(4);
}

}  // namespace veltrip
