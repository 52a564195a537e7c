/*
 * Manages the execution stack: what is still to run, the frames of loops and stopped contexts, and
 * the markers of runs that native code started. ExecuteNested puts a marker down, runs what lies
 * above it and unwinds to the old depth, also on an error. Exit and Stop search the stack from the
 * top for the frame that ends them, and a marker limits how far they reach. Entries leave through
 * Unwind or PopFrame so that files and native states are released with them.
 */
#include "ps/core/exec.h"

#include <algorithm>

#include "ps/core/calling_stream.h"
#include "ps/core/context.h"
#include "ps/core/object_text.h"
#include "ps/core/save.h"

namespace veltrip {
namespace {

constexpr size_t kMaxDepth = 4096;
constexpr size_t kDepthReserve = 256;

// Each run started by native code holds some of the thread's own stack, and more when the way to
// it leads through a chain of filters. A thread may have as little as 1 MiB.
constexpr int kMaxNesting = 40;
constexpr uintptr_t kMaxNativeStackUse = uintptr_t{512} << 10;

// The state of a stopped context.
enum StoppedFrame : uint8_t { kIsSystem, kWasStopped, kStoppedFrameSize };

void ResumeStopped(PsiContext& ctx) {
  // Read before PopFrame gives up the frame. It is false if the object ran to its end and true if
  // EndStoppedContext changed it.
  const PsObject was_stopped = ctx.exec.Frame()[kWasStopped];
  ctx.exec.PopFrame();
  ctx.operands.Push(was_stopped);
}

constexpr PsContinuation kStoppedContinuation("IN_stopped", ResumeStopped, kStoppedFrameSize,
                                              PsContinuation::Kind::kStopped);

}  // namespace

void PS_RefuseContinuation(PsiContext&) { ERR_Raise(PSE::unregistered); }

void Exec::Init() {
  stack_.Init(kMaxDepth, kDepthReserve, PSE::execstackoverflow);
  enabled = true;
}

void Exec::Shutdown() {
  // Closing files during the unwinding can then start no new run, since ExecuteNested refuses.
  enabled = false;
  Unwind(0);
  stack_.Free();
  command_ = {};
  built_ins_ = nullptr;
}

void Exec::Execute(const PsObject& object) { ExecuteNested(object, false); }

bool Exec::ExecuteLoopBody(const PsObject& procedure) { return ExecuteNested(procedure, true); }

bool Exec::ExecuteNested(const PsObject& object, bool is_loop_body) {
  if (!enabled) ERR_Raise(PSE::invalidaccess);
  const NestingGuard nesting(nesting_, kMaxNesting, PSE::execstackoverflow);
  const auto native_stack = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // The guard has already counted this run, so 1 means the outermost. The subtraction below relies
  // on a native stack that grows downwards.
  if (nesting_ == 1) outermost_native_stack_ = native_stack;
  if (outermost_native_stack_ - native_stack > kMaxNativeStackUse)
    ERR_Raise(PSE::execstackoverflow);

  // Put back only after a normal return. After an error `command_` still names what was running.
  const PsObject caller = command_;
  const size_t outer_depth = Depth();
  // Declared before the scoped values, so it runs after they are reset. It takes the marker off as
  // well.
  ScopeExit unwind([&] { Unwind(outer_depth); });
  const ScopedValue base(run_base_, outer_depth + 1);
  // The native caller may hold objects from the levels open now; PrepareForRestore checks this
  // depth.
  const ScopedValue pinned(pinned_depth_, std::max(pinned_depth_, ctx_.vm.SaveDepth()));
  // The marker's value tells Exit whether `exit` may end this run.
  stack_.Push({PsType::kNativeCall, uint64_t{is_loop_body}});
  stack_.Push(object);
  RunToBase();
  command_ = caller;
  // Clears the flag as it reads it, so that the next loop body starts with false.
  return !std::exchange(loop_exited_, false);
}

void Exec::ExecuteIsolated(const PsObject& procedure, size_t operand_count) {
  ctx_.operands.Require(operand_count);
  // The operands handed to the procedure go too when it fails: with 5 on the stack and a count of
  // 2, an error leaves 3.
  const size_t operands = ctx_.operands.Size() - operand_count;
  const size_t dicts = ctx_.dicts.Size();
  const size_t saves = ctx_.vm.SaveDepth();
  if (auto error = rt_seh_filter([&] { Execute(procedure); })) {
    ctx_.operands.Truncate(operands);
    ctx_.dicts.Truncate(dicts);
    PSMEM_Unwind(ctx_, saves);
    rt_RethrowException(*error);
  }
}

PsObject Exec::FindOp(std::string_view name) const {
  return (built_ins_ ? *built_ins_ : ctx_.dicts.SystemDict()).Get(name);
}

// Takes a copy of systemdict in global VM, so FindOp keeps finding these operators after a program
// redefines them.
void Exec::RememberBuiltIns() {
  const ScopedValue global(ctx_.vm.modes.global, true);
  const PsDict& systemdict = ctx_.dicts.SystemDict();
  built_ins_ = &ctx_.vm.NewDict(systemdict.Length()).AsDict();
  built_ins_->CopyEntries(systemdict);
}

// The characters are not copied, so the caller must keep them until this returns.
void Exec::ExecuteText(std::string_view program) {
  RT_ASSERT(program.size() <= kPsMaxLength);
  // The text is not in VM. Having no access keeps it from the program's sight: see Visible.
  const PsObject text = PsObject::Pointing(PsType::kString, program.data());
  Execute(text.WithLength(program.size()).WithAccess(PsAccess::kNone).Executable());
}

void Exec::PushFileToClose(const PsObject& file) {
  file.Require(PsType::kFile);
  stack_.Push(file.Executable().With(PsObject::kCloseWhenDone, PsObject::kCloseWhenDone));
}

void Exec::PushFrame(const PsContinuation& continuation, std::initializer_list<PsObject> state) {
  RT_ASSERT(state.size() == continuation.frame_size);
  // Room for the whole frame is claimed first, so an overflow cannot leave half of it behind.
  stack_.RequireRoom(state.size() + 1);
  stack_.PushAll(state);
  stack_.Push(PsObject::Pointing(PsType::kContinuation, &continuation));
}

void Exec::PushFrame(const PsContinuation& continuation, std::initializer_list<PsObject> state,
                     Ref<Generic> native_state) {
  RT_ASSERT(state.size() + 1 == continuation.frame_size);
  // Must come before the native state is stored: an overflow in between would leave
  // `native_states_` with one more element than the stack has markers.
  stack_.RequireRoom(state.size() + 2);
  native_states_.push_back(std::move(native_state));
  stack_.PushAll(state);
  stack_.Push({PsType::kNativeState, 0});
  stack_.Push(PsObject::Pointing(PsType::kContinuation, &continuation));
}

void Exec::PopFrame() {
  const std::span<PsObject> frame = Frame();
  // Only the last state entry is released, which is where PushFrame puts the marker of a native
  // state.
  if (!frame.empty()) Release(frame.back());
  stack_.top_ = frame.data();
}

void Exec::Unwind(size_t depth) {
  // Most entries, such as procedures and the state of loops, hold nothing to release.
  while (Depth() > depth) {
    // The entry is off the stack before its release, so whatever closing the stream runs does not
    // meet it again.
    const PsObject entry = *--stack_.top_;
    if (entry.Type() == PsType::kNativeState || entry.IsFile()) Release(entry);
  }
}

void Exec::Release(const PsObject& entry) {
  // The marker carries no index. It stands for the last native state, so markers must be released
  // from the top down.
  if (entry.Type() == PsType::kNativeState) native_states_.pop_back();
  FFs* stream = StreamOf(entry);
  if (!stream) return;
  if (ctx_.device.program == stream) ctx_.device.program = nullptr;
  // Unwind also runs while an error is on its way up, so errors from closing are handled here.
  if (entry.header_ & PsObject::kCloseWhenDone) WarnOnError([&] { stream->Close(); });
}

FFs* Exec::StreamOf(const PsObject& entry) { return entry.IsFile() ? entry.Body<FFs>() : nullptr; }

const PsContinuation* Exec::ContinuationOf(const PsObject& entry) {
  return entry.Type() == PsType::kContinuation ? entry.Body<const PsContinuation>() : nullptr;
}

// Gives one object for each entry, null for internal markers, so the count seen by a program
// matches the depth. The closing flag is removed from the copy.
PsObject Exec::Visible(const PsObject& entry) {
  switch (entry.Type()) {
    case PsType::kRunningProcedure:
      return entry.WithType(PsType::kArray);
    case PsType::kContinuation:
      return PsObject::Operator(ContinuationOf(entry)->op);
    case PsType::kNativeState:
    case PsType::kNativeCall:
      return {};
    case PsType::kString:
      return entry.Access() == PsAccess::kNone ? PsObject() : entry;
    default:
      return entry.With(PsObject::kCloseWhenDone, 0);
  }
}

std::string Exec::CommandText() const { return PSUTIL_ObjectText(Visible(command_)); }

std::vector<PsObject> Exec::VisibleEntries() const {
  std::vector<PsObject> entries(Depth());
  std::ranges::transform(stack_.Entries(), entries.begin(), Visible);
  return entries;
}

PsObject Exec::CurrentFile() const {
  const std::span<const PsObject> entries = stack_.Entries();
  // Takes the topmost file that can still supply data. A closed stream counts while it has unread
  // bytes; a calling stream that is waiting does not.
  const auto file = std::find_if(entries.rbegin(), entries.rend(), [](const PsObject& entry) {
    FFs* stream = StreamOf(entry);
    return stream && (stream->IsOpen() || stream->Unread() > 0) &&
           !PsCallingStream::IsWaiting(stream);
  });
  if (file == entries.rend()) return PsVm::BorrowedFile(ctx_.standard_input.get());
  return Visible(*file).Literal();
}

// Looks for the innermost source of tokens, passing over continuations and markers, and tells
// whether it is a procedure.
bool Exec::InsideProcedure() const {
  const std::span<const PsObject> entries = stack_.Entries();
  const auto source = std::find_if(entries.rbegin(), entries.rend(), [](const PsObject& entry) {
    return entry.Type() == PsType::kRunningProcedure || entry.IsFile() ||
           (entry.IsString() && entry.IsExecutable());
  });
  return source != entries.rend() && source->Type() == PsType::kRunningProcedure;
}

void Exec::Exit() {
  const std::span<const PsObject> entries = stack_.Entries();
  for (size_t index = entries.size(); index-- > 0;) {
    if (entries[index].Type() == PsType::kNativeCall) {
      if (entries[index].value_ == 0) ERR_Raise(PSE::invalidexit);
      loop_exited_ = true;
      // Leaves the marker on top, so the run is empty and ExecuteLoopBody returns false.
      return Unwind(index + 1);
    }
    const PsContinuation* continuation = ContinuationOf(entries[index]);
    if (!continuation || continuation->kind == PsContinuation::Kind::kPlain) continue;
    if (continuation->kind == PsContinuation::Kind::kStopped) ERR_Raise(PSE::invalidexit);
    // Removes the loop's state with its continuation: one at index 7 with a frame size of 3
    // unwinds to depth 4.
    return Unwind(index - continuation->frame_size);
  }
  EndJob(PSFE::Exit);
}

void Exec::Stopped(const PsObject& object, bool is_system) {
  // Counts two state entries, the continuation and the object, so the frame is not pushed without
  // its object.
  stack_.RequireRoom(kStoppedFrameSize + 2);
  PushFrame(kStoppedContinuation, {PsObject::Boolean(is_system), PsObject::Boolean(false)});
  Push(object);
}

void Exec::Stop() {
  if (EndStoppedContext()) return;
  if (nesting_ == 0) EndJob(PSFE::Stop);
  ERR_Raise(PSFE::Stop);  // unwinds the native caller; its own run carries on with the `stop`
}

// The index of the innermost stopped context's continuation, if it belongs to the current run.
std::optional<size_t> Exec::FindStopped() const {
  const std::span<const PsObject> entries = stack_.Entries();
  // Stops at the base of the current run, so a context below the native caller is not found.
  for (size_t index = entries.size(); index-- > run_base_;) {
    if (ContinuationOf(entries[index]) == &kStoppedContinuation) return index;
  }
  return std::nullopt;
}

bool Exec::EndStoppedContext() {
  const std::optional<size_t> index = FindStopped();
  if (!index) return false;
  // Keeps the continuation, which then resumes and pushes the result set on the next line.
  Unwind(*index + 1);
  Frame()[kWasStopped] = PsObject::Boolean(true);
  stack_.CloseReserve();
  ctx_.operands.CloseReserve();
  return true;
}

// The executive's own context does not count, since it only reports.
bool Exec::ErrorIsUncaught() const {
  const std::span<const PsObject> entries = stack_.Entries();
  int contexts = 0;
  for (size_t index = 0; index < entries.size(); ++index) {
    if (ContinuationOf(entries[index]) != &kStoppedContinuation) continue;
    // The state lies just below the continuation: for index 9 the system flag is at 7.
    if (!entries[index - kStoppedFrameSize + kIsSystem].AsBool()) ++contexts;
  }
  // A single context that is not the system's still counts as uncaught; it takes two to catch an
  // error.
  return contexts <= 1;
}

void Exec::EndJob(ErrorCode reason) {
  PSI_ReportFatal(ctx_, reason);
  ERR_Raise(PSE::interrupt);
}

bool Exec::HoldsNewerComposite(PsLevel level) const {
  return std::ranges::any_of(stack_.Entries(), [&](const PsObject& entry) {
    // A running procedure's length is what it has left, so a finished one does not stand in the
    // way.
    const bool has_more_to_run = entry.Type() == PsType::kRunningProcedure && entry.Length() > 0;
    return (entry.IsArray() || entry.IsDict() || has_more_to_run) && entry.Level() >= level;
  });
}

void Exec::PrepareForRestore(size_t depth) {
  PsVm& vm = ctx_.vm;
  const PsLevel level = vm.LevelAt(depth);
  // A native caller that began at this depth or deeper may still use objects from these levels.
  if (depth <= pinned_depth_) vm.KeepOpenLevels();
  if (command_.Level() >= level) command_ = {};

  for (PsObject& entry : stack_.Entries()) {
    if (entry.Level() < level) continue;
    if (entry.Type() == PsType::kRunningProcedure && entry.Length() == 0) {
      // Nothing is left to run, so an empty procedure without a body takes its place and the stack
      // keeps its depth.
      entry = PsObject(PsType::kRunningProcedure, 0).Executable();
    } else if (entry.IsFile()) {
      vm.KeepOpenLevels();  // the job reads on from it
    } else {
      vm.Rescue(entry, depth);
    }
  }
}

}  // namespace veltrip
