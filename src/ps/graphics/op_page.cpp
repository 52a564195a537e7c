// The operators that set up the page device, and that end or erase a page.
#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"
#include "runtime/numeric.h"

namespace veltrip {
namespace {

// Ends, erases and sets up pages by sending requests to the device and running the job's own
// procedures around them. CopyPage and ErasePage each fill a DvPageArgs for SendPage, which sends
// nothing under a null device or within image data, and raises unregistered unless the device
// answers kDone. ShowPage and SetPageDevice join these steps to the end-page, initgraphics and
// begin-page procedures in a fixed order. Both hold a Ref to the page device they began with, so
// it outlives whatever those procedures do.
void SendPage(PsiContext& ctx, DvPageArgs& page) {
  if (PSGX_Block(ctx).null_device || PSGX(ctx).InImageData()) return;
  if (ctx.device.Send(DvRequest::kPage, page) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

// The first usable source wins: a nonzero count from the job, then NumCopies, then #copies, then
// 1. A NumCopies that is null or negative falls through to #copies.
int CopyCount(PsiContext& ctx) {
  if (ctx.job.copies != 0) return ctx.job.copies;
  const PsObject* copies = PSGX(ctx).PageDevice()->Get("NumCopies");
  if (copies && copies->IsInteger() && copies->AsInt() >= 0) return copies->AsInt();
  copies = ctx.dicts.Load("#copies");
  return copies && copies->IsInteger() ? copies->AsInt() : 1;
}

void CopyPage(PsiContext& ctx) {
  DvPageArgs page;
  page.show = true;
  page.copies = CopyCount(ctx);
  SendPage(ctx, page);
}

void ErasePage(PsiContext& ctx) {
  DvPageArgs page;
  if (const PsObject* size = PSGX(ctx).PageDevice()->Get("PageSize")) {
    page.width = SaturateCast<int>(size->At(0).AsNumber());
    page.height = SaturateCast<int>(size->At(1).AsNumber());
  }
  SendPage(ctx, page);
}

// A job may have replaced the operator in systemdict.
void RunInitGraphics(PsiContext& ctx) {
  const PsObject* procedure = ctx.dicts.SystemDict().Find("initgraphics");
  // Runs a copy of the object, since the procedure may itself change the dictionary that the
  // pointer leads into.
  if (procedure) ctx.exec.Execute(PsObject(*procedure));
}

void ShowPage(PsiContext& ctx) {
  PsGraphics& graphics = PSGX(ctx);
  const Ref<PageDev> device = graphics.PageDevice();
  // The answer decides only whether the page is sent and erased. The reset of the graphics state
  // and the start of the next page happen either way.
  if (PSUTIL_RunEndPage(ctx, *device, EndPageReason::kShowPage)) {
    CopyPage(ctx);
    ErasePage(ctx);
  }
  graphics.comment_origin.reset();
  RunInitGraphics(ctx);
  ++ctx.job.showpage_count;
  // Cleared before the begin-page procedure runs, so that marks it makes count towards the new
  // page.
  ctx.device.page_marks = 0;
  PSUTIL_RunBeginPage(ctx, *device);
}

void SetPageDevice(PsiContext& ctx) {
  PsGraphics& graphics = PSGX(ctx);
  const Ref<PageDev> old_device = graphics.PageDevice();
  const Ref<PageDev> device = old_device->With(ctx.operands[0].AsDict());
  const bool changed = !device->Equals(*old_device);
  if (changed) graphics.SetPageDevice(device);
  // Popped before Install runs, so that the procedure doesn't find the dictionary on the stack.
  ctx.operands.Pop();

  if (const PsObject* install = device->Get("Install")) ctx.exec.Execute(*install);
  ErasePage(ctx);
  RunInitGraphics(ctx);
  // A request that changes nothing has still run Install, erased the page and reset the graphics.
  // It skips only the device switch and the two page procedures.
  if (!changed) return;
  PSUTIL_RunEndPage(ctx, *old_device, EndPageReason::kDeviceChange);
  PSUTIL_RunBeginPage(ctx, *device);
}

void CurrentPageDevice(PsiContext& ctx) {
  ctx.operands.Push(PSGX(ctx).PageDevice()->ToDict(ctx.vm));
}

void NullDevice(PsiContext& ctx) {
  PsGraphics& graphics = PSGX(ctx);
  if (!graphics.PageDevice()->IsLocked()) graphics.SetPageDevice(PageDev::NewLocked());
  // From here on SendPage drops the page requests made in this graphics state.
  graphics.Block().null_device = true;
  graphics.Block().ctm = GxMatrix::Identity();
}

constexpr PsOperator kOperators[] = {
    {"copypage", CopyPage},     {"currentpagedevice", CurrentPageDevice}, {"erasepage", ErasePage},
    {"nulldevice", NullDevice}, {"setpagedevice", SetPageDevice},         {"showpage", ShowPage},
};

}  // namespace

PsOperatorTable OPPAGE_Operators() { return kOperators; }

}  // namespace veltrip
