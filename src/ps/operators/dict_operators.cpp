/*
 * Implements the operators on dictionaries and on the dictionary stack. Operands are addressed
 * from the top, so a key or value is at 0 and what lies beneath it at 1, and results overwrite
 * operand slots where they can. The last entry of the dictionary stack is the current dictionary
 * and the first is the system dictionary. `def` and `store` differ only in the dictionary they
 * choose, and both write through `DefineIn`.
 */
#include "ps/core/context.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void Dict(PsiContext& ctx) {
  ctx.operands[0] = ctx.vm.NewDict(static_cast<size_t>(ctx.operands[0].AsInt()));
}

void EndDict(PsiContext& ctx) {
  const std::span<PsObject> pairs = ctx.operands.Top(ctx.operands.CountToMark());
  // An odd count leaves a key without a value, and is refused before a dictionary is made.
  if (pairs.size() % 2 != 0) ERR_Raise(PSE::rangecheck);
  const PsObject dict = ctx.vm.NewDict(pairs.size() / 2);
  for (size_t i = 0; i < pairs.size(); i += 2) dict.AsDict().Put(pairs[i], pairs[i + 1]);
  // The extra one removes the mark: with two pairs above it, five operands give way to one
  // dictionary sized for two. The pairs stay on the stack until they have been stored.
  ctx.operands.Replace(pairs.size() + 1, dict);
}

void MaxLength(PsiContext& ctx) {
  ctx.operands[0] = PsObject::Integer(static_cast<int32_t>(ctx.operands[0].AsDict().Capacity()));
}

void Begin(PsiContext& ctx) {
  ctx.dicts.Begin(ctx.operands[0]);
  ctx.operands.Pop();
}

void End(PsiContext& ctx) { ctx.dicts.End(); }

// Takes the key and the value from the operand stack.
void DefineIn(PsiContext& ctx, const PsObject& dict) {
  const std::span<PsObject> pair = ctx.operands.Top(2);
  // Must come before `Put`, so that a store that is refused leaves the dictionary unchanged.
  ctx.vm.CheckStore(dict, pair[1]);
  dict.AsDict().Put(pair[0], pair[1]);
  ctx.operands.Pop(2);
}

void Def(PsiContext& ctx) { DefineIn(ctx, ctx.dicts.Entries().back()); }

void Store(PsiContext& ctx) {
  // The key is at 1, beneath the value. A key that no dictionary on the stack holds is defined in
  // the current one.
  const PsObject* holder = ctx.dicts.Where(ctx.operands[1]);
  DefineIn(ctx, holder ? *holder : ctx.dicts.Entries().back());
}

void Load(PsiContext& ctx) {
  const PsObject* value = ctx.dicts.Load(ctx.operands[0]);
  if (!value) ERR_Raise(PSE::undefined);
  ctx.operands[0] = *value;
}

void Undef(PsiContext& ctx) {
  ctx.operands[1].AsDict().Undef(ctx.operands[0]);
  ctx.operands.Pop(2);
}

void Known(PsiContext& ctx) {
  const bool known = ctx.operands[1].AsDict().Find(ctx.operands[0]) != nullptr;
  ctx.operands.Replace(2, PsObject::Boolean(known));
}

void Where(PsiContext& ctx) {
  const PsObject* holder = ctx.dicts.Where(ctx.operands[0]);
  // A hit leaves two results, the dictionary and true; a miss leaves only false in the key's slot.
  ctx.operands[0] = holder ? *holder : PsObject::Boolean(false);
  if (holder) ctx.operands.PushBool(true);
}

void CurrentDict(PsiContext& ctx) { ctx.operands.Push(ctx.dicts.Entries().back()); }

void SystemDict(PsiContext& ctx) { ctx.operands.Push(ctx.dicts.Entries().front()); }

void CountDictStack(PsiContext& ctx) {
  ctx.operands.PushInt(static_cast<int32_t>(ctx.dicts.Size()));
}

void DictStack(PsiContext& ctx) {
  PsObject& array = ctx.operands[0];
  ctx.vm.PutInterval(array, 0, ctx.dicts.Entries());
  // Shrinks the operand to the part that was filled, whose first element is the system dictionary.
  array = array.GetInterval(0, std::ssize(ctx.dicts.Entries()));
}

void ClearDictStack(PsiContext& ctx) { ctx.dicts.Truncate(0); }

constexpr PsOperator kOperators[] = {
    {"dict", Dict},
    {">>", EndDict},
    {"maxlength", MaxLength},
    {"begin", Begin},
    {"end", End},
    {"def", Def, PsInlineOp::kDef},
    {"store", Store},
    {"load", Load},
    {"undef", Undef},
    {"known", Known},
    {"where", Where},
    {"currentdict", CurrentDict},
    {"systemdict", SystemDict},
    {"countdictstack", CountDictStack},
    {"dictstack", DictStack},
    {"cleardictstack", ClearDictStack},
};

}  // namespace

PsOperatorTable OPDICT_Operators() { return kOperators; }

}  // namespace veltrip
