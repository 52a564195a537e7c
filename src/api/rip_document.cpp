#include "api/rip_document.h"

#include <climits>
#include <utility>

#include "api/rip_scanner.h"
#include "api/rip_target.h"
#include "color/color_mgr.h"
#include "pdf/pdf.h"
#include "ps/graphics/graphics.h"
#include "ps/interpreter.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "stream/progress.h"

using namespace veltrip;

namespace {

constexpr PgExtType kPageBox = PgExtType::kCropBox;
constexpr double kPointsPerInch = 72;
constexpr int kDefaultRecordMegabytes = 16;
constexpr size_t kMegabyte = size_t{1} << 20;

size_t RecordBound() {
  return static_cast<size_t>(std::max(ini_GetInt("RIPBandRecordMB", kDefaultRecordMegabytes), 0)) *
         kMegabyte;
}

// A band's page as the interpreter sees it: the whole page, which the driver moves onto the band.
// So every band of a page gets the same requests.
PagePlacement WholePageOf(const PagePlacement& band) {
  PagePlacement whole = band;
  whole.page = {0, 0, band.page.Width(), band.page.Height()};
  whole.clip = whole.page;
  return whole;
}

// The part of the page that the band shows, in the device space of the whole page.
GxRect VisiblePart(const PagePlacement& band, const ImageBuffer& raster) {
  return GxRect{0, 0, static_cast<double>(raster.Width()), static_cast<double>(raster.Height())}
      .Translated({-band.page.x0, -band.page.y0});
}

// The work of a long decode counts as steps toward the progress callback, and not toward the
// page's work limit, which the interpreter charges for the samples decoded. Work that is charged
// counts toward both.
class DecodeWatch final : public WorkWatch {
 public:
  explicit DecodeWatch(DvProgress& progress) : progress_(progress) {}
  void Step() override { progress_.Step(0); }
  bool Charge(uint64_t steps) override { return progress_.StepWork(steps); }

 private:
  DvProgress& progress_;
};

// A PDF document tells the host how much of a page it has read, in place of the interval.
int32_t ReportReading(int32_t percent, void* data) {
  const auto& progress = *static_cast<const DvProgress*>(data);
  return progress.callback(percent, progress.data, progress.handle);
}

}  // namespace

RipDocument::RipDocument(const char* search_path) {
  PsiOptions& options = context_.options;
  options.pdf_enabled = true;
  options.errors_to_host = true;
  // A job's input is its document; the process's own may be anything, and may never end.
  options.standard_input = false;
  options.page_box = static_cast<int>(kPageBox);
  options.search_directories = NarrowPath(search_path);
}

RipDocument::~RipDocument() {
  if (scanner_) scanner_->ForgetDocument();
  for (RipTarget* target : targets_) target->ForgetDocument();
  DetachScanner();
  CloseDevice();
  PSI_CloseDocument(context_);
}

std::unique_ptr<RipDocument> RipDocument::OpenFile(const char* path, const char* extra_source,
                                                   const char* search_path) {
  std::unique_ptr<RipDocument> document(new RipDocument(search_path));
  PsiContext& context = document->context_;
  const std::string name = NarrowPath(path);
  document->page_count_ = PSI_OpenFile(context, name);
  if (document->page_count_ == 0 && !document->IsUnreadablePdf()) return nullptr;
  if (extra_source) document->extra_source_ = extra_source;
  if (document->IsPdf()) return document;

  // With the index left in the context, the interpreter would run one page and no more.
  Ref<PsPag> index = std::move(context.document.page_index);
  if (!index) document->page_count_ = 0;
  document->source_ = PostScriptSource::OfFile(name, std::move(index));
  document->source_.InstallEmbeddedProfile();
  return document;
}

std::unique_ptr<RipDocument> RipDocument::OpenStream(Ref<FFs> stream, const char* search_path) {
  std::unique_ptr<RipDocument> document(new RipDocument(search_path));
  PSI_SetSearchPath(document->context_);
  document->page_count_ = PSI_OpenPdfStream(document->context_, stream);
  if (!document->IsPdf()) document->source_ = PostScriptSource::OfStream(std::move(stream));
  return document;
}

bool RipDocument::IsUnreadablePdf() const {
  const PsiDocument& document = context_.document;
  return document.pdf_refusal || (document.pdf && document.pdf->NeedsPassword());
}

std::optional<GxRect> RipDocument::PageBox(int page) {
  if (page < 0 || (IsPdf() && page >= page_count_)) return std::nullopt;
  return IsPdf() ? context_.document.pdf->GetPageBox(page, kPageBox) : source_.PageBox(page);
}

void RipDocument::AdvancePage() {
  if (next_page_ < INT_MAX) ++next_page_;
  recorded_.reset();
}

int RipDocument::PreparePage(RipTarget& target) {
  const int result = OpenDevice(target);
  return result == VELTRIP_OK ? SkipToNextPage() : result;
}

int RipDocument::DrawPage(RipTarget& target) {
  DecodeWatch watch(context_.device.progress);
  const ScopedWorkWatch watching(watch);
  if (const int result = OpenDevice(target); result != VELTRIP_OK) return result;
  target.EraseWith(*page_driver_);
  if (recorded_ && recorded_->page == next_page_) return ReplayPage();
  recorded_.reset();
  if (const int result = SkipToNextPage(); result != VELTRIP_OK) return result;
  // The first band of a page keeps what reaches the driver, for the others.
  const Ref<PageRecorder> recorder =
      band_.is_band ? PageRecorder::New(RecordBound(), VisiblePart(band_, target.Buffer()))
                    : nullptr;
  int result = VELTRIP_FAILED;
  {
    const PushedDriver recording(recorder, context_.device);
    context_.device.page_marks = 0;
    result = RunPage();
    page_driver_->Unwind();
    context_.device.ForgetClip();
    last_page_run_ = next_page_;
    // A figure need not call `showpage`, and one that paints nothing is a blank page.
    if (result == VELTRIP_NO_MORE_PAGES && (context_.device.page_marks != 0 || IsPageOfJob())) {
      DvPageArgs page;
      page.show = true;
      context_.device.Send(DvRequest::kPage, page);
      result = VELTRIP_OK;
    }
  }
  if (!recorder || result != VELTRIP_OK) return result;
  std::unique_ptr<PageRecord> record = recorder->Take();
  if (record->IsReplayable()) recorded_ = RecordedPage{next_page_, std::move(record)};
  return result;
}

// The first page is one even where the job shows none; so is every page that the index counts.
bool RipDocument::IsPageOfJob() const {
  return next_page_ == 0 || next_page_ < source_.IndexedPages();
}

int RipDocument::ReplayPage() {
  const ScopedValue<bool> busy(busy_, true);
  const ScopeExit unwind([this] {
    page_driver_->Unwind();
    context_.device.ForgetClip();
  });
  recorded_->record->Replay(*page_driver_, context_.device,
                            VisiblePart(band_, device_target_->Buffer()));
  return VELTRIP_OK;
}

// What a PostScript job has saved (matrices, clips) belongs to one placement, so another one
// restarts the job, as does going back to an earlier page.
int RipDocument::OpenDevice(RipTarget& target) {
  if (busy_ || scanner_ || target.Document() != this) return VELTRIP_FAILED;
  if (!HasPage(next_page_)) return VELTRIP_NO_MORE_PAGES;
  const TargetSpec spec = target.TrueSpec();
  const std::optional<PagePlacement> band = PagePlacement::Of(spec);
  if (!band) return VELTRIP_FAILED;
  PagePlacement placement = band->is_band ? WholePageOf(*band) : *band;
  if (!IsPdf()) {
    const GxRect box = source_.PageBox(next_page_).value_or(GxRect{});
    placement.origin = {box.x0, box.y0};
  }
  if (placement != placement_ || device_target_ != &target) recorded_.reset();
  const bool recorded = recorded_ && recorded_->page == next_page_;
  if (!IsPdf() && ((next_page_ <= last_page_run_ && !recorded) || placement != placement_)) {
    CloseDevice();
  }
  if (device_target_ != &target) CloseDevice();

  ColorMgr::Current().SetOutputModel(target.Model());
  band_ = *band;
  if (started_) {
    Place(placement, spec);
    return VELTRIP_OK;
  }
  if (rt_seh_filter([&] { page_driver_ = target.NewDriver(context_.device); })) {
    CloseDevice();
    return VELTRIP_NO_DRIVER;
  }
  device_target_ = &target;
  Place(placement, spec);
  return StartInterpreter();
}

void RipDocument::Place(const PagePlacement& placement, const TargetSpec& spec) {
  page_driver_->SetBandRect(band_.page, band_.is_band);
  if (std::exchange(placement_, placement) == placement && started_) return;
  const GxRect& page = placement.page;
  const GxPoint resolution = GxIPt{spec.XResolution, spec.YResolution}.ToPoint();
  PSI_SetPageTransform(context_, placement.scale, placement.rotation, {page.Width(), page.Height()},
                       resolution);
  PSI_TranslatePage(
      context_, {page.x0 * kPointsPerInch / resolution.x, page.y0 * kPointsPerInch / resolution.y});
  context_.page.origin = placement.origin;
  context_.device.page_rect = placement.is_band ? std::optional(page) : std::nullopt;
  page_driver_->SetDeviceClip(placement.clip);
  if (!started_) return;
  context_.device.caps.clip_rect = placement.clip;
  PSGX(context_).InitState();
}

int RipDocument::StartInterpreter() {
  ScopeExit on_failure = [&] { CloseDevice(); };
  if (!source_.CanStart()) return VELTRIP_ERROR_IO;
  std::vector<std::string> arguments = {""};
  if (!source_.FileName().empty()) arguments.push_back(source_.FileName());
  started_ = true;
  // Progress is about pages, and a start that was aborted would look like a failed one.
  const ScopedValue<int> no_progress(context_.device.progress.interval, 0);
  if (const int result = PSI_Startup(context_, arguments); result != 0) return result;
  context_.device.caps.box_shift = true;
  // Text run before the document may define what the document uses.
  if (!IsPdf() && !extra_source_ && !source_.IsProgram(context_)) {
    rt_Log(ERR_LOG_GENERAL, "Not a document: the file is neither PDF nor PostScript\n");
    return VELTRIP_ERROR_DATA;
  }

  if (Ref<FFs> program = source_.OpenStream(context_.job)) {
    PSI_DefineSource(context_, std::move(program));
  }
  if (extra_source_ && !IsPdf()) page_count_ = PSI_OpenBuffer(context_, AsBytes(*extra_source_));
  on_failure.Cancel();
  return VELTRIP_OK;
}

void RipDocument::CloseDevice() {
  if (std::exchange(started_, false)) PSI_Shutdown(context_);
  if (!scanning_driver_) context_.device.driver = nullptr;
  page_driver_ = nullptr;
  device_target_ = nullptr;
  last_page_run_ = -1;
  recorded_.reset();
}

int RipDocument::SkipToNextPage() {
  if (IsPdf() || last_page_run_ >= next_page_ - 1) return VELTRIP_OK;
  const PushedDriver null_driver(PsDvNull::New(), context_.device);
  while (last_page_run_ < next_page_ - 1) {
    ++last_page_run_;
    if (const int result = RunPage(); result != VELTRIP_OK) return result;
  }
  return VELTRIP_OK;
}

int RipDocument::RunPage() {
  const ScopedValue<bool> busy(busy_, true);
  const PushedDriver layer_filter(layers_.Filter(), context_.device);
  if (IsPdf()) PSI_SelectPage(context_, next_page_);
  const int32_t shown_before = context_.job.showpage_count;
  int result = kPsiPageDone;
  while (result == kPsiPageDone && context_.job.showpage_count == shown_before) {
    result = PSI_RunToNextPage(context_);
  }
  const bool shown = context_.job.showpage_count != shown_before;
  return result == kPsiNoMorePages && shown ? VELTRIP_OK : result;
}

bool RipDocument::AttachScanner(RipScanner& scanner) {
  if (busy_ || scanner_) return false;
  CloseDevice();
  context_.page = {};
  context_.device.page_rect.reset();
  scanner_ = &scanner;
  scanning_driver_ = PsDvNull::New();
  scanning_driver_->Push(context_.device);
  ScopeExit on_failure = [&] { DetachScanner(); };
  if (StartInterpreter() != VELTRIP_OK) return false;
  on_failure.Cancel();
  return true;
}

void RipDocument::DetachScanner() {
  if (!std::exchange(scanner_, nullptr)) return;
  CloseDevice();
  std::exchange(scanning_driver_, nullptr)->Pop();
}

// A PostScript job simply runs on, whatever the next page is said to be.
int RipDocument::ScanPage() {
  if (busy_ || !scanner_) return VELTRIP_FAILED;
  if (!HasPage(next_page_)) return VELTRIP_NO_MORE_PAGES;
  const int result = RunPage();
  AdvancePage();
  return result;
}

void RipDocument::RemoveTarget(RipTarget& target) {
  LeaveTarget(target);
  std::erase(targets_, &target);
}

void RipDocument::LeaveTarget(const RipTarget& target) {
  if (device_target_ == &target) CloseDevice();
}

PsDv* RipDocument::DriverOf(const RipTarget& target) const {
  return device_target_ == &target ? page_driver_.get() : nullptr;
}

void RipDocument::WatchProgress(const TargetSpec& spec) {
  DvProgress& progress = context_.device.progress;
  progress = {spec.ProgressCallback, spec.ProgressData, this, spec.ProgressInterval};
  if (!context_.document.pdf) return;
  context_.document.pdf->SetProgressCallback(progress.callback ? ReportReading : nullptr,
                                             &progress);
}
