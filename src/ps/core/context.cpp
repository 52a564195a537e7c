/*
 * Turns errors into the host's numeric result codes and writes messages to the job's error stream.
 * Both lookups go by the error's name, so a code and its bare name give the same result.
 */
#include "ps/core/context.h"

#include <algorithm>

namespace veltrip {
namespace {

struct ResultOfError {
  ErrorCode code;
  int result;
};

// Given for every name without a row in the table below.
constexpr int kDataErrorResult = 11;

// Searched from the top, so the first row with a matching name decides. Several errors may share a
// result, as the start-up errors share 12.
constexpr ResultOfError kResults[] = {
    {Error::Unknown, 1},
    {Error::Failure, 1},
    {Error::AbstractMethod, 1},
    {PSE::unregistered, 1},
    {PSFE::errhndlr, 1},
    {Error::UndefinedResult, 2},
    {PSE::undefinedresult, 2},
    {Error::OutOfMemory, 3},
    {PSE::VMerror, 3},
    {Error::DiskFull, 4},
    {Error::Abort, 5},
    {PSE::interrupt, 5},
    {Error::FileNotFound, 6},
    {PSE::undefinedfilename, 6},
    {Error::FileExists, 7},
    {Error::AccessDenied, 8},
    {Error::PasswordRequired, 9},
    {Error::IOError, 10},
    {PSE::ioerror, 10},
    {PSFE::inimem, 12},
    {PSFE::ininam, 12},
    {PSFE::inifil, 12},
    {PSFE::sysdic, 12},
    {PSFE::sysarg, 12},
    {PSFE::startup, 12},
    {PSFE::inigfx, 12},
    {PSFE::Exec, 12},
    {Error::VersionError, 13},
    {Error::Unimplemented, 14},
};

}  // namespace

int PSI_ErrorToResult(std::string_view name) {
  const auto* row = std::ranges::find(kResults, name, [](const auto& r) { return r.code.name(); });
  return row != std::end(kResults) ? row->result : kDataErrorResult;
}

int PSI_ErrorToResult(ErrorCode code) { return PSI_ErrorToResult(code.name()); }

void PSI_WriteError(PsiContext& ctx, std::string_view text) {
  // Without an error stream the text is dropped.
  if (!ctx.standard_error) return;
  (void)rt_seh_filter([&] {  // there is nowhere else to report to
    ctx.standard_error->PutString(text);
    ctx.standard_error->PutString("\n");
    // Flushed at once, so that the line does not wait in the stream's buffer.
    ctx.standard_error->Flush();
  });
}

void PSI_ReportFatal(PsiContext& ctx, ErrorCode code) { PSI_WriteError(ctx, code.definition()); }

}  // namespace veltrip
