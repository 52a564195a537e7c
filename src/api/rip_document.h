// An open document with its interpreter, and the page loop. A PDF page is reached directly; a
// PostScript page by running the program on, or from its start, the earlier pages under the null
// driver. A page drawn in bands or rectangles is interpreted once, and its record drawn into each.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/layer_selection.h"
#include "api/page_placement.h"
#include "api/postscript_source.h"
#include "api/runtime_use.h"
#include "driver/page_record.h"
#include "driver/ps_dv_null.h"
#include "driver/ps_dv_tk.h"
#include "ps/core/context.h"

// The public header names this type, so it lies outside the namespace.
// The operations that answer an int answer the public result codes.
struct RipDocument {
 public:
  // Null when the file cannot be opened, is empty, or is a PDF document without pages. A PDF
  // document that cannot be read, or not without a password, opens with a page count of 0, and
  // every page answers why.
  static std::unique_ptr<RipDocument> OpenFile(const char* path, const char* extra_source,
                                               const char* search_path);
  static std::unique_ptr<RipDocument> OpenStream(veltrip::Ref<veltrip::FFs> stream,
                                                 const char* search_path);
  RipDocument(const RipDocument&) = delete;
  RipDocument& operator=(const RipDocument&) = delete;
  ~RipDocument();

  bool IsPdf() const { return context_.document.IsPdf(); }
  int PageCount() const { return page_count_; }
  std::optional<veltrip::GxRect> PageBox(int page);
  // For a change, which the next band shows too.
  veltrip::LayerSelection& Layers() {
    recorded_.reset();
    return layers_;
  }

  void SetNextPage(int page) { next_page_ = page; }
  void AdvancePage();
  // Both work on the next page, and leave it the next.
  int PreparePage(RipTarget& target);
  int DrawPage(RipTarget& target);

  // While a scanner is attached, pages run under the null driver and none can be drawn.
  bool AttachScanner(RipScanner& scanner);
  void DetachScanner();
  int ScanPage();

  // For the targets.
  void AddTarget(RipTarget& target) { targets_.push_back(&target); }
  void RemoveTarget(RipTarget& target);
  // Closes the device if it draws into that target.
  void LeaveTarget(const RipTarget& target);
  // Null unless the device is open over that target.
  veltrip::PsDv* DriverOf(const RipTarget& target) const;
  void WatchProgress(const TargetSpec& spec);

 private:
  explicit RipDocument(const char* search_path);

  // A PDF document that cannot be read answers why for every page; when its pages cannot be
  // counted, there is no page after which that ends.
  bool IsUnreadablePdf() const;
  bool HasPage(int page) const {
    return page >= 0 && (!IsPdf() || page < page_count_ || (page_count_ == 0 && IsUnreadablePdf()));
  }
  int OpenDevice(RipTarget& target);
  void CloseDevice();
  void Place(const veltrip::PagePlacement& placement, const TargetSpec& spec);
  int StartInterpreter();
  int SkipToNextPage();
  int RunPage();
  int ReplayPage();
  bool IsPageOfJob() const;

  veltrip::RuntimeUse runtime_;
  veltrip::PsiContext context_;
  veltrip::PostScriptSource source_;
  std::optional<std::string> extra_source_;
  veltrip::LayerSelection layers_;
  int page_count_ = 0;
  int next_page_ = 0;
  int last_page_run_ = -1;  // by this run of the interpreter
  bool started_ = false;
  bool busy_ = false;  // a page is running, and a callback may be calling us

  std::vector<RipTarget*> targets_;
  const RipTarget* device_target_ = nullptr;
  veltrip::Ref<veltrip::PsDvTk> page_driver_;
  veltrip::PagePlacement placement_;  // as the interpreter sees the page
  veltrip::PagePlacement band_;       // as the driver draws it
  // The page being drawn in bands, once it has run.
  struct RecordedPage {
    int page = 0;
    std::unique_ptr<veltrip::PageRecord> record;
  };
  std::optional<RecordedPage> recorded_;
  RipScanner* scanner_ = nullptr;
  veltrip::Ref<veltrip::PsDvNull> scanning_driver_;
};
