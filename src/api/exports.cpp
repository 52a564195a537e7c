// The functions of veltrip/veltrip.h. They check the host's pointers and let no error out.
#include <utility>

#include "api/raster_writers.h"
#include "api/rip_document.h"
#include "api/rip_scanner.h"
#include "api/rip_target.h"
#include "platform/file.h"
#include "runtime/text.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"
#include "veltrip/veltrip.h"

using namespace veltrip;

namespace {

// US Letter in points, 8.5 by 11 inches at 72 to the inch. VeltRIP_GetPageBBox falls back on it
// for a page whose box is not known.
constexpr GxRect kLetterPage = {0, 0, 612, 792};

// The result code that `work` answers, or that of the error which ends it.
int32_t ResultOf(FunctionRef<int()> work) {
  int result = VELTRIP_FAILED;
  const auto error = rt_seh_filter([&] { result = work(); });
  return error ? PSI_ErrorToResult(error->code) : result;
}

// What `make` answers, for the host to own; null after an error.
template <typename Make>
auto* Created(Make make) {
  // Declared outside the guarded lambda, so that an error inside `make` leaves it empty and
  // release() hands back null. A document, target or scanner that the host gets this way goes back
  // through its Close function, which ends in Destroy.
  decltype(make()) made;
  WarnOnError([&] { made = make(); });
  return made.release();
}

// Null is accepted, since deleting it does nothing, so the Close functions need no check of their
// own.
template <typename T>
void Destroy(T* object) {
  WarnOnError([&] { delete object; });
}

// `move` places the page for the band that is to be drawn.
int32_t DrawBand(RipDocument* document, RipTarget* target,
                 FunctionRef<BandStep(TargetSpec&)> move) {
  if (!document || !target || target->Document() != document) return VELTRIP_FAILED;
  TargetSpec& spec = target->Spec();
  // The host can change the spec through VeltRIP_GetTargetSpec, so the size is taken from the
  // buffer again before `move` reckons with it.
  spec.Info.Width = target->Buffer().Width();
  spec.Info.Height = target->Buffer().Height();
  const BandStep step = move(spec);
  // A drawn band leaves the page current, so that further bands show the same page. Only a step
  // past its bottom moves on to the next page. The answer is then VELTRIP_NOTHING_TO_DRAW, as it
  // is for a rectangle beside the page, which leaves the page current.
  if (step == BandStep::kOnPage) return ResultOf([&] { return document->DrawPage(*target); });
  if (step == BandStep::kBelowPage) document->AdvancePage();
  return step == BandStep::kImpossible ? VELTRIP_FAILED : VELTRIP_NOTHING_TO_DRAW;
}

// Takes over the reference to `stream`, and closes it unless the host has another.
int32_t Write(RipTarget* target, FFsObject* stream, FunctionRef<int(ImageBuffer&, FFs&)> writer) {
  // Adopted before the checks, so that the host's reference is given up on the early returns too.
  const Ref<FFs> file = Ref<FFs>::Adopt(FromHost(stream));
  if (!target) return VELTRIP_FAILED;
  if (!file) return VELTRIP_NO_STREAM;
  int result = VELTRIP_FAILED;
  const auto error = rt_seh_filter([&] {
    result = writer(target->Buffer(), *file);
    // A count of 1 means that only `file` holds the stream, so nobody could close it later. With
    // another holder it is flushed and stays open. Both calls sit inside the guard, so an error in
    // either turns a good result into VELTRIP_FAILED.
    if (file->RefCount() == 1) {
      file->Close();
    } else {
      file->Flush();
    }
  });
  return error ? VELTRIP_FAILED : result;
}

// Runs a writer of streams on a file that it creates at `path`. The file goes again when the writer
// fails, so that no half-written picture stays behind; a device or a pipe stays.
int32_t WriteFile(const RipTarget* target, const char* path,
                  FunctionRef<int32_t(FFsObject*)> writer) {
  // Without a target or a path nothing is created, so a file already at `path` is not touched.
  // `writer` still runs, with null, and Write picks the code: VELTRIP_FAILED for no target,
  // VELTRIP_NO_STREAM for no path.
  FFsObject* file = target && path ? FFS_Create(path) : nullptr;
  const int32_t result = writer(file);
  // Write has given up its reference by now, so `file` may only be compared with null here.
  if (file && result != VELTRIP_OK && platform::IsRegularFile(path)) platform::RemoveFile(path);
  return result;
}

// One component is alpha, so a raster of 4 components has kind 3. A null target gives -1, which
// goes unused because Write turns the target away first.
int32_t KindOf(RipTarget* target) { return VeltRIP_GetTargetNComponents(target) - 1; }

}  // namespace

// Documents.

RipDocument* VeltRIP_OpenFile(const char* path, const char* extra_source, const char* search_path) {
  if (!path) return nullptr;
  return Created([&] { return RipDocument::OpenFile(path, extra_source, search_path); });
}

RipDocument* VeltRIP_OpenBuffer(const void* data, int32_t length, const char* search_path) {
  if (!data || length <= 0) return nullptr;
  const ByteView bytes(static_cast<const uint8_t*>(data), length);
  return Created([&] {
    // Spans both calls: the buffer is made before OpenStream is entered, and so before there is a
    // document.
    const RuntimeUse runtime;
    return RipDocument::OpenStream(FFsBuf::New(bytes), search_path);
  });
}

RipDocument* VeltRIP_OpenFFs(FFsObject* stream, const char* search_path) {
  if (!stream) return nullptr;
  return Created([&] { return RipDocument::OpenStream(FromHost(stream), search_path); });
}

void VeltRIP_CloseFile(RipDocument* document) { Destroy(document); }

int32_t VeltRIP_IsPDF(RipDocument* document) { return document && document->IsPdf(); }

int32_t VeltRIP_GetNPages(RipDocument* document) { return document ? document->PageCount() : 0; }

int32_t VeltRIP_GetPageBBox(RipDocument* document, int32_t page, double box[4]) {
  if (!document || !box) return 0;
  std::optional<GxRect> found;
  WarnOnError([&] { found = document->PageBox(page); });
  // `box` is filled even when the answer is 0 for an unknown page; only a null argument leaves it
  // untouched.
  const GxRect rect = found.value_or(kLetterPage);
  std::ranges::copy(std::array{rect.x0, rect.y0, rect.x1, rect.y1}, box);
  return found.has_value();
}

void VeltRIP_SelectLayer(RipDocument* document, const char* name) {
  if (!document) return;
  LayerSelection& layers = document->Layers();
  // Null and the empty name differ: null drops the selection, while "" selects the content outside
  // any layer.
  WarnOnError([&] { name ? layers.Select(NarrowPath(name)) : layers.Clear(); });
}

void VeltRIP_SelectAllLayers(RipDocument* document) {
  if (document) WarnOnError([&] { document->Layers().SelectAll(); });
}

// Targets.

RipTarget* VeltRIP_CreateTarget(RipDocument* document, const char* file_name,
                                const TargetSpec* spec) {
  if (!document || !spec) return nullptr;
  return Created([&] { return RipTarget::Create(*document, file_name, *spec); });
}

// The host must go on with the returned pointer only. When the new spec is null, cannot be used or
// raises an error, the old target is destroyed and the answer is null.
RipTarget* VeltRIP_ReSpecTarget(RipTarget* target, const char* file_name, const TargetSpec* spec) {
  bool usable = false;
  if (target && spec) WarnOnError([&] { usable = target->Respecify(file_name, *spec); });
  if (usable) return target;
  Destroy(target);
  return nullptr;
}

RipTarget* VeltRIP_ReTarget(RipTarget* target, const char* file_name) {
  // The target's own spec is passed back to it, so inside Respecify the argument and the target's
  // spec are the same object.
  return VeltRIP_ReSpecTarget(target, file_name, VeltRIP_GetTargetSpec(target));
}

void VeltRIP_CloseTarget(RipTarget* target) { Destroy(target); }

TargetSpec* VeltRIP_GetTargetSpec(RipTarget* target) { return target ? &target->Spec() : nullptr; }

ObjectHeader* VeltRIP_GetTargetBuf(RipTarget* target) {
  return target ? ToHeader(&target->Buffer()) : nullptr;
}

int32_t VeltRIP_GetTargetNComponents(RipTarget* target) {
  return target ? target->Buffer().NComponents() : 0;
}

int32_t VeltRIP_EraseTarget(RipTarget* target) {
  if (!target) return VELTRIP_FAILED;
  return ResultOf([&] {
    target->Erase();
    return VELTRIP_OK;
  });
}

// Drawing.

int32_t VeltRIP_SetNextPage(RipDocument* document, RipTarget* /*unused*/, int32_t page) {
  if (!document) return VELTRIP_FAILED;
  // Pages count from 0. The number is not checked here; a page that the document is known to lack
  // answers VELTRIP_NO_MORE_PAGES once it is to be drawn.
  document->SetNextPage(page);
  return VELTRIP_OK;
}

int32_t VeltRIP_SkipNextPage(RipDocument* document, RipTarget* target) {
  if (!document || !target) return VELTRIP_FAILED;
  // Advances first, so the result speaks of the page after the skipped one. A PostScript job still
  // has to run the skipped page, which PreparePage does with a null driver.
  document->AdvancePage();
  return ResultOf([&] { return document->PreparePage(*target); });
}

int32_t VeltRIP_DrawNextPage(RipDocument* document, RipTarget* target) {
  if (!document || !target) return VELTRIP_FAILED;
  const int32_t result = ResultOf([&] { return document->DrawPage(*target); });
  // Also after a failure, so that a host which loops over the pages does not meet the same bad
  // page again.
  document->AdvancePage();
  return result;
}

int32_t VeltRIP_GetNBands(RipDocument* /*document*/, RipTarget* target) {
  return target ? CountBands(target->TrueSpec()) : 0;
}

int32_t VeltRIP_DrawFirstBand(RipDocument* document, RipTarget* target) {
  return DrawBand(document, target, [](TargetSpec& spec) { return MoveToFirstBand(spec); });
}

int32_t VeltRIP_DrawNextBand(RipDocument* document, RipTarget* target) {
  // Goes on from the Band that the call before left in the spec, so a page starts with
  // VeltRIP_DrawFirstBand. Calling this again after VELTRIP_NOTHING_TO_DRAW at the page's end
  // would skip another page.
  return DrawBand(document, target, [](TargetSpec& spec) { return MoveToNextBand(spec); });
}

int32_t VeltRIP_DrawRect(RipDocument* document, RipTarget* target, const BandRect* rect) {
  if (!rect) return VELTRIP_FAILED;
  // A rectangle that starts at or below the page's bottom edge ends the page, so the others of
  // that page have to be drawn before it.
  return DrawBand(document, target, [&](TargetSpec& spec) { return MoveToRect(spec, *rect); });
}

// Files.

int32_t VeltRIP_FFsWriteDIB(RipTarget* target, FFsObject* stream, int32_t kind) {
  return Write(target, stream,
               [&](ImageBuffer& raster, FFs& file) { return WriteDib(raster, file, kind); });
}

int32_t VeltRIP_FFsWriteJPG(RipTarget* target, FFsObject* stream) {
  return VeltRIP_FFsWriteJPGas(target, stream, KindOf(target));
}

int32_t VeltRIP_FFsWriteJPGas(RipTarget* target, FFsObject* stream, int32_t kind) {
  return Write(target, stream,
               [&](ImageBuffer& raster, FFs& file) { return WriteJpeg(raster, file, kind); });
}

int32_t VeltRIP_FFsWritePPM(RipTarget* target, FFsObject* stream) {
  return Write(target, stream,
               [](ImageBuffer& raster, FFs& file) { return WritePpm(raster, file); });
}

int32_t VeltRIP_FFsWriteTIFF(RipTarget* target, int32_t alpha, FFsObject* stream) {
  return VeltRIP_FFsWriteTIFFas(target, alpha, stream, KindOf(target));
}

int32_t VeltRIP_FFsWriteTIFFas(RipTarget* target, int32_t alpha, FFsObject* stream, int32_t kind) {
  return Write(target, stream, [&](ImageBuffer& raster, FFs& file) {
    return WriteTiff(raster, file, kind, alpha != 0);
  });
}

int32_t VeltRIP_WriteDIB(RipTarget* target, const char* path, int32_t kind) {
  return WriteFile(target, path,
                   [&](FFsObject* file) { return VeltRIP_FFsWriteDIB(target, file, kind); });
}

int32_t VeltRIP_WriteJPG(RipTarget* target, const char* path) {
  return WriteFile(target, path,
                   [&](FFsObject* file) { return VeltRIP_FFsWriteJPG(target, file); });
}

int32_t VeltRIP_WriteJPGas(RipTarget* target, const char* path, int32_t kind) {
  return WriteFile(target, path,
                   [&](FFsObject* file) { return VeltRIP_FFsWriteJPGas(target, file, kind); });
}

int32_t VeltRIP_WritePPM(RipTarget* target, const char* path) {
  return WriteFile(target, path,
                   [&](FFsObject* file) { return VeltRIP_FFsWritePPM(target, file); });
}

int32_t VeltRIP_WriteTIFF(RipTarget* target, int32_t alpha, const char* path) {
  return WriteFile(target, path,
                   [&](FFsObject* file) { return VeltRIP_FFsWriteTIFF(target, alpha, file); });
}

int32_t VeltRIP_WriteTIFFas(RipTarget* target, int32_t alpha, const char* path, int32_t kind) {
  return WriteFile(target, path, [&](FFsObject* file) {
    return VeltRIP_FFsWriteTIFFas(target, alpha, file, kind);
  });
}

// Colorants.

RipScanner* VeltRIP_CreateScanner(RipDocument* document) {
  if (!document) return nullptr;
  return Created([&] { return RipScanner::Create(*document); });
}

int32_t VeltRIP_ResetScanner(RipScanner* scanner) {
  if (!scanner) return VELTRIP_FAILED;
  return ResultOf([&] {
    scanner->Reset();
    return VELTRIP_OK;
  });
}

int32_t VeltRIP_ScanNextPage(RipDocument* document) {
  if (!document) return VELTRIP_FAILED;
  // Needs an attached scanner, else the answer is VELTRIP_FAILED. While one is attached, drawing
  // from this document fails in the same way.
  return ResultOf([&] { return document->ScanPage(); });
}

ObjectHeader* VeltRIP_GetScannerColorants(RipScanner* scanner) {
  // Adds a reference and leaves it to the host, which has to release it. The raster of
  // VeltRIP_GetTargetBuf, in contrast, is lent without one.
  return scanner ? ToHeader(Ref(scanner->Colorants()).Leak()) : nullptr;
}

void VeltRIP_CloseScanner(RipScanner* scanner) { Destroy(scanner); }
