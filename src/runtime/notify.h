// Loose ties between objects that keep none of them alive: groups (Facet), and connections over
// which a source calls its targets (Notify). A tie ends when either object is destroyed.
#pragma once

#include <functional>

#include "runtime/object.h"

namespace veltrip {

struct Facet {
  // Puts both objects in one group. They must not be in different groups already.
  static void Join(Generic& a, Generic& b);
  // The first member of the object's group that is of that class or a subclass.
  static Ref<Generic> FindPeer(const Generic& object, const ClassRecord* record);
};

struct Notify {
  using Callback = std::function<void(Generic& target, Generic& source, int code, void* argument)>;

  static void Connect(Generic& source, Generic& target, Callback callback);
  // Ends the newest connection between the two.
  static void Disconnect(Generic& source, Generic& target);
  // Calls every connection of the source, newest first.
  static void Send(Generic& source, int code, void* argument);
};

}  // namespace veltrip
