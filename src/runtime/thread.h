// Threads and mutexes for hosts and plug-ins. The library itself starts no thread.
#pragma once

#include <future>
#include <mutex>
#include <thread>

#include "runtime/object.h"

namespace veltrip {

class Thread final : public Generic {
  GCO_CLASS(Thread, Generic);

 public:
  static constexpr SlotCounts kSlots{9, 5};
  using Procedure = int32_t (*)(void* user_data);

  // The thread runs at once, and goes on when the object is released.
  static Ref<Thread> New(Procedure procedure, void* user_data);
  // An object for the calling thread, which keeps it until GCO_ThreadExit.
  static Thread* Adopt();
  ~Thread() override;

  // Waits for the thread, and answers what its procedure did.
  int32_t Join();

 private:
  static void FillTables(MethodTables& tables);

  std::thread thread_;
  std::shared_future<int32_t> exit_code_;
};

// A mutex that its owner may enter again.
class Guard final : public Generic {
  GCO_CLASS(Guard, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 6};

  static Ref<Guard> New() { return Make<Guard>(); }

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  static void FillTables(MethodTables& tables);

  std::recursive_mutex mutex_;
};

}  // namespace veltrip
