// Attaching a document to a context, and choosing which page runs and where it lies.
#include <utility>

#include "pdf/pdf.h"
#include "ps/core/token_reader.h"
#include "ps/interpreter.h"
#include "ps/io/ps_input.h"
#include "ps/io/ps_pag.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr double kPointsPerInch = 72;
// Tokens of data that may come before a document's first executable name.
constexpr int kMaxLeadingTokens = 1000;

// White space, and what the scanner skips like it: control-D and escape.
bool IsSkipped(uint8_t byte) {
  // The length is given because the set begins with a NUL, where a string_view made from the bare
  // literal would end and match nothing.
  constexpr std::string_view kSkipped("\0\t\n\f\r\x1a \x04\x1b", 9);
  return kSkipped.find(static_cast<char>(byte)) != std::string_view::npos;
}

std::span<const uint8_t> SkipBetweenTokens(std::span<const uint8_t> text) {
  while (!text.empty() && (IsSkipped(text.front()) || text.front() == '%')) {
    if (text.front() != '%') {
      text = text.subspan(1);
      continue;
    }
    const auto line_end =
        std::ranges::find_if(text, [](uint8_t c) { return c == '\n' || c == '\r'; });
    // The line ending stays for the next pass, which skips it as white space. A comment with no
    // line ending leaves text empty.
    text = text.subspan(line_end - text.begin());
  }
  return text;
}

int AdoptPdf(PsiDocument& document, Ref<Pdf> pdf, std::string_view name) {
  if (!pdf) return 0;
  // Read before the move below empties pdf.
  document.pdf_page_count = pdf->GetPageCount();
  document.pdf = std::move(pdf);
  document.pdf_held_by_api = true;
  document.selected_page = 0;
  document.name = name;
  return document.pdf_page_count;
}

}  // namespace

int PSI_OpenFile(PsiContext& ctx, std::string_view path) {
  PSI_SetSearchPath(ctx);
  PsiDocument& document = ctx.document;
  const std::string name(path);
  if (Ref<Pdf> pdf =
          ctx.options.pdf_enabled ? Pdf::OpenFile(name, &document.pdf_refusal) : nullptr) {
    return AdoptPdf(document, std::move(pdf), name);
  }
  // A refused PDF ends here and is not tried as PostScript.
  if (document.pdf_refusal) return 0;

  const Ref<FFs> file = FFS_Open(name);
  if (!file || file->Length() == 0) return 0;
  document.name = name;
  document.selected_page = 0;
  document.page_index = PsPag::New(*file);
  // Without a page index the file counts as one page.
  return document.page_index ? document.page_index->PageCount() : 1;
}

int PSI_OpenPdfStream(PsiContext& ctx, Ref<FFs> stream) {
  if (!stream || !ctx.options.pdf_enabled) return 0;
  PsiDocument& document = ctx.document;
  return AdoptPdf(document, Pdf::Open(std::move(stream), &document.pdf_refusal), "pdf-ffs-source");
}

int PSI_OpenBuffer(PsiContext& ctx, std::span<const uint8_t> bytes) {
  const int page_count = PSI_OpenPdfStream(ctx, FFsBuf::New(bytes));
  if (ctx.document.IsPdf()) {
    ctx.document.name = "pdf-buffer";
  } else {
    // The first stream was moved into the PDF attempt, so PostScript gets a new one. The count
    // returned is then 0, which does not mean failure here.
    PSI_DefineSource(ctx, PSIO_OpenInput(FFsBuf::New(bytes)));
  }
  return page_count;
}

bool PSI_IsProgram(PsiContext& ctx, std::span<const uint8_t> start, bool whole) {
  std::span<const uint8_t> text = start;
  while (!text.empty() && IsSkipped(text.front())) text = text.subspan(1);
  if (AsText(text).starts_with("%!")) return true;
  // The first executable name decides. In `12 (abc) foo` the number and the string are passed
  // over, and the answer is whether foo is defined on the dictionary stack.
  for (int i = 0; i < kMaxLeadingTokens; ++i) {
    text = SkipBetweenTokens(text);
    std::optional<PsToken> token;
    // An unreadable token is forgiven only when the input is just the front of the data and has
    // run out, since the token may merely be cut off there.
    if (rt_seh_filter([&] { token = PSI_ReadToken(ctx, text); })) return !whole && text.empty();
    if (!token || token->kind == PsToken::Kind::kSequence) return true;
    const PsObject& object = token->object;
    if (object.IsName() && object.IsExecutable()) return ctx.dicts.Load(object) != nullptr;
  }
  return true;
}

void PSI_DefineSource(PsiContext& ctx, Ref<FFs> stream) {
  if (ctx.document.IsPdf()) return;  // no PostScript will run
  // Global VM keeps the file out of reach of `restore`, and lets it be stored in a local or a
  // global dictionary.
  ctx.dicts.Current().Put("@source", ctx.vm.NewFile(std::move(stream), VmSpace::kGlobal));
}

void PSI_CloseDocument(PsiContext& ctx) {
  ctx.document.page_index = nullptr;
  ctx.document.pdf_device = nullptr;
  ctx.document.pdf = nullptr;
  ctx.document.pdf_refusal.reset();
}

// Returns 0 when the page is chosen, -1 when it is out of range or there is no page index, and 1
// for a PDF without pages. For a PDF it also limits the run to that one page.
int PSI_SelectPage(PsiContext& ctx, int page) {
  PsiDocument& document = ctx.document;
  if (!document.pdf) {
    if (!document.page_index || page < 0 || page >= document.page_index->PageCount()) return -1;
    document.selected_page = page;
    return 0;
  }
  if (document.pdf_page_count == 0) return 1;
  if (page < 0 || page >= document.pdf_page_count) return -1;
  document.first_page = page;
  document.page_limit = 1;
  document.pages_run = 0;
  return 0;
}

int PSI_SetPageTransform(PsiContext& ctx, GxPoint scale, int rotation, GxPoint size,
                         GxPoint resolution) {
  PsiPageTransform& page = ctx.page;
  page.scale = scale;
  page.rotation = PSI_NormalizeAngle(rotation);
  // Turning about the origin takes the page off the raster; the offset brings it back.
  page.offset = {size.x * kPointsPerInch / resolution.x, size.y * kPointsPerInch / resolution.y};
  // Derived before the offset loses a coordinate below. With size 1700 by 2200, resolution 200,
  // scale 2 and rotation 90, the offset is {612, 792} and the sheet {306, 396}, swapped to {396,
  // 306}; the offset then ends as {612, 0}. A zero scale leaves the size undivided.
  page.sheet = {scale.x != 0 ? page.offset.x / scale.x : page.offset.x,
                scale.y != 0 ? page.offset.y / scale.y : page.offset.y};
  if (page.rotation % 180 == 90) std::swap(page.sheet.x, page.sheet.y);
  if (page.rotation == 0 || page.rotation == 270) page.offset.x = 0;
  if (page.rotation == 0 || page.rotation == 90) page.offset.y = 0;
  return page.rotation;
}

// Adds to the offset that PSI_SetPageTransform sets afresh, so it has to come after that call.
void PSI_TranslatePage(PsiContext& ctx, GxPoint distance) {
  ctx.page.offset = ctx.page.offset + distance;
}

}  // namespace veltrip
