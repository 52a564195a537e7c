#include "ps/io/dsc_sniff.h"

#include <vector>

#include "color/color_mgr.h"
#include "ps/io/ps_input.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr std::string_view kBoundingBox = "%%BoundingBox:";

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

// Lines of "% " and pairs of hexadecimal digits.
std::vector<uint8_t> ReadHexComments(FFs& program) {
  std::vector<uint8_t> bytes;
  std::string line;
  while (FFS_ReadLine(program, line) && (line.empty() || line.starts_with("% "))) {
    for (size_t i = 2; i + 1 < line.size(); i += 2) {
      const int high = HexDigitValue(line[i]);
      const int low = HexDigitValue(line[i + 1]);
      if (high >= 0 && low >= 0) bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
  }
  return bytes;
}

}  // namespace

std::optional<std::string_view> DscCommentFinder::Find(std::string_view comment, bool header_only) {
  constexpr size_t kMaxLineLength = 255;
  while (FFS_ReadLine(program_, line_, kMaxLineLength)) {
    if (line_.empty()) continue;
    if (header_only && !Contains("\x1B%@", {line_.data(), 1})) break;
    if (line_.starts_with("%%BeginDocument")) ++nesting_;
    if (line_.starts_with("%%EndDocument") && nesting_ > 0) --nesting_;
    if (nesting_ == 0 && line_.starts_with(comment)) {
      return std::string_view(line_).substr(comment.size());
    }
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

Ref<ColorProfile> PSUTIL_ReadICCProfile(const Ref<FFs>& document) {
  Ref<ColorProfile> profile;
  const auto error = rt_seh_filter([&] {
    const Ref<FFs> program = PSUTIL_OpenPostScript(document);
    if (!program || !AsText(program->Available()).starts_with("%!PS")) return;
    if (!DscCommentFinder(*program).FindInHeader("%%BeginICCProfile")) return;
    profile = ColorMgr::Current().OpenProfileFromMemory(ReadHexComments(*program));
  });
  return error ? nullptr : profile;
}

}  // namespace veltrip
