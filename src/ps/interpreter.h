// What the library API drives: opening a document into a context, starting the interpreter,
// running it page by page, and shutting it down. The caller keeps the runtime initialised.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ps/core/context.h"

namespace veltrip {

// What a run step answers beside the positive result codes of PSI_ErrorToResult.
inline constexpr int kPsiPageDone = 0;
inline constexpr int kPsiNoMorePages = -1;

// Opens the device and readies the job. `arguments` after the first name the files to run; without
// any, the job is what PSI_DefineSource gives, or else standard input. With no argument at all,
// nothing is scheduled. Answers 0 or a result code, and never raises.
int PSI_Startup(PsiContext& ctx, std::span<const std::string> arguments);
// Closes the device and frees the interpreter, also after a failed start. The document stays,
// unless start-up opened it. Answers 0, or 1 when a step failed; never raises.
int PSI_Shutdown(PsiContext& ctx);

// Runs until a page has been shown (or the step limit is reached), the document ends or an error
// ends the job. Never raises.
int PSI_RunToNextPage(PsiContext& ctx);

// Sets the calling thread's file search path from the context's options.
void PSI_SetSearchPath(PsiContext& ctx);

// Each answers the page count, which may be 0 for a PDF document that needs a password. A file that
// begins as PDF but cannot be read keeps the reason in the document, and answers 0. PSI_OpenFile:
// 0 when the file cannot be opened or is empty, and 1 for PostScript without a page index. The
// other two: 0 for anything but PDF.
int PSI_OpenFile(PsiContext& ctx, std::string_view path);
int PSI_OpenPdfStream(PsiContext& ctx, Ref<FFs> stream);
// The bytes must stay valid. PostScript becomes the source of the started interpreter.
int PSI_OpenBuffer(PsiContext& ctx, std::span<const uint8_t> bytes);
// Whether a document can be run as PostScript at all, from the start of its program as the
// interpreter will read it; `whole` says whether that is all of it. A picture or a letter given as
// a document fails at the first name that it runs, or before. So a document that does not begin
// with "%!" must not be malformed before its first executable name, which the started
// interpreter must know.
bool PSI_IsProgram(PsiContext& ctx, std::span<const uint8_t> start, bool whole);
// Makes the stream the job of the started interpreter, which closes it at shutdown.
void PSI_DefineSource(PsiContext& ctx, Ref<FFs> stream);
void PSI_CloseDocument(PsiContext& ctx);

// Answers 0, -1 for a page that is not there, or 1 for a PDF document without pages.
int PSI_SelectPage(PsiContext& ctx, int page);
// `size` is the raster's in pixels. Answers the rotation brought into 0..359.
int PSI_SetPageTransform(PsiContext& ctx, GxPoint scale, int rotation, GxPoint size,
                         GxPoint resolution);
void PSI_TranslatePage(PsiContext& ctx, GxPoint distance);

}  // namespace veltrip
