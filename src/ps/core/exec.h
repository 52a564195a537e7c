// The executive: owns the execution stack and runs PostScript objects.
// Operators either schedule an object to run after they return (Push, PushFrame) or run it to
// its end themselves (Execute).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ps/core/object.h"
#include "ps/core/operator.h"
#include "ps/core/ostack.h"
#include "runtime/object.h"

namespace veltrip {

struct PsToken;

class Exec {
 public:
  explicit Exec(PsiContext& ctx) : ctx_(ctx) {}

  void Init();
  void Shutdown();

  // Runs an object to its end, as `exec` would. An error that no `stopped` inside it catches
  // comes out as an exception, and so does a `stop` that leaves it (as PSFE::Stop): let both pass.
  void Execute(const PsObject& object);
  // Execute for the body of a native loop such as `kshow`: false when `exit` ended it.
  bool ExecuteLoopBody(const PsObject& procedure);
  // Execute for a procedure that takes `operand_count` operands. When it fails, those operands and
  // whatever it left on the operand and dictionary stacks are dropped, and its saves restored.
  void ExecuteIsolated(const PsObject& procedure, size_t operand_count);
  // Executes a built-in operator or system procedure, whatever the program has redefined.
  void ExecuteOp(std::string_view name) { Execute(FindOp(name)); }
  PsObject FindOp(std::string_view name) const;
  // Scans and executes program text, which must stay valid meanwhile.
  void ExecuteText(std::string_view program);

  // Schedules an object to run when the current operator returns; the last pushed runs first.
  void Push(const PsObject& object) { stack_.Push(object); }
  // The same for what is known to be a procedure, and quicker.
  void PushProcedure(const PsObject& procedure) {
    if (procedure.Length() > 0) stack_.Push(procedure.WithType(PsType::kRunningProcedure));
  }
  // Schedules a file, and closes it when it ends or is unwound.
  void PushFileToClose(const PsObject& file);

  // Starts a continuation with its state. `continuation.resume` is called whenever the frame is
  // on top: it finds its state in Frame(), and either pushes a procedure or calls PopFrame().
  void PushFrame(const PsContinuation& continuation, std::initializer_list<PsObject> state);
  // The same with one native object as the last entry, which `frame_size` counts.
  void PushFrame(const PsContinuation& continuation, std::initializer_list<PsObject> state,
                 Ref<Generic> native_state);
  std::span<PsObject> Frame() const;
  Generic& FrameNativeState() const { return *native_states_.back(); }
  void PopFrame();

  // The file being executed, as a literal object; standard input when there is none.
  PsObject CurrentFile() const;
  // Whether a procedure, rather than a file or string, is what is being executed.
  bool InsideProcedure() const;
  size_t Depth() const { return stack_.Size(); }
  // The stack as `execstack` shows it, bottom first.
  std::vector<PsObject> VisibleEntries() const;

  // What is being executed, or was when an error was raised.
  std::string CommandText() const;
  // The operator that is running, as its handler finds itself.
  const PsObject& Command() const { return command_; }

  // The operators of these names. A system context does not count as the job catching an error.
  void Stopped(const PsObject& object, bool is_system);
  void Exit();
  void Stop();

  enum class Outcome { kSuspended, kFinished };
  // Runs the job until a page is shown, the step limit is reached or nothing is left to run.
  // Errors go through errordict; those that end the job come out as exceptions.
  Outcome Run();
  // Pops down to `depth` entries, releasing what they hold.
  void Unwind(size_t depth);

  // Keeps what systemdict holds now for FindOp.
  void RememberBuiltIns();
  // Whether PostScript may run: not while streams are being closed by `restore` or shutdown.
  bool enabled = false;

  // For ps/core/save.cpp.
  bool HoldsNewerComposite(PsLevel level) const;
  void PrepareForRestore(size_t depth);

 private:
  bool ExecuteNested(const PsObject& object, bool is_loop_body);
  Outcome RunToBase();
  template <bool kCountSteps>
  Outcome Interpret(int32_t showpage_count);
  template <bool kSingleStep>
  const PsObject* RunInPlace(const PsObject*& next, const PsObject* end, PsObject*& top,
                             const PsObject*& chosen);
  template <bool kSingleStep, bool kCheckRoom>
  const PsObject* RunElements(const PsObject*& next, const PsObject* end, PsObject*& top,
                              const PsObject*& chosen);
  template <bool kSingleStep>
  void StepProcedure(PsObject& entry);
  static const PsObject* LoopBodyStart(const PsObject& entry, const PsObject* end);
  void CallOperator(const PsObject& object);
  enum class InlineOutcome : uint8_t { kDeclined, kDone, kScheduled };
  InlineOutcome RunInline(PsInlineOp op, PsObject*& top, const PsObject* bottom,
                          const PsObject* limit, const PsObject*& chosen, uint64_t lookup_stamp);
  InlineOutcome InlineChoice(const PsObject& procedure, size_t operand_count, PsObject*& top,
                             const PsObject*& chosen) const;
  InlineOutcome InlineDef(PsObject*& top, uint64_t lookup_stamp);
  void Dispatch(const PsObject& object);
  void Invoke(const PsObject& object);
  void StepEntry(PsObject& entry);
  void StepString(PsObject& entry);
  void StepFile(PsObject& entry);
  void RunToken(const PsToken& token);
  void Release(const PsObject& entry);
  static FFs* StreamOf(const PsObject& entry);
  static PsObject Visible(const PsObject& entry);
  static const PsContinuation* ContinuationOf(const PsObject& entry);

  bool Recover(const ErrorRecord& error);
  bool ErrorIsUncaught() const;
  void ScheduleHandler(const ErrorRecord& error);
  void RecordErrorPlace(const ErrorRecord& error);
  std::optional<size_t> FindStopped() const;
  bool EndStoppedContext();
  [[noreturn]] void EndJob(ErrorCode reason);

  PsiContext& ctx_;
  OStack stack_;
  PsObject command_;                         // what is being executed, for the report of an error
  std::vector<Ref<Generic>> native_states_;  // one for each kNativeState entry
  PsDict* built_ins_ = nullptr;
  uintptr_t outermost_native_stack_ = 0;
  int nesting_ = 0;           // runs started by native code
  size_t run_base_ = 0;       // the stack entries that belong to the outer runs
  size_t pinned_depth_ = 0;   // saves whose objects a waiting native caller may hold
  bool loop_exited_ = false;  // `exit` has ended the innermost ExecuteLoopBody
};

inline std::span<PsObject> Exec::Frame() const {
  PsObject* top = stack_.top_ - 1;
  return {top - top->Body<const PsContinuation>()->frame_size, top};
}

}  // namespace veltrip
