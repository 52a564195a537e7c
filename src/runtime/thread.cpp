/*
 * Runs host procedures on threads of their own, with a future that carries the exit code to Join,
 * and enters the functions of both classes in the method tables.
 */
#include "runtime/thread.h"

#include "platform/thread.h"
#include "runtime/method_tables.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constinit ThreadVar<Ref<Thread>> adopted_thread;

}  // namespace

Ref<Thread> Thread::New(Procedure procedure, void* user_data) {
  std::packaged_task<int32_t()> task([=] { return procedure(user_data); });
  Ref<Thread> thread = Make<Thread>();
  thread->exit_code_ = task.get_future();
  thread->thread_ = std::thread(std::move(task));
  return thread;
}

Thread* Thread::Adopt() {
  // Later calls on the same thread answer the same object.
  Ref<Thread>& thread = adopted_thread.Get();
  if (!thread) thread = Make<Thread>();
  return thread.get();
}

Thread::~Thread() {
  // Destroying a std::thread that is still joinable would end the program.
  if (thread_.joinable()) thread_.detach();
}

int32_t Thread::Join() {
  if (thread_.joinable()) thread_.join();
  // A shared future can be read repeatedly, so a second Join gives the same code. An adopted
  // thread has none and answers 0.
  return exit_code_.valid() ? exit_code_.get() : 0;
}

void Thread::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New, &Adopt, &platform::YieldThread, &platform::SleepMilliseconds>(5);
  tables.InstanceSlots<&Thread::Join>(4);
}

void Guard::FillTables(MethodTables& tables) {
  tables.ClassSlots<&New>(5);
  tables.InstanceSlots<&Guard::Enter, &Guard::Leave>(4);
}

}  // namespace veltrip
