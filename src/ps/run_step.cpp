// The run step: draws the next PDF page, or runs PostScript until it shows one.
#include <utility>

#include "driver/dv_psi.h"
#include "graphics/dv_clipper.h"
#include "pdf/object/pdf_errors.h"
#include "pdf/pdf.h"
#include "ps/interpreter.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// Moves `pages_run` to the page to draw; false when none is left.
bool ChoosePdfPage(PsiContext& ctx) {
  PsiDocument& document = ctx.document;
  const bool is_first_use = document.first_page == 0 && document.page_limit == 0;
  if (!ctx.options.choose_page) {
    if (is_first_use) document.page_limit = document.pdf_page_count;
    return document.pages_run < document.page_limit;
  }
  if (is_first_use) {
    document.page_cursor = -1;
    document.page_limit = 1;
  }
  document.pages_run = ctx.options.choose_page(document.page_cursor);
  return document.pages_run >= 0;
}

// Turns the page as it asks, with the lower-left corner of what shows at the origin.
GxMatrix PdfPageMatrix(const GxRect& box, int page_rotation) {
  switch (PSI_NormalizeAngle(-PSI_NormalizeAngle(page_rotation))) {
    case 90:
      return {0, 1, -1, 0, box.y1, -box.x0};
    case 180:
      return {-1, 0, 0, -1, box.x1, box.y1};
    case 270:
      return {0, -1, 1, 0, -box.y0, box.x1};
    default:
      return GxMatrix::Translation(-box.x0, -box.y0);
  }
}

// Sets the matrix for a page, and answers the rectangle that it covers.
GxRect PSI_PdfPageSetup(PsiContext& ctx, Pdf& pdf, int page) {
  const int rotation = PSI_NormalizeAngle(pdf.GetPageRotation(page));
  const GxRect box = pdf.GetUnrotatedPageBox(page, static_cast<PgExtType>(ctx.options.page_box));
  GxMatrix& ctm = ctx.device.state->ctm;
  ctm = PdfPageMatrix(box, rotation) * ctm;

  GxPoint size = {box.x1 - box.x0, box.y1 - box.y0};
  if (PSI_NormalizeAngle(ctx.page.rotation - rotation) % 180 == 90) std::swap(size.x, size.y);
  if (ctx.page.scale.x != 0) size.x *= ctx.page.scale.x;
  if (ctx.page.scale.y != 0) size.y *= ctx.page.scale.y;
  return {0, 0, size.x, size.y};
}

void DrawPdfPage(PsiContext& ctx, int page) {
  PsiDocument& document = ctx.document;
  if (!document.pdf_device) document.pdf_device = DvClipper::WrapIfNeeded(DvPsi::New(ctx.device));
  const ScopedValue matrix(ctx.device.state->ctm);
  const GxRect extent = PSI_PdfPageSetup(ctx, *document.pdf, page);
  document.pdf_device->BeginPage(&extent);
  document.pdf->DrawPage(page, *document.pdf_device);
}

void ShowAndErasePage(DvContext& device) {
  for (const bool show : {true, false}) {
    DvPageArgs args{.show = show, .copies = 1};
    device.Send(DvRequest::kPage, args);
  }
}

// A document that cannot be read, or not without a password, answers why for every page.
int RunPdfPage(PsiContext& ctx) {
  if (ctx.document.pdf_refusal) rt_RethrowException(*ctx.document.pdf_refusal);
  if (ctx.document.pdf->NeedsPassword()) {
    ERR_RaiseMsg(PDE::PasswordRequired, "the document is locked with a password");
  }
  if (!ChoosePdfPage(ctx)) return kPsiNoMorePages;
  DrawPdfPage(ctx, ctx.document.first_page + ctx.document.pages_run);
  ShowAndErasePage(ctx.device);
  ++ctx.document.pages_run;
  ++ctx.job.showpage_count;
  ctx.device.page_marks = 0;
  return kPsiPageDone;
}

// A page that fails does not affect the next.
int PdfStep(PsiContext& ctx) {
  PsiJob& job = ctx.job;
  job.failure_result = 0;
  job.aborted = false;
  int result = kPsiPageDone;
  const auto error = rt_seh_filter([&] { result = RunPdfPage(ctx); });
  if (!error) return result;

  ctx.document.pdf_device = nullptr;  // it may be in the middle of something
  job.failure_result = PSI_ErrorToResult(error->code);
  job.aborted = error->code == Error::Abort;
  if (!job.aborted) {
    PSI_WriteError(ctx, Format("PDF Error: %d / %s (%s)\nModule: %s\nLine: %d", job.failure_result,
                               error->code, error->message, error->file, error->line));
  }
  return job.failure_result;
}

void EndJob(PsiContext& ctx, const ErrorRecord& error) {
  PsiJob& job = ctx.job;
  job.aborted = error.code == PSE::interrupt || error.code == Error::Abort;
  if (error.code != PSE::interrupt) {  // which is how `quit` ends a job
    job.failure_result = PSI_ErrorToResult(error.code);
    rt_Log(ERR_LOG_GENERAL, "PostScript error: %s in %s @ %s # %d\n", error.code,
           ctx.exec.CommandText(), error.file, error.line);
  }
  for (const ErrorCode fatal : {PSE::VMerror, PSFE::errhndlr}) {
    if (error.code == fatal) PSI_ReportFatal(ctx, fatal);
  }
  ctx.exec.Unwind(0);
}

// Once an error has ended the job, every later step answers the same.
int PostScriptStep(PsiContext& ctx) {
  Exec::Outcome outcome = Exec::Outcome::kFinished;
  if (auto error = rt_seh_filter([&] { outcome = ctx.exec.Run(); })) EndJob(ctx, *error);
  if (outcome == Exec::Outcome::kSuspended) return kPsiPageDone;
  return ctx.job.failure_result != 0 ? ctx.job.failure_result : kPsiNoMorePages;
}

}  // namespace

int PSI_RunToNextPage(PsiContext& ctx) {
  int result = PSI_ErrorToResult(Error::Failure);
  WarnOnError([&] { result = ctx.document.IsPdf() ? PdfStep(ctx) : PostScriptStep(ctx); });
  return result;
}

}  // namespace veltrip
