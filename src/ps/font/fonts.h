// What the text operators keep for one interpreter: the glyph caches, and the state that passes
// between an operator and the procedures it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "font/ft_library.h"
#include "font/glyph.h"
#include "font/glyph_cache.h"
#include "geometry/pth.h"
#include "ps/core/context.h"

namespace veltrip {

struct DriverFontRequest;

// A glyph that is drawn from an outline.
struct PsGlyph {
  Ref<Pth> outline;  // never changed; null when there is nothing to draw
  GxPoint advance;
  GxRect box;
  uint64_t identity = 0;  // equal for glyphs of the same outline

  // Finishes a glyph whose outline has just been built.
  void Seal(uint64_t glyph_identity);
  size_t MemorySize() const;
};

// The keys that are read for every string shown. Looking them up by name is so quick that nothing
// about a font dictionary needs to be remembered, or forgotten when it changes.
struct FontKeys {
  explicit FontKeys(PsVm& vm);

  const PsName& font_type;
  const PsName& font_matrix;
  const PsName& encoding;
  const PsName& char_strings;
  const PsName& private_dict;
  const PsName& device;
  const PsName& embed;
  const PsName& orig_font;
  const PsName& next_font;
  const PsName& sfnts;
  const PsName& notdef;
};

class PsFonts final : public PsService {
 public:
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kFonts;
  static constexpr int kMaxGlyphDepth = 16;
  static constexpr int kMaxLoadDepth = 16;

  // The character that `cshow` has handed to its procedure, and the font that it belongs to.
  struct HandedCharacter {
    const PsDict* font = nullptr;
    char32_t code = 0;
  };

  explicit PsFonts(PsiContext& ctx);
  ~PsFonts() override;

  // A number that no other font program of this interpreter has.
  uint64_t NewIdentity();
  const FtLibrary& Rasterizer() { return rasterizer_ ? *rasterizer_ : rasterizer_.emplace(); }
  void OnRestore(size_t depth, PsLevel first_level) override;

  const FontKeys keys;
  // Both are keyed by what a glyph is made from, so a changed or restored font simply misses.
  GlyphCache<PsGlyph> outlines;
  GlyphCache<GlyphBitmapPtr> masks;

  GxPoint char_width;   // as `setcharwidth` and `setcachedevice` leave it
  int glyph_depth = 0;  // glyph procedures that are running
  int load_depth = 0;   // fonts and CMaps that are being loaded
  std::optional<HandedCharacter> handed_character;
  std::unique_ptr<DriverFontRequest> driver_font;  // the one last set in the driver

 private:
  std::optional<FtLibrary> rasterizer_;
  uint64_t identity_count_ = 0;
};

inline PsFonts& PSFONT(PsiContext& ctx) { return ctx.Get<PsFonts>(); }

// The identity of a glyph that is made from `description` by the font program `program`.
uint64_t GlyphIdentity(uint64_t program, ByteView description);

}  // namespace veltrip
