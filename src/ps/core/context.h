// PsiContext: one document's interpreter. It holds what the host chose, the open document, and
// the state of the running interpreter, which PSI_Startup makes and PSI_Shutdown drops
// (ps/interpreter.h). Every operator is given the context; one thread uses it at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/dv_context.h"
#include "ps/core/dict.h"
#include "ps/core/dict_stack.h"
#include "ps/core/exec.h"
#include "ps/core/object.h"
#include "ps/core/operator.h"
#include "ps/core/ostack.h"
#include "ps/core/service.h"
#include "ps/core/vm.h"
#include "ps/io/readable_places.h"
#include "runtime/numeric.h"
#include "runtime/pse.h"
#include "runtime/scope.h"
#include "stream/ffs.h"

namespace veltrip {

class Dv;
class Pdf;
class PsPag;

// An operator that the host adds to systemdict. Its handler returns 0 for success.
struct PsHostOperator {
  std::string name;
  std::function<int(PsiContext&, int index)> handler;
};

// What the host sets before the interpreter starts.
struct PsiOptions {
  bool pdf_enabled = false;     // documents are tried as PDF first
  bool errors_to_host = false;  // an error that the job does not catch ends it with a result code
  bool standard_input = true;   // otherwise %stdin has no data, and the process's stays unread
  uint32_t step_limit = 0;      // a run step returns after one more step than this; 0 for no limit
  int32_t serial_number = 0;
  int page_box = 0;                     // which box of a PDF page places it
  std::string search_directories;       // empty selects PSI_PATH
  std::string extra_directory;          // the only place where a job may write; empty for none
  FFS_ProgressProc progress = nullptr;  // told how far the reading of the document has come
  void* progress_data = nullptr;
  std::vector<PsHostOperator> operators;
  std::function<int32_t(PsiContext&)> user_time;
  std::function<int32_t(PsiContext&)> real_time;
  // Pushes the procedure to run in place of the executive.
  std::function<void(PsiContext&)> run;
  // Answers the PDF page to run next, or a negative number to end. Its argument starts at -1.
  std::function<int(int& cursor)> choose_page;
};

// The document and the pages of it to run. It lasts across restarts of the interpreter.
struct PsiDocument {
  // A PDF document runs no PostScript, even when it cannot be read.
  bool IsPdf() const { return pdf || pdf_refusal; }

  std::string name;
  Ref<PsPag> page_index;  // PostScript only
  int selected_page = 0;  // PostScript only
  Ref<Pdf> pdf;
  std::optional<ErrorRecord> pdf_refusal;  // why a file that begins as PDF cannot be read
  Ref<Dv> pdf_device;
  bool pdf_held_by_api = false;  // otherwise start-up opened it, and shutdown closes it
  int pdf_page_count = 0;
  int first_page = 0;
  int page_limit = 0;  // how many PDF pages to run; 0 for all
  int pages_run = 0;
  int page_cursor = -1;  // for PsiOptions::choose_page
};

// Where the page lies on the device; the default matrix is built from it.
struct PsiPageTransform {
  GxPoint offset;                 // in points
  int rotation = 0;               // 0, 90, 180 or 270
  GxPoint scale;                  // 0 for unscaled
  std::optional<GxPoint> origin;  // the corner of the page's box, when the host has fixed it
  GxPoint sheet;                  // the page's size in default user space; 0 until it is placed
};

// The counters and flags of one job; each start of the interpreter resets them.
struct PsiJob {
  int32_t showpage_count = 0;  // the run step returns when it changes
  int failure_result = 0;      // the result code of what ended the run or the start
  int last_error_result = 0;   // the result code of the last error given to errordict
  bool aborted = false;
  bool word_ended_line = false;  // the scanner took a line end after the last name or number
  bool error_trap = false;
  bool image_fill = false;
  int32_t random_seed = 1;
  int copies = 0;                 // asked for by a printer-job wrapper; 0 when not
  int files_taken_by_driver = 0;  // instead of being run
};

class PsiContext {
 public:
  PsiContext() = default;
  PsiContext(const PsiContext&) = delete;
  PsiContext& operator=(const PsiContext&) = delete;

  // The one instance of a PsService, made on first use.
  template <typename Service>
  Service& Get() {
    std::unique_ptr<PsService>& slot = services[static_cast<size_t>(Service::kSlot)];
    if (!slot) slot = std::make_unique<Service>(*this);
    return static_cast<Service&>(*slot);
  }
  // Calls `visit(service)` for each service that exists.
  template <typename Visitor>
  void ForEachService(Visitor visit) {
    for (const std::unique_ptr<PsService>& service : services) {
      if (service) visit(*service);
    }
  }

  // What comes later may use what comes earlier while it is destroyed.
  PsiOptions options;
  PsiPageTransform page;
  PsiJob job;
  DvContext device;
  PsiDocument document;
  Ref<FFs> standard_input;
  Ref<FFs> standard_output;  // may be the same stream as `standard_error`
  Ref<FFs> standard_error;
  ReadablePlaces readable;  // where the job may read, set at each start

  OStack operands;
  PsDictStack dicts;
  Exec exec{*this};
  PsVm vm;
  // What `callCeeProc` may call.
  PsOperatorTable native_routines;
  std::array<std::unique_ptr<PsService>, static_cast<size_t>(PsServiceSlot::kCount)> services;
};

// The result code that the host is given for an error.
int PSI_ErrorToResult(ErrorCode code);
int PSI_ErrorToResult(std::string_view name);
// Writes a line to the error stream, if there is one. Never raises.
void PSI_WriteError(PsiContext& ctx, std::string_view text);
// Writes the definition of an error that ends the job to the error stream.
void PSI_ReportFatal(PsiContext& ctx, ErrorCode code);

}  // namespace veltrip
