#include "ps/io/dsc_sniff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "color/color_mgr.h"
#include "color/profile_bounds.h"
#include "ps/io/ps_input.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr std::string_view kBoundingBox = "%%BoundingBox:";
constexpr std::string_view kDocumentMedia = "%%DocumentMedia:";
constexpr std::string_view kContinuation = "%%+";
constexpr std::string_view kPageMedia = "%%PageMedia:";
constexpr std::string_view kPaperNames[] = {"%%DocumentPaperSizes:", "%%PaperSize:"};
constexpr double kMaxPaperSide = 32256;  // points, as for a box comment

// The papers that media comments name, in points.
struct NamedPaper {
  std::string_view name;  // in lower case
  double width, height;
};
constexpr NamedPaper kNamedPapers[] = {
    {"letter", 612, 792},    {"lettersmall", 612, 792}, {"note", 612, 792},
    {"legal", 612, 1008},    {"executive", 522, 756},   {"halfletter", 396, 612},
    {"statement", 396, 612}, {"ledger", 1224, 792},     {"tabloid", 792, 1224},
    {"11x17", 792, 1224},    {"folio", 612, 936},       {"a0", 2380, 3368},
    {"a1", 1684, 2380},      {"a2", 1190, 1684},        {"a3", 842, 1190},
    {"a4", 595, 842},        {"a4small", 595, 842},     {"a5", 421, 595},
    {"a6", 297, 421},        {"b4", 709, 1002},         {"b5", 501, 709},
};

// Null for a PDF document.
Ref<FFs> PSUTIL_OpenPostScript(const Ref<FFs>& document) {
  if (!document || !document->IsRandom()) return nullptr;
  Ref<FFs> program = PSIO_OpenInput(document);
  return program && !AsText(program->Available()).starts_with("%PDF") ? program : nullptr;
}

// Four plain numbers, perhaps after an opening bracket.
std::optional<GxRect> ParseBox(std::string_view text) {
  std::string_view word = TakeWord(text);
  if (word == "{" || word == "(" || word == "[") word = TakeWord(text);
  GxRect box;
  for (double* edge : {&box.x0, &box.y0, &box.x1, &box.y1}) {
    if (word.empty() || word.find_first_not_of("0123456789-.") != word.npos) return std::nullopt;
    *edge = ParseDouble(word).value_or(0);
    word = TakeWord(text);
  }
  return box;
}

std::optional<GxRect> FindBoxAtEnd(DscCommentFinder& finder) {
  std::optional<GxRect> last;
  while (const std::optional<std::string_view> text = finder.FindAnywhere(kBoundingBox)) {
    if (const std::optional<GxRect> box = ParseBox(*text)) last = box;
  }
  return last && !last->IsEmpty() ? last : std::nullopt;
}

std::optional<GxRect> FindBox(const Ref<FFs>& document, std::string_view comment) {
  const Ref<FFs> program = PSUTIL_OpenPostScript(document);
  if (!program) return std::nullopt;
  DscCommentFinder finder(*program);
  const std::optional<std::string_view> text = finder.FindInHeader(comment);
  if (!text) return std::nullopt;
  return Contains(ToUpper(*text), "ATEND") ? FindBoxAtEnd(finder) : ParseBox(*text);
}

// A width and a height in points, which a printer takes in whole points.
std::optional<GxRect> PaperOfSize(std::string_view width, std::string_view height) {
  const std::optional<double> x = ParseDouble(width);
  const std::optional<double> y = ParseDouble(height);
  if (!x || !y) return std::nullopt;
  const double across = std::round(*x);
  const double down = std::round(*y);
  if (!(across >= 1 && across <= kMaxPaperSide && down >= 1 && down <= kMaxPaperSide)) {
    return std::nullopt;
  }
  return GxRect{0, 0, across, down};
}

std::optional<GxRect> PaperNamed(std::string_view name) {
  const std::string lower = ToLower(name);
  for (const NamedPaper& paper : kNamedPapers) {
    if (paper.name == lower) return GxRect{0, 0, paper.width, paper.height};
  }
  return std::nullopt;
}

bool IsAtEnd(std::string_view text) { return Contains(ToUpper(TakeWord(text)), "ATEND"); }

// A word, or a text in parentheses, which may hold spaces.
std::string_view TakeText(std::string_view& text) {
  text = TrimLeft(text);
  if (!text.starts_with('(')) return TakeWord(text);
  const size_t close = text.find(')');
  const std::string_view inside = text.substr(1, close == text.npos ? text.npos : close - 1);
  text.remove_prefix(close == text.npos ? text.size() : close + 1);
  return inside;
}

// A value of one comment, taken where it first has one: a comment of (atend) leaves it to the
// trailer.
struct FirstValue {
  void Read(std::string_view text) {
    if (!value.empty()) return;
    if (IsAtEnd(text)) {
      at_end = true;
    } else {
      value = TakeText(text);
    }
  }
  bool Waits() const { return at_end && value.empty(); }

  std::string value;
  bool at_end = false;
};

// What the media comments of a job say, read line by line: the media of %%DocumentMedia, of which
// the first is the job's, the medium that %%PageMedia chooses for the first page, and a paper named
// by %%DocumentPaperSizes or %%PaperSize.
class MediaComments {
 public:
  void Read(std::string_view line) {
    const bool continued = continues_media_ && line.starts_with(kContinuation);
    continues_media_ = false;
    if (continued) {
      ReadMedium(line.substr(kContinuation.size()));
    } else if (line.starts_with(kDocumentMedia)) {
      ReadDocumentMedia(line.substr(kDocumentMedia.size()));
    } else if (line.starts_with(kPageMedia)) {
      page_medium_.Read(line.substr(kPageMedia.size()));
    } else {
      for (const std::string_view comment : kPaperNames) {
        if (line.starts_with(comment)) paper_name_.Read(line.substr(comment.size()));
      }
    }
  }

  // Whether a comment said that its value comes at the end, and it has not come yet.
  bool WaitsForTrailer() const {
    return (media_at_end_ && media_.empty()) || page_medium_.Waits() || paper_name_.Waits();
  }
  bool NamesAny() const {
    return !media_.empty() || !page_medium_.value.empty() || !paper_name_.value.empty();
  }

  std::optional<GxRect> Paper() const {
    if (const std::string& chosen = page_medium_.value; !chosen.empty()) {
      for (const auto& [name, paper] : media_) {
        if (name == chosen) return paper;
      }
      if (const std::optional<GxRect> paper = PaperNamed(chosen)) return paper;
    }
    if (!media_.empty()) return media_.front().second;
    return PaperNamed(paper_name_.value);
  }

 private:
  void ReadDocumentMedia(std::string_view text) {
    if (!media_.empty()) return;
    if (IsAtEnd(text)) {
      media_at_end_ = true;
    } else {
      ReadMedium(text);
    }
  }

  // name width height weight colour type
  void ReadMedium(std::string_view text) {
    const std::string_view name = TakeText(text);
    const std::string_view width = TakeWord(text);
    const std::optional<GxRect> paper = PaperOfSize(width, TakeWord(text));
    if (!name.empty() && paper) media_.emplace_back(std::string(name), *paper);
    continues_media_ = true;
  }

  std::vector<std::pair<std::string, GxRect>> media_;
  FirstValue page_medium_;
  FirstValue paper_name_;
  bool continues_media_ = false;  // a line of %%+ adds a medium
  bool media_at_end_ = false;
};

// An EPS file says so on its first line.
bool IsEncapsulated(std::string_view first_line) {
  return first_line.starts_with("%!PS-Adobe-") && Contains(first_line, "EPSF");
}

// The header's media comments, and the first page's; all of the job's where one waits for the
// trailer. A job whose header names no medium is not read further, nor is an EPS file.
std::optional<GxRect> FindPaper(const Ref<FFs>& document) {
  const Ref<FFs> program = PSUTIL_OpenPostScript(document);
  if (!program) return std::nullopt;
  DscCommentFinder finder(*program);
  const std::optional<std::string_view> first = finder.NextLine(true);
  if (!first || IsEncapsulated(*first)) return std::nullopt;
  MediaComments media;
  media.Read(*first);
  while (const std::optional<std::string_view> line = finder.NextLine(true)) media.Read(*line);
  if (!media.NamesAny() && !media.WaitsForTrailer()) return std::nullopt;
  int pages = 0;
  while (const std::optional<std::string_view> line = finder.NextComment()) {
    if (line->starts_with("%%Page:") && ++pages > 1 && !media.WaitsForTrailer()) break;
    media.Read(*line);
  }
  return media.Paper();
}

// Lines of "% " and pairs of hexadecimal digits.
// Raises LimitCheck past the size of profile that the colour manager takes.
std::vector<uint8_t> ReadHexComments(FFs& program) {
  std::vector<uint8_t> bytes;
  std::string line;
  while (FFS_ReadLine(program, line) && (line.empty() || line.starts_with("% "))) {
    if (bytes.size() > kMaxProfileSize) ERR_Raise(Error::LimitCheck);
    for (size_t i = 2; i + 1 < line.size(); i += 2) {
      const int high = HexDigitValue(line[i]);
      const int low = HexDigitValue(line[i + 1]);
      if (high >= 0 && low >= 0) bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
  }
  return bytes;
}

// Passes over lines up to the next that begins with "%", and leaves that one to be read. The
// stream stands at the start of a line.
bool SkipToPercentLine(FFs& program) {
  int last = '\n';
  for (ByteView bytes; !(bytes = program.Available()).empty();) {
    const auto* percent = static_cast<const uint8_t*>(std::memchr(bytes.data(), '%', bytes.size()));
    if (!percent) {
      last = bytes.back();
      program.Consume(bytes.size());
      continue;
    }
    const size_t skipped = percent - bytes.data();
    const int before = skipped > 0 ? bytes[skipped - 1] : last;
    if (before == '\n' || before == '\r') {
      program.Consume(skipped);
      return true;
    }
    last = '%';
    program.Consume(skipped + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string_view> DscCommentFinder::NextComment() {
  while (SkipToPercentLine(program_) && FFS_ReadLine(program_, line_, kMaxLineLength)) {
    if (!line_.starts_with("%%")) continue;
    if (const std::optional<std::string_view> line = Nested(line_)) return line;
  }
  return std::nullopt;
}

// The line, unless it lies in an embedded document.
std::optional<std::string_view> DscCommentFinder::Nested(std::string_view line) {
  if (line.starts_with("%%BeginDocument")) ++nesting_;
  if (line.starts_with("%%EndDocument") && nesting_ > 0) --nesting_;
  return nesting_ == 0 ? std::optional(line) : std::nullopt;
}

std::optional<std::string_view> DscCommentFinder::NextLine(bool header_only) {
  while (FFS_ReadLine(program_, line_, kMaxLineLength)) {
    // The control-D that ends a job, which a spooler may send before one, is no program text.
    std::string_view line = line_;
    line.remove_prefix(std::min(line.find_first_not_of('\x04'), line.size()));
    if (line.empty()) continue;
    if (header_only && !Contains("\x1B%@", line.substr(0, 1))) break;
    if (const std::optional<std::string_view> outside = Nested(line)) return outside;
  }
  return std::nullopt;
}

std::optional<std::string_view> DscCommentFinder::Find(std::string_view comment, bool header_only) {
  while (const std::optional<std::string_view> line =
             header_only ? NextLine(true) : NextComment()) {
    if (line->starts_with(comment)) return line->substr(comment.size());
  }
  return std::nullopt;
}

std::optional<GxRect> PSUTIL_GetPageBBox(const Ref<FFs>& document) {
  std::optional<GxRect> box;
  const auto error = rt_seh_filter([&] {
    box = FindBox(document, kBoundingBox);
    if (!box) box = FindBox(document, "%ADO_ImageableArea:");
  });
  return error ? std::nullopt : box;
}

std::optional<GxRect> PSUTIL_GetPaper(const Ref<FFs>& document) {
  std::optional<GxRect> paper;
  const auto error = rt_seh_filter([&] { paper = FindPaper(document); });
  return error ? std::nullopt : paper;
}

Ref<ColorProfile> PSUTIL_ReadICCProfile(const Ref<FFs>& document) {
  Ref<ColorProfile> profile;
  const auto error = rt_seh_filter([&] {
    const Ref<FFs> program = PSUTIL_OpenPostScript(document);
    if (!program || !AsText(program->Available()).starts_with("%!PS")) return;
    if (!DscCommentFinder(*program).FindInHeader("%%BeginICCProfile")) return;
    const std::vector<uint8_t> data = ReadHexComments(*program);
    if (AcceptsDocumentProfile(data)) profile = ColorMgr::Current().OpenProfileFromMemory(data);
  });
  if (error && error->code == Error::LimitCheck)
    rt_Warningf("ICC profile refused: it holds more than %llu bytes", uint64_t{kMaxProfileSize});
  return error ? nullptr : profile;
}

}  // namespace veltrip
