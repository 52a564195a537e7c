// A device that writes down what it is asked to paint, and a font of square glyphs to paint with.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dv.h"

namespace veltrip {

using Calls = std::vector<std::string>;

// A stream prints doubles without trailing zeros, so 2.0 becomes "2" and 0.25 stays "0.25", as the
// tests expect.
inline std::string Spell(const GxRect& box) {
  std::ostringstream text;
  text << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
  return text.str();
}

// Can do everything with paths and nothing with text, until `answers` says otherwise.
class RecordingDevice final : public Dv {
  GCO_CLASS(RecordingDevice, Dv);

 public:
  Calls Take() { return std::exchange(calls_, {}); }

  int Query(DvQuery what) override {
    using enum DvQuery;
    // An answer set by a test wins, even when it is 0. Looking first with contains keeps
    // operator[] from adding entries.
    if (answers.contains(what)) return answers[what];
    if (what == kClipLevel || what == kMaxDashCount) return 16;
    // Relies on the order of the enumerators: what lies between these pairs is supported, and the
    // rest answers 0.
    return (what >= kButtCap && what <= kBevelJoin) ||
           (what >= kFillCurves && what <= kNonZeroFill);
  }
  std::optional<GxMatrix> GetDefaultMatrix() override { return GxMatrix(); }
  std::optional<GxRect> GetClipRect() override { return clip_rect; }
  DvProgress* GetProgress() override { return &progress; }

  void SetFillColor(const Clr& color) override {
    // The base class has to see the colour too; the override only adds the count.
    Dv::SetFillColor(color);
    ++colors_sent;
  }
  bool StrokePath(const Pth& path) override { return Note("stroke " + Spell(path.GetBBox())); }
  bool FillPath(const Pth& path) override { return Note("fill " + Spell(path.GetBBox())); }
  void SetClip(std::span<const ClipPath> paths) override {
    // Copies the list, since the span is valid only during the call.
    clip.assign(paths.begin(), paths.end());
    Note("clip " + std::to_string(paths.size()));
  }
  void InitClip() override { Note("initclip"); }
  // Offers `cell` to the image clipper, then the call without points that ends the image.
  void DrawImage(Image&, const ImageQuad&) override {
    const ImageClipper& clipper = GetAttributes().image_clipper;
    if (clipper && !cell.empty()) {
      cell_answers.push_back(clipper(cell, cell_color));
      cell_answers.push_back(clipper({}, {}));
    }
    Note(clipper ? "image in cells" : "image");
  }
  void FillMask(const GlyphBitmap&, GxPoint corner, GxPoint size) override {
    // The corner is the top left one with y pointing up: corner (10, 30) and size (10, 30) give
    // "mask 10 0 20 30".
    Note("mask " + Spell({corner.x, corner.y - size.y, corner.x + size.x, corner.y}));
  }
  bool ShowText(const TextRun& run) override { return Note("text " + TextOf(run)); }
  void ShowTextData(const TextRun& run) override { Note("data " + TextOf(run)); }

  // Support claimed by the device; tests fill it before the drawing that depends on it.
  std::map<DvQuery, int> answers;
  std::optional<GxRect> clip_rect;
  std::vector<ClipPath> clip;
  DvProgress progress;
  int colors_sent = 0;
  std::vector<GxIPt> cell;
  std::vector<double> cell_color;
  // Two entries for each clipped image with a cell: the answer for the cell, then the one for the
  // end.
  std::vector<bool> cell_answers;

 private:
  static std::string TextOf(const TextRun& run) { return {run.text.begin(), run.text.end()}; }
  bool Note(std::string call) {
    calls_.push_back(std::move(call));
    // True tells the caller that the device has done the painting, so that no fallback follows.
    return true;
  }

  Calls calls_;
};

// Every glyph is one em wide and a filled square, but 'T' is three ems tall.
class SquareFont final : public Fnt {
  GCO_CLASS(SquareFont, Fnt);

 public:
  SquareFont() { has_glyph_shapes_ = true; }

  bool HasWidths() const override { return true; }
  double GetWidth(int) override { return 1; }
  GlyphOutlinePtr GetGlyphOutline(int code) override {
    const GxRect box = BoxOf(code);
    auto outline = std::make_shared<GlyphOutline>();
    for (int i = 0; i < 5; ++i) {
      // The fifth point is the first corner again, which closes the contour. Points are in
      // subpixels, while `box` below stays in pixels.
      outline->points.push_back(GxIPt::Round(box.Corners()[i % 4] * kGlyphSubpixels));
    }
    outline->contour_sizes = {5};
    outline->tags.resize(5);
    outline->box = box;
    return outline;
  }
  GlyphBitmapPtr GetGlyphBitmap(int code, int) override {
    const GxIRect box = GxIRect::Enclosing(BoxOf(code));
    // No pixel bytes are set, because FillMask above records only the place and the size.
    return std::make_shared<GlyphBitmap>(
        GlyphBitmap{.width = box.Width(), .rows = box.Height(), .top = box.y1});
  }

 private:
  GxRect BoxOf(int code) const {
    // With a matrix that scales by 10, 'T' becomes 10 wide and 30 high.
    return GetRenderMatrix().TransformBBox({0, 0, 1, code == 'T' ? 3.0 : 1.0});
  }
};

}  // namespace veltrip
