// A font program read by FreeType: TrueType, OpenType, Type 1, CFF or CID-keyed.
// It turns codes into glyph indexes; the shapes come from a face that its clones share.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/fnt.h"
#include "font/font_face.h"

namespace veltrip {

// Whether a font of that name builds its glyphs with hinting instructions, as some CJK fonts do.
bool FntFT_NeedsHinting(std::string_view name);

class FntFT final : public Fnt {
  GCO_CLASS(FntFT, Fnt);

 public:
  // Null when the file cannot be opened or is no font.
  static Ref<FntFT> New(const std::string& path) { return OpenFile(path, 0); }
  static Ref<FntFT> OpenFile(const std::string& path, int face_index);
  // Copies the data. Raises "freetypeerror" when it is no font.
  static Ref<FntFT> OpenMemory(std::span<const uint8_t> data, bool glyph_names_wanted,
                               bool symbolic);

  FntFT(std::shared_ptr<FontFace> face, bool from_file, bool glyph_names_wanted, bool symbolic);

  // A font on the same face that has no encoding applied yet.
  Ref<FntFT> Clone();

  int GetFontId() const override { return 1; }
  bool HasWidths() const override { return true; }
  double GetWidth(int code) override;
  GlyphOutlinePtr GetGlyphOutline(int code) override;
  GlyphBitmapPtr GetGlyphBitmap(int code, int depth) override;
  GlyphBitmapPtr GetGlyphBitmapBold(int code, int depth) override;
  GlyphBitmapPtr GetGlyphBitmapVariant(int code, int depth) override;
  // The face's own encoding; null with a character set, or without glyph names.
  CharEnc* GetEncoding() override;

  // Selects the glyph of each code by its name; each is looked up when the code is first used.
  // False when the font takes no encoding: it has a character set or is a symbolic TrueType font.
  bool ApplyEncoding(const CharEnc* encoding);
  // False, and the code gets the space glyph, when the face has no glyph of that name.
  bool SetGlyphForCode(int code, std::string_view glyph_name);
  // Whether the code selects a glyph other than .notdef.
  bool HasGlyph(int code) const { return GlyphIndex(code) > 0; }

  // From now on codes are glyph indexes; in a CID-keyed program, wrapped or bare, they are CIDs.
  void SetIdentityGlyphs() { selection_ = Selection::kIdentity; }
  // From now on codes index this table; those beyond its end select glyph 0.
  void SetCidToGidMap(std::vector<uint16_t> table);
  // For each glyph of the face, the highest code that selects it in the character map, or 0.
  std::vector<uint16_t> GetGlyphCodes() const;

  void SetHinting(bool on) { hinting_ = on; }
  void SetSyntheticBold();
  void SetSyntheticItalic();

 private:
  enum class Selection { kByCode, kIdentity, kByCidTable };
  static constexpr int kNoGlyph = -1;

  void DescribeFace(bool symbolic);
  void ChooseCharMap(bool symbolic);
  int GlyphIndex(int code) const;
  void LookUpNamedGlyph(int code) const;
  void LookUpNamedGlyphs() const;
  int CharacterGlyph(int character) const;
  int GlyphNamed(std::string_view name) const;
  int SpaceGlyph();
  int UnicodeGlyph(char16_t character) const;
  int SfntGlyphFor(std::string_view name) const;
  int Type1GlyphFor(std::string_view name) const;
  GlyphStyle Style(bool bold, bool slant) const;
  GlyphBitmapPtr Bitmap(int code, int depth, const GlyphStyle& style);

  // Where the bitmaps that the font handed out last are kept, one for each slot of glyph indexes,
  // all of one variant under one matrix. Running text asks for a few glyphs again and again, and
  // finds them here without the face's lock and a search of the thread's cache. It holds no bitmap
  // itself, and forgets its places when the thread's cache starts afresh.
  class RecentBitmaps {
   public:
    // Null when the slot holds another glyph, or the table another variant, matrix or life.
    const GlyphBitmapPtr* Find(int glyph, uint32_t variant, const GxMatrix& matrix,
                               uint64_t life) const;
    void Note(int glyph, uint32_t variant, const GxMatrix& matrix,
              const FontFace::KeptBitmap& kept);

   private:
    static constexpr size_t kSlots = 256;

    struct Entry {
      int glyph = kNoGlyph;
      const GlyphBitmapPtr* bitmap = nullptr;
    };

    bool Holds(uint32_t variant, const GxMatrix& matrix, uint64_t life) const {
      return life == life_ && variant == variant_ &&
             linear_ == std::array{matrix.a, matrix.b, matrix.c, matrix.d};
    }

    uint32_t variant_ = 0;
    std::array<double, 4> linear_{};  // of the matrix
    uint64_t life_ = 0;               // of the thread's cache; none has 0
    std::array<Entry, kSlots> entries_;
  };

  std::shared_ptr<FontFace> face_;
  bool from_file_ = false;
  bool glyph_names_wanted_ = false;
  int char_map_ = -1;           // index among the face's character maps
  int symbol_code_offset_ = 0;  // added to codes for a Microsoft Symbol map, as 0xF000
  Selection selection_ = Selection::kByCode;
  // Filled as codes are used, from the names that ApplyEncoding left to look up.
  mutable std::array<uint16_t, kEncodingSize> code_to_glyph_{};  // 0: not set
  mutable std::bitset<kEncodingSize> names_to_look_up_;
  std::vector<std::string_view> applied_names_;  // by code, once an encoding is applied
  Ref<const CharEnc> applied_encoding_;          // owns the names
  std::vector<uint16_t> cid_to_glyph_;
  std::optional<int> space_glyph_;  // of the face, once looked up
  bool hinting_ = false;
  bool synthetic_bold_ = false;
  bool synthetic_slant_ = false;
  RecentBitmaps recent_bitmaps_;
};

}  // namespace veltrip
