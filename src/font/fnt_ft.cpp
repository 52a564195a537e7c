#include "font/fnt_ft.h"

#include <algorithm>
#include <utility>

#include "font/font_face.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "geometry/gxe.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr CharMapId kMicrosoftSymbol = {3, 0};
constexpr CharMapId kMicrosoftUnicode = {3, 1};
constexpr CharMapId kMacRoman = {1, 0};
constexpr CharMapId kAdobeStandard = {7, 0};
constexpr int kUsualSymbolOffset = 0xF000;
constexpr int kNoMap = -1;

constexpr std::string_view kHintedFamilies[] = {"DLC", "HuaTian", "Kai", "MingLi", "DHP", "DFP"};

int FindCharMap(const FaceInfo& info, CharMapId id) {
  const auto found = std::ranges::find(info.char_maps, id);
  return found != info.char_maps.end() ? static_cast<int>(found - info.char_maps.begin()) : kNoMap;
}

// Some producers damage the third word of the font's header, which the second one can stand in for.
std::shared_ptr<FontFace> OpenRepaired(std::span<const uint8_t> data) {
  constexpr size_t kSourceOffset = 4;
  constexpr size_t kDamagedOffset = 8;
  if (data.size() <= kDamagedOffset + sizeof(uint16_t)) return nullptr;
  Buffer<uint8_t> repaired(data);
  std::copy_n(&data[kSourceOffset], sizeof(uint16_t), &repaired[kDamagedOffset]);
  return FontFace::OpenMemory(std::move(repaired));
}

}  // namespace

bool FntFT_NeedsHinting(std::string_view name) {
  constexpr int kBig5FamilyLead = 0xB;  // the high half of the name's first byte
  name = WithoutSlash(name);
  if (!name.empty() && static_cast<uint8_t>(name[0]) >> 4 == kBig5FamilyLead) return true;
  return std::ranges::any_of(kHintedFamilies,
                             [&](std::string_view family) { return Contains(name, family); });
}

Ref<FntFT> FntFT::OpenFile(const std::string& path, int face_index) {
  std::shared_ptr<FontFace> face = FontFace::OpenFile(path, face_index);
  return face ? Make<FntFT>(std::move(face), true, true, false) : nullptr;
}

Ref<FntFT> FntFT::OpenMemory(std::span<const uint8_t> data, bool glyph_names_wanted,
                             bool symbolic) {
  std::shared_ptr<FontFace> face = FontFace::OpenMemory(Buffer<uint8_t>(data));
  if (!face) face = OpenRepaired(data);
  if (!face) ERR_Raise(GXE::freetypeerror);
  return Make<FntFT>(std::move(face), false, glyph_names_wanted, symbolic);
}

FntFT::FntFT(std::shared_ptr<FontFace> face, bool from_file, bool glyph_names_wanted, bool symbolic)
    : face_(std::move(face)), from_file_(from_file), glyph_names_wanted_(glyph_names_wanted) {
  DescribeFace(symbolic);
  ChooseCharMap(symbolic);
  hinting_ = ini_GetBool("FreeTypeHinting", false) ||
             (kind_ == FontKind::kTrueType && FntFT_NeedsHinting(name_));
}

void FntFT::DescribeFace(bool symbolic) {
  const FaceInfo& info = face_->Info();
  kind_ = info.is_sfnt ? FontKind::kTrueType : FontKind::kType1;
  const bool plain = info.style_name.empty() || info.style_name == "Regular";
  SetName(plain ? info.family_name : info.family_name + " " + info.style_name);
  SetFlags(font_flag::kFixedPitch, info.fixed_pitch);
  SetFlags(font_flag::kSerif, !name_.starts_with('H') && !name_.starts_with('A'));
  SetFlags(font_flag::kItalic, info.italic);
  SetFlags(font_flag::kBold, info.bold);
  SetFlags(font_flag::kSymbolic, symbolic);
  box_ = info.box;
  has_font_file_ = has_glyph_shapes_ = true;
}

void FntFT::ChooseCharMap(bool symbolic) {
  const FaceInfo& info = face_->Info();
  if (info.char_maps.empty()) return;
  if (!info.is_sfnt) {
    // FreeType puts a Unicode map of its own making before the font's encoding.
    char_map_ = info.char_maps.size() == 2 && info.unicode_maps[0] ? 1 : 0;
    return;
  }
  char_map_ = FindCharMap(info, symbolic ? kMicrosoftSymbol : kMicrosoftUnicode);
  if (char_map_ == kNoMap) char_map_ = std::max(FindCharMap(info, kMacRoman), 0);
  if (info.char_maps[char_map_] != kMicrosoftSymbol) return;
  for (const FontFace::MappedCode first : face_->MappedCodes(char_map_, 1))
    symbol_code_offset_ = static_cast<int>(first.code & 0xFF00);
}

Ref<FntFT> FntFT::Clone() {
  Ref<FntFT> clone = Make<FntFT>(*this);
  clone->code_to_glyph_ = {};
  clone->names_to_look_up_.reset();
  clone->applied_names_ = {};
  clone->applied_encoding_ = nullptr;
  return clone;
}

int FntFT::GlyphIndex(int code) const {
  if (code < 0) return kNoGlyph;
  if (selection_ == Selection::kIdentity) return face_->GlyphOfCid(code);
  if (selection_ == Selection::kByCidTable)
    return static_cast<size_t>(code) < cid_to_glyph_.size() ? cid_to_glyph_[code] : 0;
  if (charset_ != charset::kNone) return char_map_ == kNoMap ? code : CharacterGlyph(code);
  if (code < kEncodingSize) {
    if (names_to_look_up_[code]) LookUpNamedGlyph(code);
    if (code_to_glyph_[code] != 0) return code_to_glyph_[code];
  }
  if (char_map_ == kNoMap) return 0;
  const int glyph = face_->CharIndex(char_map_, code | symbol_code_offset_);
  if (glyph != 0 || face_->Info().char_maps[char_map_] != kMicrosoftSymbol) return glyph;
  return face_->CharIndex(char_map_, code | kUsualSymbolOffset);
}

// A substitute is asked by Unicode value, which a Type 1 text font's own encoding does not take.
int FntFT::CharacterGlyph(int character) const {
  const bool by_unicode = from_file_ && face_->Info().char_maps[char_map_] == kAdobeStandard;
  return by_unicode ? UnicodeGlyph(character) : face_->CharIndex(char_map_, character);
}

int FntFT::UnicodeGlyph(char16_t character) const {
  const std::vector<bool>& maps = face_->Info().unicode_maps;
  const auto map = std::find(maps.begin(), maps.end(), true);
  if (character == 0 || map == maps.end()) return 0;
  return face_->CharIndex(static_cast<int>(map - maps.begin()), character);
}

int FntFT::GlyphNamed(std::string_view name) const {
  return glyph_names_wanted_ ? face_->GlyphIndexByName(name).value_or(0) : 0;
}

int FntFT::SfntGlyphFor(std::string_view name) const {
  // A variant such as "a.sc" has the character of its base glyph, but not its shape.
  if (const int variant = name.find('.') != name.npos ? GlyphNamed(name) : 0) return variant;
  const bool by_unicode = char_map_ != kNoMap && face_->Info().unicode_maps[char_map_];
  const int code = by_unicode ? GlyphNameToCharacter(name) : StdFont_MacRomanCode(name);
  const int glyph = code != 0 ? face_->CharIndex(char_map_, code) : 0;
  return glyph != 0 ? glyph : GlyphNamed(name);
}

int FntFT::Type1GlyphFor(std::string_view name) const {
  if (const int glyph = GlyphNamed(name)) return glyph;
  if (const int glyph = UnicodeGlyph(GlyphNameToCharacter(name))) return glyph;
  for (const std::string_view alternate : StdFont_GlyphAlternates(name)) {
    if (const int glyph = GlyphNamed(alternate)) return glyph;
  }
  return 0;
}

bool FntFT::ApplyEncoding(const CharEnc* encoding) {
  const bool sfnt = kind_ == FontKind::kTrueType;
  if (charset_ != charset::kNone || !encoding || (sfnt && TestFlags(font_flag::kSymbolic)))
    return false;
  // A Type 1 font keeps the glyphs already chosen, so those left by an earlier encoding are
  // found first.
  LookUpNamedGlyphs();
  const GlyphNames& names = encoding->GetGlyphNames();
  applied_names_.assign(names.begin(), names.end());
  applied_encoding_ = encoding;
  for (int code = 0; code < kEncodingSize; ++code) {
    names_to_look_up_[code] = !applied_names_[code].empty() && (sfnt || code_to_glyph_[code] == 0);
  }
  return true;
}

// A glyph that the face lacks leaves the code to the character map.
void FntFT::LookUpNamedGlyph(int code) const {
  names_to_look_up_[code] = false;
  const std::string_view name = applied_names_[code];
  if (const int glyph = kind_ == FontKind::kTrueType ? SfntGlyphFor(name) : Type1GlyphFor(name))
    code_to_glyph_[code] = glyph;
}

void FntFT::LookUpNamedGlyphs() const {
  for (int code = 0; names_to_look_up_.any() && code < kEncodingSize; ++code) {
    if (names_to_look_up_[code]) LookUpNamedGlyph(code);
  }
}

bool FntFT::SetGlyphForCode(int code, std::string_view glyph_name) {
  RT_ASSERT(code >= 0 && code < kEncodingSize);
  names_to_look_up_[code] = false;
  const int glyph = GlyphNamed(glyph_name);
  code_to_glyph_[code] = glyph != 0 ? glyph : SpaceGlyph();
  return glyph != 0;
}

int FntFT::SpaceGlyph() {
  if (!space_glyph_) space_glyph_ = GlyphNamed("space");
  return *space_glyph_;
}

void FntFT::SetCidToGidMap(std::vector<uint16_t> table) {
  cid_to_glyph_ = std::move(table);
  selection_ = Selection::kByCidTable;
}

std::vector<uint16_t> FntFT::GetGlyphCodes() const {
  std::vector<uint16_t> codes(face_->Info().glyph_count);
  for (const auto [code, glyph] : face_->MappedCodes(char_map_, UINT16_MAX)) {
    if (code <= UINT16_MAX && static_cast<size_t>(glyph) < codes.size()) codes[glyph] = code;
  }
  return codes;
}

CharEnc* FntFT::GetEncoding() {
  if (encoding_) return encoding_.get();
  if (charset_ != charset::kNone || !glyph_names_wanted_) return nullptr;
  const FaceInfo& info = face_->Info();
  if (!info.is_sfnt && info.char_maps.empty() && face_->GlyphName(0).empty()) return nullptr;

  encoding_ = CharEnc::New(EncodingNumber::kCustom);
  bool has_visible_glyph = false;
  const auto name_code = [&](uint32_t code, int glyph) {
    const std::string_view name = face_->GlyphName(glyph);
    if (code < kEncodingSize && !name.empty())
      has_visible_glyph |= encoding_->SetGlyph(static_cast<int>(code), name) > u' ';
  };
  for (const auto [code, glyph] : face_->MappedCodes(char_map_, kEncodingSize))
    name_code(code & ~symbol_code_offset_, glyph);
  if (!encoding_->HasCustomNames()) {
    for (int glyph = 0; glyph < kEncodingSize; ++glyph) name_code(glyph, glyph);
  }
  if (!has_visible_glyph) encoding_->SetNumber(EncodingNumber::kNone);
  return encoding_.get();
}

void FntFT::SetSyntheticBold() {
  SetFlags(font_flag::kBold, true);
  synthetic_bold_ = true;
}

void FntFT::SetSyntheticItalic() {
  SetFlags(font_flag::kItalic, true);
  synthetic_slant_ = true;
}

GlyphStyle FntFT::Style(bool bold, bool slant) const { return {hinting_, bold, slant}; }

double FntFT::GetWidth(int code) {
  const int glyph = GlyphIndex(code);
  if (glyph == kNoGlyph) return 0;
  return face_->GetDesignGlyph(glyph, {.bold = synthetic_bold_, .slant = synthetic_slant_}).advance;
}

GlyphOutlinePtr FntFT::GetGlyphOutline(int code) {
  const int glyph = GlyphIndex(code);
  if (glyph == kNoGlyph) return nullptr;
  return face_->GetOutline(glyph, render_matrix_, Style(synthetic_bold_, synthetic_slant_));
}

const GlyphBitmapPtr* FntFT::RecentBitmaps::Find(int glyph, uint32_t variant,
                                                 const GxMatrix& matrix, uint64_t life) const {
  const Entry& entry = entries_[static_cast<size_t>(glyph) % kSlots];
  return entry.glyph == glyph && Holds(variant, matrix, life) ? entry.bitmap : nullptr;
}

void FntFT::RecentBitmaps::Note(int glyph, uint32_t variant, const GxMatrix& matrix,
                                const FontFace::KeptBitmap& kept) {
  if (!Holds(variant, matrix, kept.life)) {
    entries_.fill({});
    variant_ = variant;
    linear_ = {matrix.a, matrix.b, matrix.c, matrix.d};
    life_ = kept.life;
  }
  entries_[static_cast<size_t>(glyph) % kSlots] = {glyph, kept.bitmap};
}

GlyphBitmapPtr FntFT::Bitmap(int code, int depth, const GlyphStyle& style) {
  const int glyph = GlyphIndex(code);
  if (glyph == kNoGlyph) return nullptr;
  const uint32_t variant = depth << 3 | style.hinted << 2 | style.bold << 1 | style.slant;
  const GlyphBitmapPtr* recent =
      recent_bitmaps_.Find(glyph, variant, render_matrix_, FontFace::BitmapLife());
  if (recent) return *recent;
  FontFace::KeptBitmap kept;
  GlyphBitmapPtr bitmap = face_->GetBitmap(glyph, render_matrix_, style, depth, kept);
  if (kept.bitmap) recent_bitmaps_.Note(glyph, variant, render_matrix_, kept);
  return bitmap;
}

GlyphBitmapPtr FntFT::GetGlyphBitmap(int code, int depth) {
  return Bitmap(code, depth, Style(synthetic_bold_, synthetic_slant_));
}

GlyphBitmapPtr FntFT::GetGlyphBitmapBold(int code, int depth) {
  return Bitmap(code, depth, Style(true, false));
}

GlyphBitmapPtr FntFT::GetGlyphBitmapVariant(int code, int depth) {
  return Bitmap(code, depth, Style(false, false));
}

}  // namespace veltrip
