// A single-byte font encoding: for each of the 256 codes a glyph name, a Unicode value and the
// glyph's position in the width tables of the standard fonts.
#pragma once

#include <bitset>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "font/builtin_encodings.h"
#include "font/glyph_name_index.h"
#include "runtime/object.h"

namespace veltrip {

struct StdFontRecord;

class CharEnc : public Generic {
  GCO_CLASS(CharEnc, Generic);

 public:
  // In the Unicode table: a name that stands for no known character.
  static constexpr char16_t kNoUnicode = 0xFFFF;

  // A built-in encoding, or an empty one for kCustom and kNone.
  static Ref<CharEnc> New(EncodingNumber number);
  static Ref<CharEnc> NewFromNames(const GlyphNames& names);
  // kNone for "Identity...", kCustom when the name is unknown.
  static EncodingNumber NumberFromName(std::string_view name);
  static std::string_view NameOfNumber(EncodingNumber number);
  // Of Standard, Symbol and ZapfDingbats the one that has most of its glyphs; else kNone.
  static EncodingNumber GuessEncoding(const CharEnc& encoding);

  explicit CharEnc(EncodingNumber number);

  EncodingNumber GetNumber() const { return number_; }
  void SetNumber(EncodingNumber number) { number_ = number; }
  bool IsCustom() const { return !IsBuiltIn(number_); }
  // Whether SetGlyph was ever called.
  bool HasCustomNames() const { return has_custom_names_; }
  // Codes with a name other than .notdef.
  int GetNamedCount() const;
  // The names set that have no Unicode value. When there are none: minus those that the reference
  // list lacks.
  int CountUnmapped() const;

  // Each name is followed by a zero byte, and lives as long as the encoding.
  const GlyphNames& GetGlyphNames() const { return names_; }
  // Indexes into StdFontRecord::widths; that of the space for a glyph the standard fonts lack.
  const CodeTable& GetBaseCodes() const { return base_codes_; }
  const CodeTable& GetUnicodeTable() const { return unicode_; }
  // The lowest code with that name.
  std::optional<int> CodeOfGlyph(std::string_view name) const;
  // Ascending; valid until the next SetGlyph.
  std::span<const uint16_t> CodesOfGlyph(std::string_view name) const;

  // Names a code in 0..255, or unnames it, and returns the Unicode value stored.
  char16_t SetGlyph(int code, std::string_view name);
  // Reads names such as "g65" or "G41" as character codes and renames those glyphs.
  void ResolveCodedNames();

 private:
  const GlyphNameIndex& Index() const;

  EncodingNumber number_ = EncodingNumber::kNone;
  GlyphNames names_{};
  CodeTable base_codes_{};
  CodeTable unicode_{};
  std::forward_list<std::string> name_pool_;
  mutable std::optional<GlyphNameIndex> index_;
  bool has_custom_names_ = false;
  std::bitset<kEncodingSize> outside_;  // known characters that the reference list lacks
};

// The encoding of one of the 14 standard fonts, which also knows the widths.
class StdFontEnc final : public CharEnc {
  GCO_CLASS(StdFontEnc, CharEnc);

 public:
  // Null when it is no standard font. The names that are not empty replace the font's own.
  static Ref<StdFontEnc> New(std::string_view font_name, const GlyphNames* names);

  explicit StdFontEnc(const StdFontRecord& font);

  std::string_view GetFontName() const;
  uint32_t GetFontFlags() const;
  // By code, in thousandths of the em.
  CodeTable GetWidths() const;

 private:
  const StdFontRecord& font_;
};

}  // namespace veltrip
