// A doubly linked list of objects, which hosts and plug-ins can walk too. Each element is a link
// that holds one object, so an object can be in several lists.
#pragma once

#include "runtime/object.h"

namespace veltrip {

class ObList;

class ObLink final : public Generic {
  GCO_CLASS(ObLink, Generic);

 public:
  // A link that a host releases leaves its list.
  ~ObLink() override;

  Generic* object() const { return object_.get(); }
  ObLink* next() const { return next_; }

 private:
  friend class ObList;

  explicit ObLink(Ref<Generic> object) : object_(std::move(object)) {}

  ObList* list_ = nullptr;
  ObLink* next_ = nullptr;
  ObLink* previous_ = nullptr;
  Ref<Generic> object_;
};

class ObList : public Generic {
  GCO_CLASS(ObList, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 13};

  static Ref<ObList> New() { return Make<ObList>(); }
  ~ObList() override;

  ObLink* Add(Ref<Generic> object);
  ObLink* First() const { return head_; }
  int Count() const { return count_; }

  // The first match, or null. FindByClass takes no subclass; FindKindOf does.
  ObLink* FindLink(const Generic* object) const;
  Generic* FindByClass(const ClassRecord* record) const;
  Generic* FindKindOf(const ClassRecord* record) const;

  // Moves a link, with its object, between lists. Dropping an unlinked link releases its object.
  void AppendLink(Ref<ObLink> link);
  Ref<ObLink> Unlink(ObLink& link);

 protected:
  ObList() = default;

 private:
  static void FillTables(MethodTables& tables);

  ObLink* head_ = nullptr;
  ObLink* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace veltrip
