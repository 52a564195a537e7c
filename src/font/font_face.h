// One FreeType face with the glyphs already loaded from it, addressed by glyph index; the bitmaps
// of all faces are kept together, on each thread, within one budget.
// Fonts share a face, and may take it to another thread with their document, so it locks itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/ft_library.h"
#include "font/glyph.h"
#include "font/glyph_cache.h"
#include "font/glyph_name_index.h"
#include "runtime/memory.h"

struct FT_FaceRec_;

namespace veltrip {

struct GlyphStyle {
  bool hinted = false;
  bool bold = false;
  bool slant = false;
};

// One of a face's character maps, by the identifiers of the sfnt format.
struct CharMapId {
  int platform = 0;
  int encoding = 0;

  friend bool operator==(const CharMapId&, const CharMapId&) = default;
};

// What a face says about itself.
struct FaceInfo {
  std::string family_name;
  std::string style_name;
  int glyph_count = 0;
  bool is_sfnt = false;
  bool fixed_pitch = false;
  bool italic = false;
  bool bold = false;
  GxRect box;  // in ems
  std::vector<CharMapId> char_maps;
  std::vector<bool> unicode_maps;  // which of those are read by Unicode value
  int default_char_map = -1;       // FreeType's choice
};

class FontFace {
 public:
  // Supplies the description of a glyph that is kept outside the font data; empty when there is
  // none. It is called from inside FreeType, so it must not raise. Such glyphs may change, and
  // are not cached.
  using GlyphSource = std::function<std::span<const uint8_t>(unsigned glyph)>;

  // The outlines of GetDesignGlyph are this many pixels to the em.
  static constexpr int kDesignSize = 1000;

  struct Glyph {
    GlyphOutlinePtr outline;  // null when the glyph cannot be loaded or is a single point
    double advance = 0;       // in ems
  };

  struct MappedCode {
    uint32_t code = 0;
    int glyph = 0;
  };

  // Null when FreeType finds no scalable font there.
  static std::shared_ptr<FontFace> OpenFile(const std::string& path, int face_index);
  static std::shared_ptr<FontFace> OpenMemory(Buffer<uint8_t> data, GlyphSource source = {});

  FontFace();
  ~FontFace();

  const FaceInfo& Info() const { return info_; }

  // The glyph of a code in one of the character maps; 0 when there is none.
  int CharIndex(int char_map, uint32_t code);
  // The first `limit` codes of a character map, ascending.
  std::vector<MappedCode> MappedCodes(int char_map, size_t limit);
  // The index to ask for to get the glyph of a CID; the CID itself in any other kind of font.
  int GlyphOfCid(int cid);
  // Empty when the glyph has no name. The text lives as long as the face.
  std::string_view GlyphName(int glyph);
  // The first glyph of that name.
  std::optional<int> GlyphIndexByName(std::string_view name);

  // Loaded once, whatever sizes it is drawn at.
  Glyph GetDesignGlyph(int glyph, const GlyphStyle& style);
  // `matrix` maps ems to pixels.
  GlyphOutlinePtr GetOutline(int glyph, const GxMatrix& matrix, const GlyphStyle& style);
  GlyphBitmapPtr GetBitmap(int glyph, const GxMatrix& matrix, const GlyphStyle& style, int depth);

  // Where this thread keeps a bitmap, which holds while the life of its cache stays the same.
  struct KeptBitmap {
    const GlyphBitmapPtr* bitmap = nullptr;
    uint64_t life = 0;
  };
  // As GetBitmap, and where the bitmap is kept; nowhere for a face whose glyphs may change.
  GlyphBitmapPtr GetBitmap(int glyph, const GxMatrix& matrix, const GlyphStyle& style, int depth,
                           KeptBitmap& kept);
  // The life of this thread's cache of bitmaps.
  static uint64_t BitmapLife();

 private:
  struct Incremental;

  bool ReadInfo();
  bool SelectCharMap(int char_map);
  void LoadGlyphNames();
  void LoadCidMap();
  Glyph Load(int glyph, int pixel_size, const GlyphStyle& style);
  Glyph DesignGlyph(int glyph, const GlyphStyle& style);
  Glyph DeviceGlyph(int glyph, const GxMatrix& matrix, const GlyphStyle& style);

  std::mutex mutex_;
  FtLibrary library_;
  Buffer<uint8_t> data_;
  std::unique_ptr<Incremental> incremental_;
  FT_FaceRec_* face_ = nullptr;
  FaceInfo info_;
  int pixel_size_ = 0;

  std::vector<std::string> name_texts_;
  std::vector<std::string_view> names_;
  std::optional<GlyphNameIndex> name_index_;
  std::optional<std::vector<uint16_t>> cid_to_glyph_;  // empty when CIDs need no mapping

  // Bitmaps are kept for all faces together, under this face's number.
  const uint64_t identity_;
  GlyphCache<Glyph> design_glyphs_;
  GlyphCache<GlyphOutlinePtr> outlines_;
};

}  // namespace veltrip
