// What a running document's structuring comments say: its bounding boxes, its custom colours, and
// the fonts that a Windows printer driver included.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "geometry/rect.h"
#include "ps/core/context.h"

namespace veltrip {

class PsComments final : public PsService {
 public:
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kComments;

  explicit PsComments(PsiContext& ctx) : ctx_(ctx) {}

  void OnComment(std::string_view text) override;

  // Of the last valid bounding-box comment, in points.
  const std::optional<GxIRect>& LastBox() const { return last_box_; }
  bool IncludesFont(std::string_view name) const { return included_fonts_.contains(name); }

 private:
  void ReadCustomColors(std::string_view text);
  void ReadBox(std::string_view numbers);
  void ShiftPage(const GxIRect& box);

  PsiContext& ctx_;
  bool in_custom_colors_ = false;
  bool from_windows_driver_ = false;
  int embedded_documents_ = 0;
  std::optional<GxIRect> last_box_;
  std::set<std::string, std::less<>> included_fonts_;
};

}  // namespace veltrip
