/*
 * Recognises structuring comments by how they begin, and updates the page, the custom colours or
 * the font list. The text arrives without its first percent sign, so the prefixes here have just
 * one. Some comments depend on earlier ones: a continuation line counts only within a custom
 * colour list, and an included font only after a matching creator line.
 */
#include "ps/graphics/dsc_comments.h"

#include <cmath>

#include "ps/graphics/graphics.h"
#include "ps/graphics/ps_color.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr double kMaxBoxCoordinate = 250000;
constexpr size_t kMaxFontNameLength = 255;
constexpr std::string_view kIncludedFont = "%IncludeResource: font ";
constexpr std::string_view kContinuation = "%+";

}  // namespace

void PsComments::OnComment(std::string_view text) {
  ReadCustomColors(text);
  if (ctx_.device.caps.comments) {
    DvStringArgs comment;
    comment.text = text;
    ctx_.device.Send(DvRequest::kComment, comment);
  }
  if (text.starts_with("%BoundingBox:") || text.starts_with("%PageBoundingBox:")) {
    ReadBox(text.substr(text.find(':') + 1));
  } else if (text.starts_with("%BeginDocument")) {
    ++embedded_documents_;
  } else if (text.starts_with("%EndDocument")) {
    // An end without a beginning is ignored, so the count cannot go below zero and let a later
    // embedded box through.
    if (embedded_documents_ > 0) --embedded_documents_;
  } else if (text.starts_with("%Creator:")) {
    from_windows_driver_ = Contains(text, "PScript") && Contains(text, ".dll");
  } else if (from_windows_driver_ && text.starts_with(kIncludedFont)) {
    included_fonts_.emplace(Trim(text.substr(kIncludedFont.size(), kMaxFontNameLength)));
  }
}

// Only the continuation lines are read.
void PsComments::ReadCustomColors(std::string_view text) {
  if (in_custom_colors_ && text.starts_with(kContinuation)) {
    CSPACE_AddCustomColor(ctx_, text.substr(kContinuation.size()));
  } else {
    // Any comment other than a continuation line ends the list, unless it starts a new one.
    in_custom_colors_ = text.starts_with("%CMYKCustomColor:");
  }
}

void PsComments::ReadBox(std::string_view numbers) {
  // A box inside an embedded document describes that document, not the page.
  if (embedded_documents_ > 0) return;
  GxIRect box;
  for (int32_t* edge : {&box.x0, &box.y0, &box.x1, &box.y1}) {
    const std::optional<double> value = ParseDouble(TakeWord(numbers));
    // All four numbers must be valid before anything is stored, so "(atend)" or a partial box
    // leaves the last box as it was.
    if (!value || std::fabs(*value) > kMaxBoxCoordinate) return;
    *edge = TruncateToPixel(*value);
  }
  last_box_ = box;
  // An origin that the host has fixed is part of the default matrix from the start.
  if (ctx_.device.caps.box_shift && !ctx_.page.origin) ShiftPage(box);
}

void PsComments::ShiftPage(const GxIRect& box) {
  PsGraphics& graphics = PSGX(ctx_);
  GxMatrix& ctm = graphics.Block().ctm;
  // The origin moves only once while comment_origin is set. With a box of 100 50 300 250 the page
  // shifts by -100 and -50, and a page box that follows does not shift it again.
  if (!graphics.comment_origin) {
    graphics.comment_origin = GxIPt{box.x0, box.y0}.ToPoint();
    ctm.Translate(-box.x0, -box.y0);
  }
  if (ctx_.device.caps.box_flip && ctx_.job.showpage_count > 0) ctm.Translate(0, -box.y1);
}

}  // namespace veltrip
