/*
 * Joins a stream's buffer to calls of a PostScript procedure. Fill copies each string that the
 * procedure answers. FlushBuffer asks for a first target string if there is none, and Send then
 * fills it and trades it for the next until no bytes are left. Close flushes before it makes the
 * final call. While the interpreter is disabled, the procedure is not run.
 */
#include "ps/io/ffs_proc.h"

#include <algorithm>

namespace veltrip {

FFsProc::FFsProc(PsiContext& ctx, const PsObject& procedure, StreamMode mode)
    : PsCallingStream(mode, mode == FFS_READ ? 0 : kDefaultBufferSize),
      ctx_(ctx),
      procedure_(procedure) {
  if (IsRead()) return;
  // In PostScript a global array may not hold a local string, and the procedure can answer one.
  const ScopedValue local(ctx.vm.modes.global, false);
  target_holder_ = ctx.vm.NewArray(1);
}

Ref<FFs> FFsProc::New(PsiContext& ctx, const PsObject& procedure, StreamMode mode) {
  return Make<FFsProc>(ctx, procedure, mode);
}

PsObject FFsProc::RunProcedure() {
  const ScopedValue calling(calling_, true);
  ctx_.exec.Execute(procedure_);
  if (!ctx_.operands[0].IsString()) ERR_Raise(PSE::typecheck);
  return ctx_.operands.PopObject();
}

int FFsProc::Fill() {
  if (!IsRead() || !ctx_.exec.enabled) return EndOfData();
  const PsObject string = RunProcedure();
  result_.clear();
  result_.append(string.AsString());
  return Deliver(ByteView(result_));
}

PsObject FFsProc::CallTarget(const PsObject& string) {
  ctx_.operands.Push(string);
  ctx_.operands.PushBool(true);
  return RunProcedure();
}

void FFsProc::FlushBuffer() {
  ByteView bytes = TakePending();
  if (!ctx_.exec.enabled) ERR_Raise(PSE::ioerror);  // which stops the encoders above
  if (target_holder_.At(0).IsNull())
    ctx_.vm.Put(target_holder_, 0, CallTarget(ctx_.vm.NewString(size_t{0})));
  while (!bytes.empty()) Send(bytes);
}

// Passes on as many of the bytes as the target string takes.
void FFsProc::Send(ByteView& bytes) {
  const PsObject target = target_holder_.At(0);
  // With a target string of 100, 250 bytes go out as 100, 100 and 50.
  const size_t count = std::min(bytes.size(), target.Length());
  // An empty string takes nothing, so the loop in FlushBuffer would never end.
  if (count == 0) ERR_Raise(PSE::ioerror);
  std::copy_n(bytes.begin(), count, target.AsString().begin());
  bytes = bytes.subspan(count);

  const PsObject next = CallTarget(target.GetInterval(0, static_cast<int64_t>(count)));
  // Answering the part that it was given asks for the whole string again.
  const bool is_same = next.AsString().data() == target.AsString().data();
  ctx_.vm.Put(target_holder_, 0, is_same ? target : next);
}

void FFsProc::Close() {
  if (Closed) return;
  // Closes the base stream even when the flush or the procedure raises an error.
  const ScopeExit close([this] { FFs::Close(); });
  if (!IsWrite() || !ctx_.exec.enabled) return;
  Flush();
  if (target_holder_.At(0).IsNull()) return;

  ctx_.operands.Push(target_holder_.At(0).GetInterval(0, 0));
  ctx_.operands.PushBool(false);
  const ScopedValue calling(calling_, true);
  ctx_.exec.Execute(procedure_);
  ctx_.operands.Pop();
}

}  // namespace veltrip
