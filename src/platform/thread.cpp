/*
 * Wraps the system's thread calls, and keeps for each thread a list of exit functions under one
 * shared pthread key, whose destructor runs them.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace veltrip::platform {
namespace {

using ExitFunctions = std::vector<void (*)()>;

// A function may ask for another: the system then comes back for the new list.
void RunExitFunctions(void* list) {
  // The system sets the key's value to null before this call, so a function that calls
  // AtThreadExit starts a new list and leaves this one unchanged during the walk.
  const auto* functions = static_cast<ExitFunctions*>(list);
  std::for_each(functions->rbegin(), functions->rend(), [](auto function) { function(); });
  delete functions;
}

pthread_key_t ExitKey() {
  static const pthread_key_t key = [] {
    pthread_key_t created{};
    pthread_key_create(&created, RunExitFunctions);
    return created;
  }();
  return key;
}

}  // namespace

uint32_t CurrentThreadId() {
  // 0 stands for not asked yet; later calls on the thread need no system call.
  static constinit thread_local uint32_t id = 0;
  if (id == 0) id = gettid();
  return id;
}

void YieldThread() { sched_yield(); }

void SleepMilliseconds(uint32_t milliseconds) {
  // 1500 becomes 1 s and 500,000,000 ns. After a signal, nanosleep leaves the remaining time in
  // `rest`, and the loop sleeps just that.
  timespec rest{milliseconds / 1000, milliseconds % 1000 * 1'000'000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) continue;
}

void AtThreadExit(void (*function)()) {
  auto* functions = static_cast<ExitFunctions*>(pthread_getspecific(ExitKey()));
  if (!functions) pthread_setspecific(ExitKey(), functions = new ExitFunctions);
  if (std::ranges::count(*functions, function) == 0) functions->push_back(function);
}

}  // namespace veltrip::platform
