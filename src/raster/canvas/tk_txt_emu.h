// Draws text without help from the back end: each glyph as a small image, or as a path that is
// filled, stroked or gathered for the clip.
#pragma once

#include "raster/canvas/tk_plugins.h"

namespace veltrip {

class tk_TXTEmu final : public tk_TXT {
 public:
  // Declines only when neither the state's font nor a substitute has glyphs.
  bool ShowText(tk_Canvas& canvas, const tk_TextRun& run) override;
  void EndText(tk_Canvas& canvas) override;

 private:
  void ChooseFont(const Ref<Fnt>& wanted);
  void ShowGlyph(tk_Canvas& canvas, int code, GxPoint origin);

  Ref<Fnt> wanted_;  // the state's font when last seen
  Ref<Fnt> font_;    // that, or its substitute
};

}  // namespace veltrip
