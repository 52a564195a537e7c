/*
 * Opens the TrueType program held in a font's sfnts strings, or in a file, and gives its outlines,
 * bitmaps and glyph numbers. The opened object is attached to the dictionary that owns the
 * program, so scalings share it, and it is found again by a cheap tag or, failing that, by a
 * checksum. Glyphs kept in a GlyphDirectory are read through a member that is set just while an
 * outline or bitmap is fetched.
 */
#include "ps/font/type42.h"

#include "font/fnt_ft.h"
#include "font/font_catalogue.h"
#include "font/font_face.h"
#include "font/glyph_list.h"
#include "ps/font/charstring.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr size_t kMaxProgramSize = 256 << 20;

// Empty unless all elements are strings. One of odd length may end with a byte of padding.
Buffer<uint8_t> JoinStrings(std::span<const PsObject> sfnts) {
  Buffer<uint8_t> program;
  for (const PsObject& element : sfnts) {
    // The limit is tested before each string is added, so the last one accepted may carry the
    // total past it.
    if (!element.IsString() || program.size() > kMaxProgramSize) return {};
    const ByteView bytes = element.AsString();
    // Five bytes ending in 0 give four, and five ending in 7 stay whole. An empty string has an
    // even length, so back() is not reached.
    const bool padded = bytes.size() % 2 != 0 && bytes.back() == 0;
    program.append(bytes.first(bytes.size() - padded));
  }
  return program;
}

bool NameNeedsHinting(const PsDict& dict) {
  // Asked separately, because either name may call for hinting.
  return FntFT_NeedsHinting(PSFONT_FirstText(dict, {"FontName"})) ||
         FntFT_NeedsHinting(PSFONT_FirstText(dict, {"OrigFontName"}));
}

PsObject GlyphDirectoryOf(const PsDict& font) {
  const PsObject* directory = font.Find("GlyphDirectory");
  return directory ? *directory : PsObject();
}

// The bytes of a CIDMap may be spread over several strings, each with whole entries.
int ReadCidMap(std::span<const PsObject> strings, uint32_t cid, int entry_size) {
  // With strings of 10 bytes and entries of 2, CID 7 lies at offset 14, which is offset 4 of the
  // second string. A CID beyond the last string gives glyph 0.
  int64_t offset = int64_t{cid} * entry_size;
  for (const PsObject& string : strings) {
    if (std::cmp_less(offset, string.Length()))
      return SaturateCast<int>(PSFONT_ReadIndexField(string.AsString(), offset, entry_size));
    offset -= static_cast<int64_t>(string.Length());
  }
  return 0;
}

}  // namespace

Type42::Type42(PsiContext& ctx)
    : identity_(PSFONT(ctx).NewIdentity()), hinting_(ini_GetBool("FreeTypeHinting", false)) {}

Ref<Type42> Type42::Of(PsiContext& ctx, const PsFont& font) {
  const PsName& key = PSFONT(ctx).keys.sfnts;
  const PsObject* sfnts = font.Dict().Find(key);
  // A font without sfnts may have a Type42 attached to its CharStrings.
  if (!sfnts) return font.char_strings ? Cast<Type42>(font.char_strings->GetAttached()) : nullptr;
  if (!sfnts->IsArray()) return nullptr;

  PsDict& original = PSFONT_OriginalFont(ctx, font.Dict());
  const PsObject* original_sfnts = original.Find(key);
  // The original owns the program as long as the font still has the same sfnts array. A copy that
  // was given another array keeps its own.
  PsDict& owner = original_sfnts && original_sfnts->IsSameObject(*sfnts) ? original : font.Dict();
  // Compares without joining the strings. Bytes written into them later leave the tag as it is,
  // which is why GetOutline may call Reload.
  const Tag tag = {sfnts->AsArray().data(), sfnts->Length(), owner.Serial()};
  Ref<Type42> known = Cast<Type42>(owner.GetAttached());
  if (known && known->tag_ == tag) return known->face_ ? known : nullptr;

  Buffer<uint8_t> program = JoinStrings(sfnts->AsArray());
  // Another array with the same bytes keeps the object, and with it the identity under which its
  // outlines are cached.
  if (!known || !known->Matches(owner, program)) {
    known = Make<Type42>(ctx);
    known->Open(owner, std::move(program));
    // Attached even when the program did not open, so that the next call sees the missing face and
    // does not try again.
    owner.SetAttached(known, PsDict::Attachment::kLasting);
  }
  known->tag_ = tag;
  return known->face_ ? known : nullptr;
}

Ref<Type42> Type42::NewFromFile(PsiContext& ctx, const FontFile& file) {
  Ref<Type42> font = Make<Type42>(ctx);
  font->face_ = FontFace::OpenFile(file.path, file.face_index);
  font->bold_ = file.bold;
  font->slant_ = file.italic;
  return font->face_ ? font : nullptr;
}

void Type42::Open(const PsDict& font, Buffer<uint8_t> program) {
  // Must come before the program is moved away below. It is also set when opening fails, so the
  // same bytes are recognised later.
  checksum_ = GlyphIdentity(0, program);
  uses_glyph_directory_ = font.Has("GlyphDirectory");
  FontFace::GlyphSource source;
  if (uses_glyph_directory_) {
    // The directory is read at the time of the call, so one face serves copies with different
    // directories. The callback holds `this`, so the face must not be used once this object is
    // gone.
    source = [this](unsigned glyph) {
      return PSFONT_CIDGlyphString(glyph_directory_, glyph).value_or(ByteView());
    };
  }
  std::shared_ptr<FontFace> face = FontFace::OpenMemory(std::move(program), std::move(source));
  // A face opened earlier stays in use.
  if (!face) return;
  face_ = std::move(face);
  const PsObject* info = font.Find("FontInfo");
  hinting_ = hinting_ || FntFT_NeedsHinting(face_->Info().family_name) || NameNeedsHinting(font) ||
             (info && info->IsDict() && NameNeedsHinting(info->AsDict()));
}

// False when the font's program is still the one that was opened.
bool Type42::Reload(const PsDict& font) {
  const PsObject* sfnts = font.Find("sfnts");
  if (!sfnts || !sfnts->IsArray()) return false;
  Buffer<uint8_t> program = JoinStrings(sfnts->AsArray());
  if (Matches(font, program)) return false;
  Open(font, std::move(program));
  return true;
}

bool Type42::Matches(const PsDict& font, ByteView program) const {
  return uses_glyph_directory_ == font.Has("GlyphDirectory") &&
         checksum_ == GlyphIdentity(0, program);
}

GlyphStyle Type42::Style() const { return {hinting_, bold_, slant_}; }

PlacedGlyph Type42::GetOutline(PsiContext& ctx, const PsFont& font, int glyph) {
  // The outline is cached at design size. Fonts with small units take it as it is, and for others
  // it is divided so that the em becomes 1.
  const double unit = font.HasSmallUnits(ctx) ? 1 : 1.0 / FontFace::kDesignSize;
  const GxMatrix matrix = GxMatrix::Scaling(unit, unit);
  const ScopedValue directory(glyph_directory_,
                              uses_glyph_directory_ ? GlyphDirectoryOf(font.Dict()) : PsObject());
  // The glyph's string is part of the key, so a new string under the same number gets a new
  // outline.
  const ByteView description = PSFONT_CIDGlyphString(glyph_directory_, glyph).value_or(ByteView());
  const GlyphKey key = {GlyphIdentity(identity_ + glyph, description)};
  GlyphCache<PsGlyph>& cache = PSFONT(ctx).outlines;
  if (const PsGlyph* cached = cache.Find(key)) return {*cached, matrix};

  FontFace::Glyph design = face_->GetDesignGlyph(glyph, Style());
  // Some jobs download glyphs as they need them, by writing into the strings of sfnts.
  const bool blank = !design.outline || design.outline->points.empty();
  // A glyph that is really blank, such as a space, costs one comparison of the program here and is
  // cached afterwards.
  if (blank && !uses_glyph_directory_ && Reload(font.Dict()))
    design = face_->GetDesignGlyph(glyph, Style());
  PsGlyph result = {Pth::New(), {design.advance * FontFace::kDesignSize, 0}};
  // Glyph 0 keeps its advance but is drawn empty.
  if (design.outline && glyph != 0) design.outline->AppendTo(*result.outline, GxMatrix());
  result.Seal(key.glyph);
  return {cache.Insert(key, result, result.MemorySize()), matrix};
}

GlyphBitmapPtr Type42::GetBitmap(const PsFont& font, int glyph, const GxMatrix& matrix, int depth) {
  const ScopedValue directory(glyph_directory_, GlyphDirectoryOf(font.Dict()));
  const GxMatrix em = GxMatrix::Scaling(FontFace::kDesignSize, FontFace::kDesignSize);
  // Takes an em of 1 up to design size first, since `matrix` starts from design units.
  return face_->GetBitmap(glyph, em * matrix, Style(), depth);
}

int Type42::CharIndex(char32_t code) const {
  // A negative number means that there is no default map, and the first one is used.
  return face_->CharIndex(std::max(face_->Info().default_char_map, 0), code);
}

int Type42::GlyphIndexByName(std::string_view name) const {
  // The glyph's own name wins. Otherwise "A" becomes character 65, which is looked up in the map,
  // and an unknown name gives glyph 0.
  if (const std::optional<int> glyph = face_->GlyphIndexByName(name)) return *glyph;
  // Many fonts have no glyph names, but FreeType chooses a map by itself only if it is Unicode.
  const char16_t character = GlyphNameToCharacter(name);
  return character != 0 ? face_->CharIndex(face_->Info().default_char_map, character) : 0;
}

std::string_view Type42::GlyphName(int glyph) const { return face_->GlyphName(glyph); }

int Type42::GlyphOfCid(const PsDict& font, uint32_t cid) {
  constexpr int kUsualEntrySize = 2;
  const PsObject* map = font.Find("CIDMap");
  // Without a map the CID is the glyph number. An integer is an offset, so 100 takes CID 5 to
  // glyph 105, and a dictionary without the CID gives glyph 0.
  if (!map) return static_cast<int>(cid);
  if (map->IsInteger()) return SaturateCast<int>(int64_t{map->AsInt()} + cid);
  if (map->IsDict()) {
    const PsObject* glyph = map->AsDict().Find(PsObject::Integer(static_cast<int32_t>(cid)));
    return glyph ? glyph->AsInt() : 0;
  }
  // A single string is read as an array of one.
  return ReadCidMap(map->IsArray() ? map->AsArray() : std::span(map, 1), cid,
                    font.GetInt("GDBytes", kUsualEntrySize));
}

}  // namespace veltrip
