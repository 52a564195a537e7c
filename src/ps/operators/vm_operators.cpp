#include <map>
#include <utility>

#include "ps/core/context.h"
#include "ps/core/save.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void Save(PsiContext& ctx) {
  ctx.operands.RequireRoom(1);
  ctx.operands.Push(PSMEM_Save(ctx));
}

void Restore(PsiContext& ctx) {
  PSMEM_CheckRestore(ctx, ctx.operands[0]);
  PSMEM_Restore(ctx, ctx.operands.PopObject());
}

void SetGlobal(PsiContext& ctx) {
  ctx.vm.modes.global = ctx.operands.PopBool();
  PSMEM_RelinkFontDirectory(ctx);
}

void CurrentGlobal(PsiContext& ctx) { ctx.operands.PushBool(ctx.vm.modes.global); }

void GCheck(PsiContext& ctx) { ctx.operands[0] = PsObject::Boolean(ctx.operands[0].IsGlobal()); }

void LimitAccess(PsiContext& ctx) { ctx.vm.access_limit += ctx.operands.PopBool() ? 1 : -1; }

// Copies each array and dictionary once, so that sharing and cycles carry over.
class GlobalCopier {
 public:
  explicit GlobalCopier(PsVm& vm) : vm_(vm) {}

  PsObject Copy(const PsObject& object, int depth = 0) {
    if (depth > kMaxDepth) ERR_Raise(PSE::limitcheck);
    if (object.IsString()) return vm_.NewString(object.AsString());
    if (object.IsArray()) return CopyArray(object.AsArray(), depth);
    if (object.IsDict()) return CopyDict(object.AsDict(), depth);
    return object;
  }

 private:
  static constexpr int kMaxDepth = 100;

  PsObject CopyArray(std::span<const PsObject> elements, int depth) {
    PsObject& copy = copies_[{elements.data(), elements.size()}];
    if (!copy.IsNull()) return copy;
    copy = vm_.NewArray(elements.size());
    int64_t index = 0;
    for (const PsObject& element : elements) vm_.Put(copy, index++, Copy(element, depth + 1));
    return copy;
  }

  PsObject CopyDict(const PsDict& dict, int depth) {
    PsObject& copy = copies_[{&dict, 0}];
    if (!copy.IsNull()) return copy;
    copy = vm_.NewDict();
    for (const PsDictEntry& entry : dict.Entries()) {
      copy.AsDict().Put(entry.key, Copy(entry.value, depth + 1));
    }
    return copy;
  }

  PsVm& vm_;
  std::map<std::pair<const void*, size_t>, PsObject> copies_;  // by body and length
};

void CopyToGlobal(PsiContext& ctx) {
  const ScopedValue global(ctx.vm.modes.global, true);
  ctx.operands[0] = GlobalCopier(ctx.vm).Copy(ctx.operands[0]);
}

constexpr PsOperator kOperators[] = {
    {"save", Save},
    {"restore", Restore},
    {"setglobal", SetGlobal},
    {"currentglobal", CurrentGlobal},
    {"gcheck", GCheck},
    {"scheck", GCheck},
    {"limitaccess", LimitAccess},
    {"copytoglobal", CopyToGlobal},
};

}  // namespace

PsOperatorTable OPVM_Operators() { return kOperators; }

}  // namespace veltrip
