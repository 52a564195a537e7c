// What the comments of a PostScript document say before it runs: its page box, its paper and its
// embedded colour profile. Each function answers nothing for every problem, and never raises.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "color/color_profile.h"
#include "geometry/rect.h"
#include "stream/ffs.h"

namespace veltrip {

// Finds comment lines that do not belong to an embedded document.
class DscCommentFinder {
 public:
  explicit DscCommentFinder(FFs& program) : program_(program) {}

  // What follows `comment` on the next line that starts with it; good until the next search.
  std::optional<std::string_view> FindAnywhere(std::string_view comment) {
    return Find(comment, false);
  }
  // The same, but the search ends at the first line of program text.
  std::optional<std::string_view> FindInHeader(std::string_view comment) {
    return Find(comment, true);
  }
  // The next line that is not empty, with the same limits.
  std::optional<std::string_view> NextLine(bool header_only);
  // The next line that begins with "%%", passing over the program's text as bytes.
  std::optional<std::string_view> NextComment();

 private:
  std::optional<std::string_view> Find(std::string_view comment, bool header_only);
  std::optional<std::string_view> Nested(std::string_view line);

  static constexpr size_t kMaxLineLength = 255;
  FFs& program_;
  std::string line_;
  int nesting_ = 0;
};

// `document` is the stream as it came, with any wrappers; it must be seekable, and its position is
// undefined afterwards.
std::optional<GxRect> PSUTIL_GetPageBBox(const Ref<FFs>& document);
// The paper that the media comments of a print job name, at the origin; nothing for an EPS file.
std::optional<GxRect> PSUTIL_GetPaper(const Ref<FFs>& document);
// Opened by the calling thread's colour manager.
Ref<ColorProfile> PSUTIL_ReadICCProfile(const Ref<FFs>& document);

}  // namespace veltrip
