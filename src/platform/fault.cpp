/*
 * Turns a processor fault inside CatchFault into a return value. CatchFault links a Trap into the
 * thread's record and runs the work; if that faults, OnFault notes the details there and jumps
 * back to the innermost trap. Faults with no trap, and signals sent by a program, go on to the
 * handlers saved by InstallFaultHandlers. The records belong to each thread, while the handlers
 * and their saved predecessors are shared by the process.
 */
#include "platform/fault.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <csetjmp>
#include <csignal>

#include "platform/thread.h"

namespace veltrip::platform {
namespace {

#ifdef VELTRIP_SANITIZE
constexpr bool kRecovers = false;
#else
constexpr bool kRecovers = true;
#endif

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kSignalStackSize = 64 * 1024;

struct Trap;

// What the thread knows of its faults, in one record, which a trap looks up as a whole.
struct ThreadFaults {
  Trap* innermost = nullptr;  // the active CatchFault
  ProcessorFault last_fault;
  bool has_signal_stack = false;
  void* own_signal_stack = nullptr;
};

// constinit rules out an initialiser that would first run inside the signal handler.
constinit thread_local ThreadFaults thread_faults;

// One active CatchFault.
struct Trap {
  // Traps form a list through the stack frames, so a nested CatchFault takes the faults until it
  // returns and the outer one is then restored.
  explicit Trap(ThreadFaults& faults) : faults(faults), outer(faults.innermost) {
    faults.innermost = this;
  }
  ~Trap() { faults.innermost = outer; }

  ThreadFaults& faults;
  Trap* const outer;
  sigjmp_buf resume;
};

constinit struct sigaction previous_handlers[NSIG] {};

ProcessorFault Describe(int signal, const siginfo_t& info, [[maybe_unused]] void* context) {
  ProcessorFault fault{.signal = signal,
                       .access_violation = signal == SIGSEGV || signal == SIGBUS,
                       .address = info.si_addr};
#ifdef __x86_64__
  constexpr greg_t kWriteAccess = 2;
  const greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  fault.writing = registers[REG_ERR] & kWriteAccess;
  fault.instruction = reinterpret_cast<void*>(registers[REG_RIP]);
#endif
  return fault;
}

void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previous_handlers[signal];
  if (previous.sa_flags & SA_SIGINFO) return previous.sa_sigaction(signal, info, context);
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    return previous.sa_handler(signal);
  // The default action is not a function to call, so it is put back and the signal raised again;
  // OnFault no longer receives this signal afterwards.
  sigaction(signal, &previous, nullptr);
  raise(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  // The kernel gives positive codes to faults it detects; signals from kill or raise have codes of
  // 0 or less.
  const bool from_processor = info->si_code > 0;
  ThreadFaults& faults = thread_faults;
  if (!faults.innermost || !from_processor) return PassOn(signal, info, context);
  faults.last_fault = Describe(signal, *info, context);
  siglongjmp(faults.innermost->resume, 1);
}

void FreeSignalStack() {
  // The stack must be switched off before its memory goes, or a later signal would run on unmapped
  // pages.
  const stack_t none{.ss_flags = SS_DISABLE};
  sigaltstack(&none, nullptr);
  munmap(thread_faults.own_signal_stack, kSignalStackSize);
  thread_faults.has_signal_stack = false;
}

// The handler needs a stack of its own when the fault is that the thread's has overflowed.
void ProvideSignalStack(ThreadFaults& faults) {
  // Set before anything can fail, so that the attempt is made once per thread and not at each
  // CatchFault.
  faults.has_signal_stack = true;
  stack_t current{};
  // A signal stack that the thread already has is kept.
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  faults.own_signal_stack =
      mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (faults.own_signal_stack == MAP_FAILED) return;
  const stack_t stack{.ss_sp = faults.own_signal_stack, .ss_size = kSignalStackSize};
  sigaltstack(&stack, nullptr);
  AtThreadExit(FreeSignalStack);
}

}  // namespace

void InstallFaultHandlers() {
  if (!kRecovers) return;
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;  // so no signal mask needs saving
  // Call this once before each removal: a second call would save OnFault as its own predecessor.
  for (const int signal : kSignals) sigaction(signal, &action, &previous_handlers[signal]);
}

void RemoveFaultHandlers() {
  for (const int signal : kSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // A handler that the host has installed since then stays.
    if (current.sa_sigaction == OnFault) sigaction(signal, &previous_handlers[signal], nullptr);
  }
}

std::optional<ProcessorFault> CatchFault(void (*work)(void*), void* context) {
  ThreadFaults& faults = thread_faults;
  if (kRecovers && !faults.has_signal_stack) ProvideSignalStack(faults);
  Trap trap(faults);
  // sigsetjmp answers 0 at first and 1 after the jump from OnFault. This frame is still alive
  // then, so the return unlinks the trap as usual.
  if (kRecovers && sigsetjmp(trap.resume, 0)) return faults.last_fault;
  work(context);
  return std::nullopt;
}

}  // namespace veltrip::platform
