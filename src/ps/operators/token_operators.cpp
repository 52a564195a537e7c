#include "ps/core/binary_sequence.h"
#include "ps/core/context.h"
#include "ps/core/token_reader.h"
#include "ps/io/ffs_eexec.h"
#include "ps/io/ffs_ps_string.h"
#include "ps/io/ps_file.h"
#include "ps/operators/operators.h"
#include "stream/services.h"

namespace veltrip {
namespace {

void Token(PsiContext& ctx) {
  const PsObject source = ctx.operands[0];
  std::optional<PsToken> token;
  std::span<const uint8_t> rest;
  if (source.IsString()) {
    rest = source.AsString();
    token = PSI_ReadToken(ctx, rest);
  } else {
    token = PSI_ReadToken(ctx, PSFILE_CheckRead(source.AsFile()));
  }

  ctx.operands.Pop();
  if (token && source.IsString()) {
    ctx.operands.Push(source.GetInterval(rest.data() - source.AsString().data(), std::ssize(rest)));
  }
  if (token) ctx.operands.Push(token->object);
  ctx.operands.PushBool(token.has_value());
}

void SetObjectFormat(PsiContext& ctx) {
  const int32_t format = ctx.operands[0].AsInt();
  if (format < 0 || format > kPsMaxObjectFormat) ERR_Raise(PSE::rangecheck);
  ctx.vm.modes.object_format = ctx.operands.PopInt();
}

void CurrentObjectFormat(PsiContext& ctx) { ctx.operands.PushInt(ctx.vm.modes.object_format); }

void WriteObject(PsiContext& ctx) {
  FFs* file = ctx.operands[2].AsFile();
  const int32_t tag = ctx.operands[0].AsInt();
  if (ctx.vm.modes.object_format == 0) ERR_Raise(PSE::undefined);
  if (!std::in_range<uint8_t>(tag)) ERR_Raise(PSE::rangecheck);
  const std::vector<uint8_t> bytes =
      PSI_EncodeBinObjSeq(ctx.operands[1], static_cast<uint8_t>(tag), ctx.vm.modes.object_format);
  if (PSFILE_CheckWrite(file).Write(bytes) != bytes.size()) ERR_Raise(PSE::ioerror);
  ctx.operands.Pop(3);
}

// The encrypted part of a font runs with systemdict on top, unless it has ended that itself.
void LeaveEexec(PsiContext& ctx) {
  if (&ctx.dicts.Current() == &ctx.dicts.SystemDict()) ctx.dicts.Truncate(ctx.dicts.Size() - 1);
}

void ResumeEexec(PsiContext& ctx) {
  ctx.exec.PopFrame();
  LeaveEexec(ctx);
}

constexpr PsContinuation kEexec("IN_eexec", ResumeEexec, 0, PsContinuation::Kind::kPlain,
                                LeaveEexec);

void Eexec(PsiContext& ctx) {
  const PsObject source = ctx.operands[0];
  const Ref<FFs> cipher =
      source.IsString() ? FFsPsString::NewOnce(source) : Ref<FFs>(source.AsFile());
  Ref<FFs> plain = cipher && cipher->IsRead() ? FFsEExec::Open(cipher) : nullptr;
  if (!plain) ERR_Raise(PSE::invalidaccess);

  const PsObject file = ctx.vm.NewFile(std::move(plain), VmSpace::kLocal);
  ctx.operands.Pop();
  ctx.dicts.Begin(ctx.dicts.Entries().front());
  ctx.exec.PushFrame(kEexec, {});
  ctx.exec.Push(file.Executable());
}

// A line of the printer job language among the PostScript is passed over.
void PjlLine(PsiContext& ctx) {
  if (ctx.exec.InsideProcedure()) return ctx.exec.Stop();
  std::string line;
  if (!ctx.job.word_ended_line)
    FFS_ReadLine(PSFILE_CheckRead(ctx.exec.CurrentFile().AsFile()), line);
}

constexpr PsOperator kOperators[] = {
    {"token", Token},
    {"setobjectformat", SetObjectFormat},
    {"currentobjectformat", CurrentObjectFormat},
    {"writeobject", WriteObject},
    {"eexec", Eexec},
    {"@PJL", PjlLine},
    kEexec.op,
};

}  // namespace

PsOperatorTable OPTOKEN_Operators() { return kOperators; }

}  // namespace veltrip
