/*
 * Ties objects through properties attached to them. Facet gives each member a FacetLink, and the
 * links of a group share one list; Notify gives both ends of a connection a NotifyHub that lists
 * it. These lists point to the objects without owning them, so the destructors of both properties
 * must take their entries out. Send walks a copy of the source's list and relies on Cut to mark
 * connections that end meanwhile.
 */
#include "runtime/notify.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/props.h"

namespace veltrip {
namespace {

// The property that makes an object a member of a group.
class FacetLink final : public Generic {
  GCO_CLASS(FacetLink, Generic);

 public:
  using Group = std::vector<Generic*>;

  FacetLink(Generic& member, std::shared_ptr<Group> joined)
      : group(std::move(joined)), member_(&member) {
    group->push_back(member_);
  }
  ~FacetLink() override { std::erase(*group, member_); }

  // Shared by the links of all members, so the list lives until the last link is gone.
  const std::shared_ptr<Group> group;

 private:
  Generic* member_;
};

// The property that holds an object's connections, in both directions.
class NotifyHub final : public Generic {
  GCO_CLASS(NotifyHub, Generic);

 public:
  struct Connection {
    NotifyHub* source_hub;
    NotifyHub* target_hub;
    Generic* target;
    Notify::Callback callback;
  };

  ~NotifyHub() override {
    while (!connections.empty()) Cut(connections.back());
  }

  // Taken by value because callers pass an element of the very list that is erased from; a
  // reference would dangle after the first erase.
  static void Cut(std::shared_ptr<Connection> connection) {
    std::erase(connection->source_hub->connections, connection);
    std::erase(connection->target_hub->connections, connection);
    // Tells a Send that still holds this connection in its copy to skip it.
    connection->target = nullptr;
  }

  std::vector<std::shared_ptr<Connection>> connections;  // newest first
};

void DropIdleHub(Generic& object) {
  const NotifyHub* hub = Props::Find<NotifyHub>(object);
  if (hub && hub->connections.empty()) Props::Detach(object, *hub);
}

}  // namespace

void Facet::Join(Generic& a, Generic& b) {
  const FacetLink* link_a = Props::Find<FacetLink>(a);
  const FacetLink* link_b = Props::Find<FacetLink>(b);
  // Two existing groups are never merged.
  if (link_a && link_b && link_a->group != link_b->group) rt_Failure_Exit("cross facet");
  const FacetLink* known = link_a ? link_a : link_b;
  const auto group = known ? known->group : std::make_shared<FacetLink::Group>();
  // Looks up each object just before attaching, so joining an object with itself adds one link.
  for (Generic* object : {&a, &b})
    if (!Props::Find<FacetLink>(*object)) Props::Attach(*object, Make<FacetLink>(*object, group));
}

Ref<Generic> Facet::FindPeer(const Generic& object, const ClassRecord* record) {
  const FacetLink* link = Props::Find<FacetLink>(object);
  if (!link) return nullptr;
  for (Generic* member : *link->group)
    if (member->IsKindOf(record)) return member;
  return nullptr;
}

void Notify::Connect(Generic& source, Generic& target, Callback callback) {
  NotifyHub& from = Props::FindOrAttach<NotifyHub>(source);
  NotifyHub& to = Props::FindOrAttach<NotifyHub>(target);
  const auto connection = std::make_shared<NotifyHub::Connection>(
      NotifyHub::Connection{&from, &to, &target, std::move(callback)});
  from.connections.insert(from.connections.begin(), connection);
  // An object connected to itself has one hub, which must list the connection once.
  if (&to != &from) to.connections.insert(to.connections.begin(), connection);
}

void Notify::Disconnect(Generic& source, Generic& target) {
  NotifyHub* hub = Props::Find<NotifyHub>(source);
  if (!hub) return;
  const auto found = std::ranges::find_if(hub->connections, [&](const auto& connection) {
    // The hub also lists incoming connections, so the direction has to be checked.
    return connection->source_hub == hub && connection->target == &target;
  });
  if (found != hub->connections.end()) NotifyHub::Cut(*found);
  DropIdleHub(target);
  DropIdleHub(source);
}

void Notify::Send(Generic& source, int code, void* argument) {
  // The reference keeps the hub alive if a callback disconnects its last connection and
  // DropIdleHub detaches it.
  const Ref<NotifyHub> hub = Props::Find<NotifyHub>(source);
  if (!hub) return;
  // Connections made by a callback are not in the copy and wait for the next Send.
  for (const auto& connection : std::vector(hub->connections)) {  // a callback may disconnect
    if (connection->source_hub == hub.get() && connection->target)
      connection->callback(*connection->target, source, code, argument);
  }
}

}  // namespace veltrip
