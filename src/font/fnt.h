// The format-independent font that text is drawn with: names, style, widths, code maps and glyphs.
// The base class gives neutral answers; font programs and PDF fonts fill in what they can.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "font/char_enc.h"
#include "font/char_map.h"
#include "font/charset.h"
#include "font/font_flags.h"
#include "font/glyph.h"
#include "geometry/matrix.h"
#include "runtime/object.h"

namespace veltrip {

class FFs;

enum class FontKind : int32_t {
  kComposite = 0,  // codes of one or more bytes select CIDs
  kType1 = 1,      // a program that is not an sfnt: Type 1, CFF, CID-keyed
  kTrueType = 2,   // an sfnt: TrueType or OpenType
  kType3 = 3,      // glyphs are content streams
};

// How a glyph sits in vertical writing, in text space.
struct VerticalMetrics {
  double w1 = 0;  // the advance along y
  double vx = 0;  // from the horizontal origin to the vertical one
  double vy = 0;
};

class Fnt : public Generic {
  GCO_CLASS(Fnt, Generic);

 public:
  static constexpr SlotCounts kSlots{7, 40};
  static constexpr size_t kMaxNameLength = 127;

  static Ref<Fnt> New();
  // The font_flag bits that a name implies. Style words count only after the first '-'.
  static uint32_t StyleFlagsFromName(std::string_view name);

  bool IsSame(const Fnt* other) const { return this == other; }
  FontKind GetKind() const { return kind_; }
  // Without a leading '/'. The text is followed by a zero byte.
  std::string_view GetName() const;
  // Keeps the first kMaxNameLength bytes.
  void SetName(std::string_view name);
  // The standard font to draw with when this one has no glyphs.
  std::string_view GetSubstituteName() const;
  // Tells fonts of different sources apart, though not uniquely; 0 while there is no program.
  virtual int GetFontId() const { return 0; }

  // Whether any of the font_flag bits is set.
  bool TestFlags(uint32_t mask) const { return (flags_ & mask) != 0; }
  void SetFlags(uint32_t mask, bool on) { flags_ = on ? flags_ | mask : flags_ & ~mask; }

  // Glyph space to text space.
  const GxMatrix& GetFontMatrix() const { return font_matrix_; }
  // Text space to device pixels, for the glyphs asked for next. Its translation is not used.
  const GxMatrix& GetRenderMatrix() const { return render_matrix_; }
  void SetRenderMatrix(const GxMatrix& matrix) { render_matrix_ = matrix; }

  // Metrics, all in text space.
  const GxRect& GetBox() const { return box_; }
  virtual bool HasWidths() const { return false; }
  virtual double GetWidth(int /*code*/) { return 0; }
  // For a code that already went through the code widener.
  virtual double GetWidthOfMapped(int code) { return GetWidth(code); }
  virtual double GetAvgWidth() const { return 0; }
  virtual VerticalMetrics GetVerticalMetrics(int code);

  // Glyphs under the render matrix; null when there is none. `depth` is 1 or 8. A glyph too large
  // for a bitmap still has its outline.
  bool HasGlyphShapes() const { return has_glyph_shapes_; }
  virtual GlyphOutlinePtr GetGlyphOutline(int /*code*/) { return nullptr; }
  virtual GlyphBitmapPtr GetGlyphBitmap(int /*code*/, int /*depth*/) { return nullptr; }
  // Emboldened, whatever the font's own style.
  virtual GlyphBitmapPtr GetGlyphBitmapBold(int /*code*/, int /*depth*/) { return nullptr; }
  // With no synthetic style.
  virtual GlyphBitmapPtr GetGlyphBitmapVariant(int /*code*/, int /*depth*/) { return nullptr; }

  // The program behind a font that is not one itself.
  bool HasFontFile() const { return has_font_file_; }
  virtual void LoadFontProgram(Ref<Fnt> /*program*/) {}
  virtual Fnt* GetProgramFont() const { return nullptr; }
  virtual Ref<FFs> OpenFontFile();

  EncodingNumber GetEncodingNumber() const;
  // Made on first use; null when the encoding number is kNone.
  virtual CharEnc* GetEncoding();

  // One of the charset values, negated for vertical writing.
  int GetCharset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }
  // 0 when the codes cannot be turned into Unicode, negative when that is doubtful.
  virtual int CanMapToUnicode() { return 1; }
  // Shown bytes to big-endian 16-bit codes. This and the maps below may be null.
  CharMap* GetCodeWidener() const { return code_widener_.get(); }
  // Shown bytes to native UTF-16.
  virtual CharMap* GetToUnicodeMap() { return to_unicode_map_.get(); }
  // Big-endian 16-bit codes to native UTF-16.
  virtual CharMap* GetWideToUnicodeMap() { return wide_to_unicode_map_.get(); }
  // Native UTF-16 to the font's codes.
  virtual CharMap* GetCodeMap() { return code_map_.get(); }
  // The font's codes to those of the built-in ZapfDingbats encoding.
  virtual CharMap* GetDingbatsCodeMap() { return nullptr; }

 protected:
  FontKind kind_ = FontKind::kComposite;
  std::string name_;  // may begin with '/'
  uint32_t flags_ = 0;
  GxMatrix font_matrix_ = GxMatrix::Scaling(0.001, 0.001);
  GxMatrix render_matrix_;
  GxRect box_;
  bool has_font_file_ = false;
  bool has_glyph_shapes_ = false;
  EncodingNumber encoding_number_ = EncodingNumber::kStandard;
  Ref<CharEnc> encoding_;
  int charset_ = charset::kNone;
  Ref<CharMap> code_widener_;
  Ref<CharMap> to_unicode_map_;
  Ref<CharMap> code_map_;
  Ref<CharMap> wide_to_unicode_map_;

  static void FillTables(MethodTables& tables);
};

}  // namespace veltrip
