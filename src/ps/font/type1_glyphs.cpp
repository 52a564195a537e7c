/*
 * Turns charstrings into outlines, and keeps them in a cache keyed by an identity of the font
 * program and the bytes of the charstring. A Type 1 font passes its charstring in, while a CIDFont
 * looks it up by CID along with the FDArray font whose Private dictionary and matrix apply. The
 * font's scale is no part of the key, so scalings share outlines, and the matrix of a CID glyph is
 * returned beside it.
 */
#include "ps/font/type1_glyphs.h"

#include "ps/font/charstring.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

constexpr double kUnitsPerEm = 1000;

// Marks the dictionary that all copies and scalings of one font program share.
class ProgramIdentity final : public Generic {
  GCO_CLASS(ProgramIdentity, Generic);

 public:
  explicit ProgramIdentity(uint64_t value) : value_(value) {}

  // The first request attaches a new number to the dictionary and later ones read it back, so the
  // number follows the dictionary and not its contents.
  static uint64_t Of(PsFonts& fonts, PsDict& dict) {
    if (const auto* known = Cast<ProgramIdentity>(dict.GetAttached())) return known->value_;
    const uint64_t value = fonts.NewIdentity();
    dict.SetAttached(Make<ProgramIdentity>(value), PsDict::Attachment::kLasting);
    return value;
  }

 private:
  uint64_t value_ = 0;
};

PsDict* PrivateOf(PsFonts& fonts, const PsDict& font) {
  const PsObject* entry = font.Find(fonts.keys.private_dict);
  return entry && entry->IsDict() ? &entry->AsDict() : nullptr;
}

PsGlyph CachedGlyph(PsiContext& ctx, const CharStringFont& font, ByteView charstring) {
  PsFonts& fonts = PSFONT(ctx);
  // Copies of a font share one Private dictionary and so one identity. Without it, the identity
  // falls to the font's own dictionary, and each copy fills the cache for itself.
  PsDict& shared = font.private_dict ? *font.private_dict : font.font.AsDict();
  // Since the bytes are in the key, a glyph redefined under the same name gets a new outline.
  const GlyphKey key = {GlyphIdentity(ProgramIdentity::Of(fonts, shared), charstring)};
  if (const PsGlyph* cached = fonts.outlines.Find(key)) return *cached;
  PsGlyph glyph = PSFONT_RunCharString(ctx, font, charstring);
  glyph.Seal(key.glyph);
  return fonts.outlines.Insert(key, glyph, glyph.MemorySize());
}

struct CidEntry {
  uint32_t font_index = 0;  // into FDArray
  ByteView charstring;      // empty when the font lacks the glyph
};

CidEntry FindCid(const PsDict& font, ByteView glyph_data, uint32_t cid) {
  // With a CIDCount of 100, CID 100 becomes 0. Without a CIDCount, every CID does.
  if (std::cmp_greater_equal(cid, font.GetInt("CIDCount", 0))) cid = 0;
  const int fd_bytes = font.GetInt("FDBytes", 0);
  // Each string of the directory starts with the FDArray index, FDBytes long, and the charstring
  // follows it.
  if (const PsObject* directory = font.Find("GlyphDirectory")) {
    const std::optional<ByteView> text = PSFONT_CIDGlyphString(*directory, cid);
    if (!text) return {};
    const uint32_t font_index = PSFONT_ReadIndexField(*text, 0, fd_bytes);
    return {font_index, text->subspan(fd_bytes)};
  }
  const int gd_bytes = font.GetInt("GDBytes", 0);
  const int64_t entry_size = int64_t{fd_bytes} + gd_bytes;
  // With a map at 100, FDBytes 1 and GDBytes 3, CID 5 has its entry at 120: the index at 120, the
  // start at 121. The end is the next entry's start, at 125. The 64-bit sizes keep the product
  // from overflowing.
  const int64_t entry = font.GetInt("CIDMapOffset", 0) + cid * entry_size;
  const uint32_t start = PSFONT_ReadIndexField(glyph_data, entry + fd_bytes, gd_bytes);
  const uint32_t end = PSFONT_ReadIndexField(glyph_data, entry + entry_size + fd_bytes, gd_bytes);
  return {PSFONT_ReadIndexField(glyph_data, entry, fd_bytes),
          PSFONT_DataRange(glyph_data, start, end)};
}

// Some CIDFonts divide by a thousand both in their own matrix and in those of FDArray.
GxMatrix MatrixOfPart(PsiContext& ctx, const PsFont& font, const PsDict& part) {
  const PsObject* entry = part.Find(PSFONT(ctx).keys.font_matrix);
  if (!entry) return {};
  GxMatrix matrix = PSMATRIX_Get(*entry);
  // A matrix that would collapse the glyph to a point counts as missing, and the identity is used.
  if (matrix.Linear() == GxMatrix::Scaling(0, 0)) return {};
  // Two factors of 0.001 would shrink the glyph a thousandfold too far, so this one is brought
  // back to 1.
  if (PSFONT_IsSmallMatrix(matrix) && font.HasSmallUnits(ctx))
    matrix.Scale(kUnitsPerEm, kUnitsPerEm);
  return matrix;
}

}  // namespace

PsGlyph PSFONT_Type1Outline(PsiContext& ctx, const PsFont& font, ByteView charstring) {
  return CachedGlyph(ctx, {font.object, PrivateOf(PSFONT(ctx), font.Dict()), font.char_strings},
                     charstring);
}

PlacedGlyph PSFONT_CIDGlyphOutline(PsiContext& ctx, const PsFont& font, uint32_t cid) {
  const ByteView glyph_data = font.Dict().GetString("GlyphData").value_or(ByteSpan());
  CidEntry entry = FindCid(font.Dict(), glyph_data, cid);
  // The whole entry is replaced, because CID 0 may belong to another FDArray font. If it is empty
  // too, the font is invalid.
  if (entry.charstring.empty()) entry = FindCid(font.Dict(), glyph_data, 0);
  const std::span<const PsObject> parts = PSFONT_Require(font.Dict(), "FDArray").AsArray();
  if (entry.charstring.empty() || entry.font_index >= parts.size()) ERR_Raise(PSE::invalidfont);
  const PsObject part = parts[entry.font_index];
  // The Private dictionary is the part's own, so equal charstrings in parts with different ones
  // are cached apart.
  const CharStringFont source = {part, PrivateOf(PSFONT(ctx), part.AsDict()), nullptr, glyph_data};
  return {CachedGlyph(ctx, source, entry.charstring), MatrixOfPart(ctx, font, part.AsDict())};
}

// A dictionary is searched by integer key and an array by position. Elements that are not strings,
// null included, count as absent.
std::optional<ByteView> PSFONT_CIDGlyphString(const PsObject& directory, uint32_t index) {
  const PsObject* entry = nullptr;
  if (directory.IsDict())
    entry = directory.AsDict().Find(PsObject::Integer(static_cast<int32_t>(index)));
  if (directory.IsArray() && index < directory.Length()) entry = &directory.At(index);
  if (!entry || !entry->IsString()) return std::nullopt;
  return entry->AsString();
}

}  // namespace veltrip
