#include <algorithm>

#include "ps/core/context.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void Pop(PsiContext& ctx) { ctx.operands.Pop(); }

void Dup(PsiContext& ctx) { ctx.operands.Push(ctx.operands[0]); }

void Exch(PsiContext& ctx) {
  const std::span<PsObject> pair = ctx.operands.Top(2);
  std::swap(pair[0], pair[1]);
}

void Index(PsiContext& ctx) {
  const int32_t depth = ctx.operands[0].AsInt();
  if (depth < 0) ERR_Raise(PSE::rangecheck);
  ctx.operands.Pop();
  ctx.operands.Push(ctx.operands[depth]);
}

void Roll(PsiContext& ctx) {
  const int32_t places = ctx.operands[0].AsInt();
  const int32_t count = ctx.operands[1].AsInt();
  if (count < 0) ERR_Raise(PSE::rangecheck);
  ctx.operands.Pop(2);
  const std::span<PsObject> entries = ctx.operands.Top(count);
  if (count <= 1) return;
  const int32_t upward = places % count;
  const auto new_first = upward > 0 ? entries.end() - upward : entries.begin() - upward;
  std::rotate(entries.begin(), new_first, entries.end());
}

void Clear(PsiContext& ctx) { ctx.operands.Truncate(0); }

void Count(PsiContext& ctx) { ctx.operands.PushInt(static_cast<int32_t>(ctx.operands.Size())); }

void Mark(PsiContext& ctx) { ctx.operands.Push(PsObject::Mark()); }

void ClearToMark(PsiContext& ctx) {
  ctx.operands.Truncate(ctx.operands.Size() - ctx.operands.CountToMark() - 1);
}

void CountToMark(PsiContext& ctx) {
  ctx.operands.PushInt(static_cast<int32_t>(ctx.operands.CountToMark()));
}

constexpr PsOperator kOperators[] = {
    {"pop", Pop, PsInlineOp::kPop},
    {"dup", Dup, PsInlineOp::kDup},
    {"exch", Exch, PsInlineOp::kExch},
    {"index", Index, PsInlineOp::kIndex},
    {"roll", Roll},
    {"clear", Clear},
    {"count", Count},
    {"mark", Mark},
    {"[", Mark},
    {"<<", Mark},
    {"cleartomark", ClearToMark},
    {"counttomark", CountToMark},
};

}  // namespace

PsOperatorTable OPSTACK_Operators() { return kOperators; }

}  // namespace veltrip
