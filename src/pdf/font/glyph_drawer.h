// What a Type 3 font needs of the content-stream interpreter: to have a glyph procedure run.
#pragma once

namespace veltrip {

class PdfDictionary;
class PdfStream;

class GlyphDrawer {
 public:
  virtual void RunGlyph(PdfDictionary* resources, PdfStream& procedure) = 0;

 protected:
  ~GlyphDrawer() = default;
};

}  // namespace veltrip
