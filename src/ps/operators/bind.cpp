#include "ps/operators/bind.h"

#include <set>
#include <utility>

namespace veltrip {
namespace {

constexpr int kMaxDepth = 32;

// Arrays can hold themselves, or each other many times over. Few procedures hold more arrays
// than this, so only from here on is it worth remembering which have been bound.
constexpr int kArraysBeforeRemembering = 64;

class Binder {
 public:
  explicit Binder(PsiContext& ctx) : ctx_(ctx) {}

  void Bind(const PsObject& array, int depth) {
    const std::span<const PsObject> elements = array.AsArray();
    if (array.Access() != PsAccess::kUnlimited && !array.IsPacked()) return;
    if (depth > kMaxDepth || !IsFirstVisit(elements)) return;

    const PsObject writable = array.WithAccess(PsAccess::kUnlimited);
    for (int64_t i = 0; i < std::ssize(elements); ++i) {
      if (elements[i].IsArray()) Bind(elements[i], depth + 1);
      if (elements[i].IsProcedure()) Seal(writable, i);
      const PsObject* op = elements[i].IsName() ? OperatorOf(elements[i]) : nullptr;
      if (!op) continue;
      ctx_.vm.Put(writable, i, *op);
      if (i + 1 < std::ssize(elements)) FuseCharPathStroke(writable.GetInterval(i, 2));
    }
  }

 private:
  bool IsFirstVisit(std::span<const PsObject> elements) {
    if (array_count_ < kArraysBeforeRemembering) return ++array_count_ > 0;
    return visited_.emplace(elements.data(), elements.size()).second;
  }

  // An inner procedure is bound once: a later `bind`, when its names may have come to mean other
  // things, passes over it.
  void Seal(const PsObject& array, int64_t index) {
    const PsObject inner = array.At(index);
    if (inner.Access() != PsAccess::kUnlimited || (array.IsGlobal() && !inner.IsGlobal())) return;
    ctx_.vm.Put(array, index, inner.WithAccess(PsAccess::kReadOnly));
  }

  // The operator that an element is or names, or null.
  const PsObject* OperatorOf(const PsObject& element) {
    const bool is_name = element.IsName() && element.IsExecutable();
    const PsObject* value = is_name ? ctx_.dicts.Load(element.AsName()) : &element;
    return value && value->IsOperator() ? value : nullptr;
  }

  // Text that is only to be stroked can go to the device as text.
  void FuseCharPathStroke(const PsObject& pair) {
    if (pair.At(0).AsOperator().name != "charpath") return;
    const PsObject* next = OperatorOf(pair.At(1));
    if (!next || next->AsOperator().name != "stroke") return;
    ctx_.vm.Put(pair, 0, ctx_.exec.FindOp("charpathstroke"));
    ctx_.vm.Put(pair, 1, ctx_.exec.FindOp("noop"));
  }

  PsiContext& ctx_;
  int array_count_ = 0;
  std::set<std::pair<const PsObject*, size_t>> visited_;
};

}  // namespace

void PSI_Bind(PsiContext& ctx, const PsObject& procedure) { Binder(ctx).Bind(procedure, 0); }

}  // namespace veltrip
