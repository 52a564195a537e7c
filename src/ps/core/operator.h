// Native operators. A family is a constexpr table, listed once in ps/system_dict.cpp.
// A handler reads its operands in place, and pops them only when nothing more can fail:
//
//   void SetLineWidth(PsiContext& ctx) {
//     const float width = ctx.operands[0].AsNumber();
//     ...
//     ctx.operands.Pop();
//   }
//   constexpr PsOperator kOperators[] = {{"setlinewidth", SetLineWidth}, ...};
//   PsOperatorTable OPSTATE_Operators() { return kOperators; }
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ps/core/object.h"

namespace veltrip {

class PsiContext;

using PsOpProc = void (*)(PsiContext&);

// The commonest operators, which the executive runs in place, without calling their handlers,
// when their operands are of the usual kinds. Their results are the handlers' to the bit: both
// compute them with ps/core/arithmetic.h. On any other operands the handler is called, and raises
// the error or deals with the rarer kind.
enum class PsInlineOp : uint8_t {
  kNone,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kEq,
  kNe,
  kGt,
  kGe,
  kLt,
  kLe,
  kAnd,
  kOr,
  kXor,
  kPop,
  kDup,
  kExch,
  kIndex,
  kIf,
  kIfElse,
  kDef,
};

struct PsOperator {
  std::string_view name;
  PsOpProc proc = nullptr;  // null only in a PsProcedureOperator
  PsInlineOp inline_op = PsInlineOp::kNone;
};

struct PsProcedureOperator : PsOperator {
  PsObject body;
};

using PsOperatorTable = std::span<const PsOperator>;

// What a continuation is to a program that names it: raises unregistered.
[[noreturn]] void PS_RefuseContinuation(PsiContext& ctx);

// Resumes an operator that runs procedures, such as a loop, without holding the native stack.
// See Exec::PushFrame. List `op` in the family's table.
struct PsContinuation {
  enum class Kind : uint8_t {
    kLoop,     // `exit` ends it
    kEndless,  // a kLoop whose resume only pushes its one entry, a procedure, again: `loop`
    kStopped,  // `stop` ends it, and `exit` may not leave it
    kPlain,    // both pass over it
  };

  constexpr PsContinuation(std::string_view name, PsOpProc resume_proc, uint8_t entries,
                           Kind frame_kind = Kind::kLoop, PsOpProc error_proc = nullptr)
      : op{name, PS_RefuseContinuation},
        resume(resume_proc),
        frame_size(entries),
        kind(frame_kind),
        on_error(error_proc) {}

  PsOperator op;
  PsOpProc resume;
  uint8_t frame_size;  // entries beneath it on the execution stack that hold its state
  Kind kind;
  PsOpProc on_error;  // if not null, called before the handler of an error that will unwind it
};

}  // namespace veltrip
