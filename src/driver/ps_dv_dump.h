// The request report: a filter that logs the requests on their way to the driver, sums them up at
// the end, and can keep chosen ones back. It is on when a configuration file is found.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "driver/report_config.h"
#include "driver/request_text.h"
#include "driver/stacked_driver.h"

namespace veltrip {

class PsDvDump final : public StackedDriver {
  GCO_CLASS(PsDvDump, StackedDriver);

 public:
  // Without a stream, the filters still apply.
  PsDvDump(ReportConfig config, Ref<FFs> report);

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override;
  void WriteSummary();

 private:
  // One request, with what the configuration says about it.
  struct Turn {
    DvRequest request;
    DvArgs* args = nullptr;
    int32_t number = 0;  // within its kind
    bool sends = true;
    bool prints = false;
  };

  Turn Count(DvRequest request, DvArgs* args);
  DvAnswer Pass(const Turn& turn);
  void NoteClip(const DvClipArgs& clip);
  void NoteFont(const DvFontArgs& font, DvAnswer answer);

  void Print(const Turn& turn, DvAnswer answer, const DvContext& context);
  void PrintOpen(int32_t number, const DvCaps& caps);
  void PrintPage(int32_t number, const DvPageArgs& page);
  void PrintPoly(int32_t number, const DvPolyArgs& poly);
  void PrintImage(int32_t number, const DvImageArgs& image, DvAnswer answer);
  void PrintTallies();
  template <typename... Arguments>
  void PrintLine(const char* format, const Arguments&... arguments);

  ReportConfig config_;
  Ref<FFs> report_;
  std::array<int32_t, kReportTopicCount> counts_{};
  std::array<int32_t, 3> font_counts_{};  // by DvFontOperation
  std::optional<std::vector<ClipSegment>> last_clip_;
  int32_t redundant_clips_ = 0;
  std::string last_font_;
  int32_t redundant_font_sets_ = 0;
  bool image_swallowed_ = false;
  std::vector<std::pair<std::string, DvAnswer>> checked_fonts_;
};

// For the start of an interpreter: installs the text driver when the context has no driver, then
// the report when the configuration file asks for one.
void PsDvDump_Begin(DvContext& context, const std::string& config_name = "dvrep.cfg",
                    const std::string& report_name = "dvrep.txt");
// For its shutdown: takes the report off again, with its summary.
void PsDvDump_End(DvContext& context);

}  // namespace veltrip
