// The TrueType program behind a Type 42 font or a CIDFont of type 2, or behind a font file that is
// not PostScript. It keeps nothing in virtual memory, so it outlasts `restore`.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ps/font/type1_glyphs.h"

namespace veltrip {

class FontFace;
struct FontFile;
struct GlyphStyle;

class Type42 final : public Generic {
  GCO_CLASS(Type42, Generic);

 public:
  // The one that the font and its scalings share. Null when the font has no usable program.
  static Ref<Type42> Of(PsiContext& ctx, const PsFont& font);
  // Null when the file is no font. Attach the result to the font's CharStrings.
  static Ref<Type42> NewFromFile(PsiContext& ctx, const FontFile& file);

  explicit Type42(PsiContext& ctx);

  // Glyph 0 and glyphs that cannot be loaded have no outline.
  PlacedGlyph GetOutline(PsiContext& ctx, const PsFont& font, int glyph);
  bool IsFromFile() const { return !tag_.sfnts; }
  // Whether glyphs are fitted to the pixels, for which they must come from GetBitmap.
  bool IsHinted() const { return hinting_; }
  // `matrix` maps the space of GetOutline's outline to pixels.
  GlyphBitmapPtr GetBitmap(const PsFont& font, int glyph, const GxMatrix& matrix, int depth);

  // These give 0, or an empty name, when there is no such glyph.
  int CharIndex(char32_t code) const;
  int GlyphIndexByName(std::string_view name) const;
  std::string_view GlyphName(int glyph) const;
  // Through the font's CIDMap, if it has one.
  static int GlyphOfCid(const PsDict& font, uint32_t cid);

 private:
  // Tells cheaply that a dictionary still has the program that it had.
  struct Tag {
    const PsObject* sfnts = nullptr;
    size_t length = 0;
    uint32_t serial = 0;

    friend bool operator==(const Tag&, const Tag&) = default;
  };

  void Open(const PsDict& font, Buffer<uint8_t> program);
  bool Reload(const PsDict& font);
  bool Matches(const PsDict& font, ByteView program) const;
  GlyphStyle Style() const;

  std::shared_ptr<FontFace> face_;
  uint64_t identity_ = 0;
  uint64_t checksum_ = 0;
  Tag tag_;
  bool uses_glyph_directory_ = false;
  PsObject glyph_directory_;  // only while a glyph is being loaded
  bool hinting_ = false;
  bool bold_ = false;
  bool slant_ = false;
};

}  // namespace veltrip
