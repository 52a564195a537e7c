/*
 * Logs the requests on their way to the driver beneath and sums them up at the end. PsDvDump_Begin
 * reads the configuration and pushes the dump onto the driver; from then on Handle numbers each
 * request, passes it on or keeps it back, and prints it if the configuration asks for that. The
 * counters and the last clip and font gathered on the way feed the summary, which PsDvDump_End
 * writes after taking the dump off again.
 */
#include "driver/ps_dv_dump.h"

#include <algorithm>
#include <string_view>

#include "driver/text_driver.h"
#include "stream/services.h"

namespace veltrip {
namespace {

// One row ties a request to its topic, which selects both the counter and the filter, and to the
// texts printed for it. Where `line` is set, Print uses it and looks no further.
struct RequestKind {
  DvRequest request;
  ReportTopic topic;
  const char* tally;
  const char* line;  // with the request's number, where nothing more is printed
  // When false, the filter can still silence the log line but cannot stop the request from
  // reaching the driver.
  bool can_be_kept_back;
};

// In the order of the tallies. The last stands for every other request.
constexpr RequestKind kKinds[] = {
    {DvRequest::kOpen, ReportTopic::kOpen, "  DvOpen:    %6ld", nullptr, false},
    {DvRequest::kPage, ReportTopic::kPage, "  DvPage:    %6ld", nullptr, false},
    {DvRequest::kClose, ReportTopic::kClose, "  DvClose:   %6ld", "DVCLOSE:%d", false},
    {DvRequest::kColor, ReportTopic::kColor, "  DvColor:   %6ld", "DVCOLOR:%d", false},
    {DvRequest::kClip, ReportTopic::kClip, "  DvClip:    %6ld", nullptr, true},
    {DvRequest::kLine, ReportTopic::kLine, "  DvLine:    %6ld", nullptr, true},
    {DvRequest::kPoly, ReportTopic::kPoly, "  DvPoly:    %6ld", nullptr, true},
    {DvRequest::kFont, ReportTopic::kFont, "  DvFont:    %6ld", nullptr, false},
    {DvRequest::kText, ReportTopic::kText, "  DvText:    %6ld", "DVTEXT:%d", true},
    {DvRequest::kTextData, ReportTopic::kTextData, "  DvTextData:%6ld", nullptr, true},
    {DvRequest::kChar, ReportTopic::kChar, "  DvChar:    %6ld", "DVCHAR:%d", false},
    {DvRequest::kImgStr, ReportTopic::kImgStr, "  DvImgStr:  %6ld", nullptr, true},
    {DvRequest::kImgEnd, ReportTopic::kImgEnd, "  DvImgEnd:  %6ld", "DVIMGEND:%d", false},
    {DvRequest::kImgRow, ReportTopic::kImgRow, "  DvImgRow:  %6ld", "DVIMGROW:%d", false},
    {DvRequest::kLast, ReportTopic::kOther, "  Other:     %6ld", nullptr, false},
};

// Indexed by the value of DvFontOperation, as are the tallies below, so both must keep the order
// of that enumeration.
constexpr const char* kFontOperationNames[] = {"FtCheck", "FtLoad", "FtSet"};
constexpr const char* kFontTallies[] = {"    FtCheck: %6ld", "    FtLoad:  %6ld",
                                        "    FtSet:   %6ld"};

constexpr std::pair<const char*, bool DvCaps::*> kPrintedFlags[] = {
    {"butt_cap", &DvCaps::butt_cap},
    {"round_cap", &DvCaps::round_cap},
    {"square_cap", &DvCaps::square_cap},
    {"miter_join", &DvCaps::miter_join},
    {"round_join", &DvCaps::round_join},
    {"bevel_join", &DvCaps::bevel_join},
    {"int_direct", &DvCaps::int_direct},
    {"int_direct_img", &DvCaps::int_direct_img},
    {"int_table", &DvCaps::int_table},
    {"even_odd_fill", &DvCaps::even_odd_fill},
    {"zero_wind_fill", &DvCaps::zero_wind_fill},
    {"ccurves", &DvCaps::ccurves},
    {"lcurves", &DvCaps::lcurves},
    {"pcurves", &DvCaps::pcurves},
    {"image", &DvCaps::image},
    {"image_mask", &DvCaps::image_mask},
    {"image_mono", &DvCaps::image_mono},
    {"fonts", &DvCaps::fonts},
    {"embedded_fonts", &DvCaps::embedded_fonts},
    {"text", &DvCaps::text},
    {"multibyte", &DvCaps::multibyte},
};

// The search leaves out the last row, and a failed search returns just that position. So kShade,
// which has no row, gets the "Other" row and shares its counter with the rest of the unlisted
// requests.
const RequestKind& KindOf(DvRequest request) {
  return *std::ranges::find(kKinds, std::end(kKinds) - 1, request, &RequestKind::request);
}

const char* YesNo(bool flag) { return flag ? "Y" : "N"; }

const char* Verdict(DvAnswer answer) {
  return answer == DvAnswer::kDone ? "(Driver Handled)" : "(Driver Rejected)";
}

// A model other than these three is shown as its number.
std::string ModelName(ColorModel model) {
  if (model == ColorModel::kGray) return "GRAY";
  if (model == ColorModel::kRgb) return "RGB";
  return model == ColorModel::kCmyk ? "CMYK" : std::to_string(static_cast<int>(model));
}

// The format is applied once per value and must bring its own separator: "%g  " with 0 and 612
// gives "0  612  ".
std::string FormatEach(const char* format, std::span<const double> values) {
  std::string text;
  for (const double value : values) text += Format(format, value);
  return text;
}

// Equal for two requests that select the same font.
std::string FontIdentity(const DvFontArgs& font) {
  // Numbers enter with six decimals, so matrices or widths that differ only beyond those count as
  // the same font. The slash keeps glyph names apart: "A", "B" gives "/A/B", while "AB" gives
  // "/AB".
  std::string identity =
      std::to_string(font.unique_id) + FormatEach(" %f", font.matrix.ToDoubles());
  for (const std::string_view name : font.glyph_names) identity.append("/").append(name);
  for (const GxPoint width : font.widths) identity += Format(" %f %f", width.x, width.y);
  return identity;
}

int PointCount(const Pth* path) { return path ? static_cast<int>(path->Count()) : 0; }

}  // namespace

// Without a report nothing is printed, but counting and keeping back go on as before.
template <typename... Arguments>
void PsDvDump::PrintLine(const char* format, const Arguments&... arguments) {
  if (report_) report_->PutString(Format(format, arguments...) + "\r\n");
}

PsDvDump::PsDvDump(ReportConfig config, Ref<FFs> report)
    : config_(std::move(config)), report_(std::move(report)) {
  PrintLine("\r\nVELTRISAN DETAILED DRIVER REPORT\r\n");
}

// The order matters. A clip is noted before printing because its line takes the segment count from
// last_clip_, while a font is noted after the driver has run because its answer is stored.
DvAnswer PsDvDump::Handle(DvRequest request, DvArgs* args, DvContext& context) {
  const Turn turn = Count(request, args);
  if (request == DvRequest::kClip) NoteClip(*static_cast<DvClipArgs*>(args));
  // A page is logged before the driver shows it, so that its line stands even if that fails.
  const bool printed_first = request == DvRequest::kPage;
  if (turn.prints && printed_first) Print(turn, DvAnswer::kDone, context);
  const DvAnswer answer = Pass(turn);
  if (request == DvRequest::kFont) NoteFont(*static_cast<DvFontArgs*>(args), answer);
  if (turn.prints && !printed_first) Print(turn, answer, context);
  return answer;
}

// Numbers start at 0 and run separately for each topic, and they advance even for requests that
// are neither sent nor printed. The filter judges by this number, so its ranges refer to the third
// clip or the third image, not to the third request overall.
PsDvDump::Turn PsDvDump::Count(DvRequest request, DvArgs* args) {
  const RequestKind& kind = KindOf(request);
  const RequestFilter& filter = config_.Filter(kind.topic);
  const int32_t number = counts_[static_cast<size_t>(kind.topic)]++;
  return {request, args, number, !kind.can_be_kept_back || filter.Sends(number),
          config_.Prints(kind.topic) && filter.Prints(number)};
}

// An image whose start was kept back must not reach the driver in any form.
DvAnswer PsDvDump::Pass(const Turn& turn) {
  // If the start of an image is kept back, its rows, its image object and its end are too,
  // whatever their own turn says. The caller gets kDone for them, so the log shows such an image
  // as handled by the driver. The next kImgStr decides afresh, even if no kImgEnd came between.
  bool sends = turn.sends;
  if (turn.request == DvRequest::kImgStr) image_swallowed_ = !sends;
  if (turn.request == DvRequest::kImgRow || turn.request == DvRequest::kImageObject) {
    sends = !image_swallowed_;
  }
  // Reads the flag for this end and clears it in one step, so that what follows the image is
  // passed on again.
  if (turn.request == DvRequest::kImgEnd) sends = !std::exchange(image_swallowed_, false);
  return sends ? Forward(turn.request, turn.args) : DvAnswer::kDone;
}

// Compares with the clip just before, whether or not that one reached the driver. Clips A, A, B, A
// count one as redundant; the first of all has nothing to match.
void PsDvDump::NoteClip(const DvClipArgs& clip) {
  std::vector<ClipSegment> segments = ClipSegments(clip);
  if (last_clip_ == segments) ++redundant_clips_;
  last_clip_ = std::move(segments);
}

void PsDvDump::NoteFont(const DvFontArgs& font, DvAnswer answer) {
  ++font_counts_[static_cast<size_t>(font.operation)];
  if (font.operation == DvFontOperation::kSet) {
    const std::string identity = FontIdentity(font);
    // The new identity replaces the old one in either case, so only a set that directly repeats
    // the one before counts. The driver's answer plays no part, and loads or checks in between do
    // not break the run.
    if (std::exchange(last_font_, identity) == identity) ++redundant_font_sets_;
  } else if (font.operation == DvFontOperation::kCheck) {
    const auto has_name = [&](const auto& checked) { return checked.first == font.name; };
    // Only the first answer for a name is kept. New names go to the front, so checking A, B and A
    // again lists B, then A.
    if (std::ranges::none_of(checked_fonts_, has_name)) {
      checked_fonts_.emplace(checked_fonts_.begin(), font.name, answer);
    }
  }
}

// Prints the details of one turn, with the record cast according to the request. A kPage comes
// here before the driver has run, with kDone as a placeholder answer that its line does not use.
void PsDvDump::Print(const Turn& turn, DvAnswer answer, const DvContext& context) {
  const int32_t number = turn.number;
  if (const char* line = KindOf(turn.request).line) return PrintLine(line, number);
  switch (turn.request) {
    case DvRequest::kOpen:
      return PrintOpen(number, *static_cast<DvOpenArgs*>(turn.args)->caps);
    case DvRequest::kPage:
      return PrintPage(number, *static_cast<DvPageArgs*>(turn.args));
    case DvRequest::kClip:
      // NoteClip has already stored this very clip, so last_clip_ holds a value here. The state
      // may be missing, and then the clip is not marked as original.
      return PrintLine("DVCLIP:%d - segments=%d%s", number, static_cast<int>(last_clip_->size()),
                       context.state && context.state->initial_clip ? " (Original Clip)" : "");
    case DvRequest::kLine: {
      const auto& line = *static_cast<DvLineArgs*>(turn.args);
      return PrintLine("DVLINE:%d - points=%d n_dash=%d cap=%d join=%d", number,
                       PointCount(line.path), line.n_dash, static_cast<int>(line.cap),
                       static_cast<int>(line.join));
    }
    case DvRequest::kPoly:
      return PrintPoly(number, *static_cast<DvPolyArgs*>(turn.args));
    case DvRequest::kFont: {
      const auto operation = static_cast<size_t>(static_cast<DvFontArgs*>(turn.args)->operation);
      return PrintLine("DVFONT:%d - <%s>", number, kFontOperationNames[operation]);
    }
    case DvRequest::kTextData:
      PrintLine("DVTEXTDATA:%d", number);
      return PrintLine("  text: %s", PrintedText(*static_cast<DvTextDataArgs*>(turn.args)));
    case DvRequest::kImgStr:
      return PrintImage(number, *static_cast<DvImageArgs*>(turn.args), answer);
    // Reached by the requests that share the "Other" row. The number is their common count, and
    // the code tells which request it was.
    default:
      return PrintLine("<UNKNOWN REQUEST:%d - code=%d>", number, static_cast<int>(turn.request));
  }
}

// Printed after the request was passed on, so the values are those that the driver left in caps.
void PsDvDump::PrintOpen(int32_t number, const DvCaps& caps) {
  PrintLine("DVOPEN:%d", number);
  if (!config_.Prints(ReportTopic::kCapabilities)) return;
  PrintLine("  CAPABILITIES:");
  PrintLine("    use_clmatrix=%s", YesNo(caps.use_clmatrix));
  if (caps.use_clmatrix) {
    PrintLine("    clmatrix=%s", FormatEach("%.3lf  ", caps.clmatrix.ToDoubles()));
  }
  PrintLine("    xdpi=%d", caps.xdpi);
  PrintLine("    ydpi=%d", caps.ydpi);
  PrintLine("    pixel_size=%lf", caps.pixel_size);
  PrintLine("    dev_height=%d", caps.dev_height);
  PrintLine("    native_color=%s", ModelName(caps.native_color));
  PrintLine("    img_native_color=%s", ModelName(caps.img_native_color));
  PrintLine("    npens=%d", caps.npens);
  PrintLine("    n_dash=%d", caps.n_dash);
  PrintLine("    width=%d", caps.width);
  PrintLine("    cliplvl=%d", caps.cliplvl);
  const GxRect& rect = caps.clip_rect;
  PrintLine("    clip_rect=%s", FormatEach("%g  ", std::array{rect.x0, rect.y0, rect.x1, rect.y1}));
  // Each entry pairs a printed name with a member pointer, so a further flag needs only a row in
  // kPrintedFlags.
  for (const auto& [name, flag] : kPrintedFlags) PrintLine("    %s=%s", name, YesNo(caps.*flag));
  PrintLine("    nfonts=%d", static_cast<int>(caps.font_names.size()));
  for (const std::string& name : caps.font_names) PrintLine("%s", name);
}

// A page that is not shown is logged as an erase, without a number of copies.
void PsDvDump::PrintPage(int32_t number, const DvPageArgs& page) {
  if (!page.show) return PrintLine("DVPAGE:%d <erase>", number);
  PrintLine("DVPAGE:%d <copy/show>", number);
  PrintLine("    n_copies=%d", page.copies);
}

void PsDvDump::PrintPoly(int32_t number, const DvPolyArgs& poly) {
  // The count in the heading is taken from the request's own path, while the lines and the bounds
  // below come from these integer points.
  const IntPath path = RequestPoints(poly.path);
  PrintLine("DVPOLY:%d - points=%d even_odd=%d", number, PointCount(poly.path),
            static_cast<int>(poly.rule));
  for (size_t i = 0; i < path.size(); ++i) PrintLine("  %s", DescribePoint(path, i));
  if (!config_.Prints(ReportTopic::kPolyBounds)) return;
  const GxIRect box = GxIRect::BBox(path.points);
  PrintLine("Bounds %d,%d -> %d,%d (%d,%d)", box.x0, box.y0, box.x1, box.y1, box.Width(),
            box.Height());
}

void PsDvDump::PrintImage(int32_t number, const DvImageArgs& image, DvAnswer answer) {
  // A kind other than two-colour or colour is reported as a mask.
  const char* kind = image.kind == DvImageKind::kTwoColor ? "monochrome"
                     : image.kind == DvImageKind::kColor  ? "color"
                                                          : "imagemask";
  PrintLine("DVIMGSTR:%d - %s %d X %d %s", number, kind, image.width, image.height,
            Verdict(answer));
}

void PsDvDump::PrintTallies() {
  const auto print = [&](const char* format, int32_t count) {
    // Counts of zero leave no line, so a request that did not occur is missing from the tallies.
    if (count != 0) PrintLine(format, count);
  };
  PrintLine("\r\nREQUEST TALLIES:\r\n");
  for (const RequestKind& kind : kKinds) {
    print(kind.tally, counts_[static_cast<size_t>(kind.topic)]);
    // The font row alone is followed by a breakdown, one line for each operation that occurred.
    if (kind.topic != ReportTopic::kFont) continue;
    for (size_t i = 0; i < font_counts_.size(); ++i) print(kFontTallies[i], font_counts_[i]);
  }
  // The blank line appears only if at least one of the two lines after it will.
  if (redundant_clips_ != 0 || redundant_font_sets_ != 0) PrintLine("");
  print("  *** Redundant DvClip Calls: %6ld", redundant_clips_);
  print("  *** Redundant FtSet Calls:  %6ld", redundant_font_sets_);
}

// The heading is written in any case; the tallies and the list of checked fonts each depend on
// their own topic in the configuration.
void PsDvDump::WriteSummary() {
  PrintLine("\r\nVELTRISAN SUMMARY DRIVER REPORT");
  if (config_.Prints(ReportTopic::kTallies)) PrintTallies();
  if (!config_.Prints(ReportTopic::kFontsChecked)) return;
  PrintLine("\r\nFONTS CHECKED:");
  for (const auto& [name, answer] : checked_fonts_) PrintLine("  %-32s %s", name, Verdict(answer));
}

void PsDvDump_Begin(DvContext& context, const std::string& config_name,
                    const std::string& report_name) {
  // A text driver fills in if there is none, so the dump has something to pass requests to. It
  // stays in place even when the configuration turns out to be missing.
  if (!context.driver) context.driver = PsDvText::New();
  const Ref<FFs> config_file = FFS_Open(config_name);
  if (!config_file) return;
  // The report is created only after the configuration has been read, so a configuration that
  // yields nothing neither creates a report nor puts a dump on the driver.
  if (std::optional<ReportConfig> config = ReportConfig::Read(*config_file)) {
    Make<PsDvDump>(std::move(*config), FFS_Create(report_name))->Push(context);
  }
}

void PsDvDump_End(DvContext& context) {
  // The Ref held here keeps the dump alive after Pop has taken it off the driver, so its counters
  // can still be written. If no dump is found, the call does nothing.
  const Ref<PsDvDump> report = StackedDriver::Find<PsDvDump>(context);
  if (!report) return;
  report->Pop();
  report->WriteSummary();
}

}  // namespace veltrip
