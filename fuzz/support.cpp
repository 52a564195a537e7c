/*
 * Gives the fuzz targets a quiet runtime, a way to go on after raised errors, and bounded reading
 * and drawing. DrawPages opens the bytes through the C interface, lets their length choose a
 * target, and draws into it until the page limit or the end of the document. The progress callback
 * of that target counts in a local variable of DrawPages, which must therefore outlive the target.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"
#include "veltrip/veltrip.h"

namespace veltrip::fuzz {
namespace {

constexpr size_t kMaxDrainedBytes = 4 << 20;
constexpr int kPagesDrawn = 2;
constexpr int kTargetSize = 128;
constexpr int kResolution = 12;
constexpr int kMaxSteps = 20000;

// A long page, or a job that loops, shows nothing that its beginning does not. The first call
// comes with the first step; calls with other values tell how much has been read.
int32_t AbortLongDrawing(int32_t interval, void* intervals_begun, RipDocument* /*document*/) {
  // The first matching call makes the count 1 and answers 0; the second makes it 2 and answers 1,
  // which stops the drawing.
  return interval == kMaxSteps && ++*static_cast<int*>(intervals_begun) > 1;
}

TargetSpec ChooseTarget(size_t choice, int& intervals_begun) {
  constexpr int kComponents[] = {4, 5, 2};
  TargetSpec spec = {};
  spec.Info.Width = spec.Info.Height = kTargetSize;
  // The divisors 3, 7 and 5 share no factor, so every mix of these settings occurs within 105
  // successive lengths. Length 21 gives 4 components, 16 bits and no overprint.
  spec.Info.NComponents = kComponents[choice % std::size(kComponents)];
  spec.Info.BitsPerComponent = choice % 7 == 0 ? 16 : 8;
  spec.XResolution = spec.YResolution = kResolution;
  spec.SimulateOverprint = choice % 5 == 0;
  spec.ProgressInterval = kMaxSteps;
  spec.ProgressCallback = AbortLongDrawing;
  spec.ProgressData = &intervals_begun;
  return spec;
}

}  // namespace

void StartOnce() {
  static bool started = false;
  if (std::exchange(started, true)) return;
  GCO_Init();
  ERR_SetWarningHandler([](const char*, const char*, int32_t) {});
  ERR_SetFailureHandler([](const char* message, const char* file, int32_t line) {
    std::fprintf(stderr, "%s at %s:%d\n", message, file, line);
    std::abort();
  });
}

void Attempt(FunctionRef<void()> step) { RaisedBy(step); }

void Drain(const Ref<FFs>& stream) {
  if (stream) stream->Skip(kMaxDrainedBytes);
}

Ref<PdfDoc> OpenDocument(std::string_view file) { return PdfDoc::Open(StreamOf(file)); }

void DrawPages(std::string_view document) {
  RipDocument* handle =
      VeltRIP_OpenBuffer(document.data(), static_cast<int32_t>(document.size()), nullptr);
  int intervals_begun = 0;
  const TargetSpec spec = ChooseTarget(document.size(), intervals_begun);
  RipTarget* target = VeltRIP_CreateTarget(handle, nullptr, &spec);
  for (int page = 0; target && page < kPagesDrawn; ++page) {
    // Each page starts a new count; otherwise the second page would be stopped at its first
    // matching call.
    intervals_begun = 0;
    double box[4];
    VeltRIP_GetPageBBox(handle, page, box);
    if (VeltRIP_DrawNextPage(handle, target) == VELTRIP_NO_MORE_PAGES) break;
  }
  VeltRIP_CloseTarget(target);
  VeltRIP_CloseFile(handle);
}

}  // namespace veltrip::fuzz
