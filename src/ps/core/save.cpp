/*
 * Moves memory, stacks and services between save levels as one step. PSMEM_Restore makes no check
 * of the stacks, which is PSMEM_CheckRestore's part; it warns the services and hands over to
 * PSMEM_Unwind, which PSMEM_Save also uses to back out. Unwinding keeps a strict order: stacks are
 * rescued while the old memory exists, services let go of their objects, and only then are levels
 * closed.
 */
#include "ps/core/save.h"

#include "ps/core/context.h"

namespace veltrip {
namespace {

// Leaves nothing on any stack that points into memory about to be freed.
void RescueStacks(PsiContext& ctx, size_t depth) {
  // By reference, since Rescue rewrites a string or file operand in place. For a dictionary it
  // keeps the levels alive and leaves the object alone, so the next loop can work on copies.
  for (PsObject& operand : ctx.operands.Entries()) ctx.vm.Rescue(operand, depth);
  for (PsObject dict : ctx.dicts.Entries()) ctx.vm.Rescue(dict, depth);
  ctx.exec.PrepareForRestore(depth);
}

}  // namespace

PsObject PSMEM_Save(PsiContext& ctx) {
  const PsObject save = ctx.vm.OpenLevel();
  if (auto error = rt_seh_filter([&] { ctx.ForEachService([](PsService& s) { s.OnSave(); }); })) {
    // Closes the level again when a service fails, as the caller will get no save object to
    // restore it with.
    PSMEM_Unwind(ctx, ctx.vm.SaveDepth() - 1);
    rt_RethrowException(*error);
  }
  return save;
}

void PSMEM_CheckRestore(PsiContext& ctx, const PsObject& save) {
  const size_t depth = ctx.vm.DepthOf(save);
  const PsLevel level = ctx.vm.LevelAt(depth);
  for (const PsObject& operand : ctx.operands.Entries()) {
    // Strings are let through, because Rescue can copy them to an older level.
    const bool is_newer = (operand.IsArray() || operand.IsDict()) && operand.Level() >= level;
    if (is_newer || ctx.vm.IsLaterSave(operand, depth)) ERR_Raise(PSE::invalidrestore);
  }
  if (ctx.exec.HoldsNewerComposite(level)) ERR_Raise(PSE::invalidrestore);
}

void PSMEM_Restore(PsiContext& ctx, const PsObject& save) {
  const size_t depth = ctx.vm.DepthOf(save);
  ctx.ForEachService([&](PsService& service) { service.BeforeRestore(depth - 1); });
  PSMEM_Unwind(ctx, depth - 1);
}

void PSMEM_Unwind(PsiContext& ctx, size_t depth) {
  if (ctx.vm.SaveDepth() <= depth) return;
  RescueStacks(ctx, depth + 1);
  {
    const ScopedValue no_postscript(ctx.exec.enabled, false);
    const PsLevel first_level = ctx.vm.LevelAt(depth + 1);
    ctx.ForEachService([&](PsService& service) { service.OnRestore(depth, first_level); });
    while (ctx.vm.SaveDepth() > depth) ctx.vm.CloseLevel();
  }
  // CloseLevel has put the allocation mode back by now, so the directory follows the mode that
  // held at the save.
  PSMEM_RelinkFontDirectory(ctx);
  ctx.ForEachService([](PsService& service) { service.AfterRestore(); });
}

void PSMEM_RelinkFontDirectory(PsiContext& ctx) {
  PsDict& systemdict = ctx.dicts.SystemDict();
  const PsObject* directory =
      systemdict.Find(ctx.vm.modes.global ? "GlobalFontDirectory" : "LocalFontDirectory");
  if (directory && systemdict.Has("FontDirectory")) systemdict.Put("FontDirectory", *directory);
}

}  // namespace veltrip
