/*
 * Splits a string into runs of characters, each run belonging to one base font. A CompositeMapping
 * holds the settings of one level of composite font. DecodeLevel asks Select for a font number and
 * a code, and Emit either appends the code to a run or decodes the chosen font as a further level,
 * with that code as its first byte. The levels consume one shared rest_, so a nested level stops
 * as soon as its parent reclaims the next byte. PSTYPE0_DbcsCode stands apart from this and keeps
 * its answer in the font dictionary.
 */
#include "ps/font/composite.h"

#include "font/code_map.h"
#include "ps/font/font_info.h"
#include "ps/font/ps_code_map.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

constexpr int kMaxNesting = 8;
constexpr int kHighBit = 0x80;

// FMapType is cast straight to this type, so the values must stay the numbers that fonts use. A
// number outside the list survives the cast and raises invalidfont in Select.
enum class MapType {
  k8By8 = 2,
  kEscape = 3,
  k1By7 = 4,
  k9By7 = 5,
  kSubsVector = 6,
  kDoubleEscape = 7,
  kShift = 8,
  kCMap = 9,
};

// One level of composite fonts.
struct CompositeMapping {
  CompositeMapping(const PsFont& composite, const CompositeMapping* above)
      : font(composite),
        parent(above),
        depth(above ? above->depth + 1 : 0),
        type(static_cast<MapType>(Setting("FMapType"))),
        descendants(PSFONT_Require(font.Dict(), "FDepVector").AsArray()) {
    // The outermost font has depth 0, so nine levels pass and a tenth fails. This also ends the
    // recursion of a font that contains itself.
    if (depth > kMaxNesting) ERR_Raise(PSE::invalidfont);
    // An escape font directly inside another takes over the outer escape byte, and its own EscChar
    // is not read. Both levels then agree on which byte ends the inner one.
    if (Escapes()) escape = above && above->Escapes() ? above->escape : Setting("EscChar");
    if (type == MapType::kShift) {
      shift_in = Setting("ShiftIn");
      shift_out = Setting("ShiftOut");
    }
  }

  int Setting(std::string_view key) const { return PSFONT_Require(font.Dict(), key).AsInt(); }
  bool Escapes() const { return type == MapType::kEscape || type == MapType::kDoubleEscape; }

  // Whether a nested font that is about to read this byte must hand back to this one.
  bool Reclaims(int byte) const {
    // Escape and shift fonts take back only their control bytes, so a nested font reads on until
    // one appears. The other types choose a font for each character, so they reclaim any byte and
    // the nested font gets a single step.
    if (Escapes()) return byte == escape;
    return type != MapType::kShift || byte == shift_in || byte == shift_out;
  }

  // Goes through two tables: with an Encoding of [2 0], font number 0 selects element 2 of
  // FDepVector.
  const PsObject& Descendant(int64_t number) const {
    if (number < 0 || std::cmp_greater_equal(number, font.encoding.size()))
      ERR_Raise(PSE::invalidfont);
    // A negative entry becomes a huge size_t and fails the check that follows.
    const size_t index = font.encoding[number].AsInt();
    if (index >= descendants.size()) ERR_Raise(PSE::invalidfont);
    return descendants[index];
  }

  // Declared ahead of type and descendants because their initialisers read through it. It is a
  // reference, so the PsFont must outlive the mapping.
  const PsFont& font;
  const CompositeMapping* parent = nullptr;
  int depth = 0;
  MapType type = MapType::k8By8;
  std::span<const PsObject> descendants;
  int escape = 0;
  int shift_in = 0;
  int shift_out = 0;
};

// What one step of decoding selects. A step may change the font and yield no character.
struct Selection {
  int64_t font_number = 0;
  std::optional<uint32_t> code;
  const PsObject* matrix = nullptr;  // that the CMap gives this font
};

class CompositeDecoder {
 public:
  CompositeDecoder(PsiContext& ctx, ByteView text) : ctx_(ctx), rest_(text) {}

  std::vector<CompositeRun> Decode(const PsFont& font) {
    // One byte is read unconditionally, so an empty string raises rangecheck.
    DecodeLevel(CompositeMapping(font, nullptr), Byte());
    return std::move(runs_);
  }

 private:
  uint32_t Byte() {
    if (rest_.empty()) ERR_Raise(PSE::rangecheck);
    const uint8_t byte = rest_.front();
    rest_ = rest_.subspan(1);
    return byte;
  }

  // The character after a change of font, unless the text ends or changes the font again.
  std::optional<uint32_t> ByteAfterSwitch(const CompositeMapping& mapping) {
    // Only peeks at a control byte, leaving it for the next step; reading it here would turn it
    // into a character.
    if (rest_.empty() || mapping.Reclaims(rest_.front())) return std::nullopt;
    return Byte();
  }

  void DecodeLevel(const CompositeMapping& mapping, uint32_t first) {
    // Each entry into a level starts at font 0. A choice made by escape or shift lasts until the
    // level returns.
    for (int64_t font_number = 0;; first = Byte()) {
      const Selection selection = Select(mapping, first, font_number);
      font_number = selection.font_number;
      if (selection.code) Emit(mapping, selection);
      if (rest_.empty() || (mapping.parent && mapping.parent->Reclaims(rest_.front()))) return;
    }
  }

  Selection Select(const CompositeMapping& mapping, uint32_t first, int64_t current_font) {
    // The settings are signed and may be negative; a plain comparison would convert them to
    // unsigned.
    const auto is = [&](int byte) { return std::cmp_equal(first, byte); };
    switch (mapping.type) {
      case MapType::k8By8:
        return {first, Byte()};
      case MapType::k1By7:
        // 0x85 selects character 5 of font 1.
        return {(first & kHighBit) != 0, first & (kHighBit - 1)};
      case MapType::k9By7: {
        // The top bit of the second byte is the lowest bit of the font number: 0x01 0x83 gives
        // font 2 * 1 + 1 = 3 and character 3.
        const uint32_t second = Byte();
        return {2 * int64_t{first} + ((second & kHighBit) != 0), second & (kHighBit - 1)};
      }
      case MapType::kEscape:
      case MapType::kDoubleEscape:
        return is(mapping.escape) ? SelectAfterEscape(mapping) : Selection{current_font, first};
      case MapType::kShift:
        if (!is(mapping.shift_in) && !is(mapping.shift_out)) return {current_font, first};
        return {is(mapping.shift_out), ByteAfterSwitch(mapping)};
      case MapType::kSubsVector:
        return SelectByRanges(PSFONT_Require(mapping.font.Dict(), "SubsVector").AsString(), first);
      case MapType::kCMap:
        return SelectByCMap(PSFONT_Require(mapping.font.Dict(), "CMap"), first);
    }
    ERR_Raise(PSE::invalidfont);
  }

  Selection SelectAfterEscape(const CompositeMapping& mapping) {
    // With an escape byte of 0xFF, FF 03 selects font 3, while under double escape FF FF 03
    // selects font kEncodingSize + 3.
    int64_t number = Byte();
    if (mapping.type == MapType::kDoubleEscape && number == mapping.escape)
      number = kEncodingSize + Byte();
    return {number, ByteAfterSwitch(mapping)};
  }

  // The vector starts with the code length less one, followed by range sizes of that length. For
  // <00 40 20>, code 0x50 lies past the first range and becomes character 0x10 of font 1. Codes
  // beyond the last range go to the font number after it.
  Selection SelectByRanges(ByteView vector, uint32_t code) {
    const size_t size = vector.empty() ? 0 : vector.front() + 1;
    if (size == 0 || size > kMaxCodeLength || (vector.size() - 1) % size != 0)
      ERR_Raise(PSE::invalidfont);
    for (size_t i = 1; i < size; ++i) code = code << 8 | Byte();
    int64_t number = 0;
    for (vector = vector.subspan(1); !vector.empty(); vector = vector.subspan(size), ++number) {
      const uint32_t range_size = CodeValue(AsText(vector.first(size)));
      if (code < range_size) break;
      code -= range_size;
    }
    return {number, code};
  }

  Selection SelectByCMap(const PsObject& cmap, uint32_t first) {
    constexpr Selection kUnmapped = {0, 1};
    if (!cmap.IsDict()) ERR_Raise(PSE::invalidfont);
    std::string code(1, static_cast<char>(first));
    // Looks ahead without consuming, since the length of the code is known only after the lookup.
    code += AsText(rest_.first(std::min(rest_.size(), kMaxCodeLength - 1)));
    const std::optional<PsCodeMatch> match = PSTYPE0_LookupCode(cmap.AsDict(), code);
    // The first byte is already consumed, hence length - 1 more. An unmapped code counts as two
    // bytes long, which raises rangecheck if the text has no second one.
    for (size_t length = match ? match->length : 2; length > 1; --length) Byte();
    if (!match) return kUnmapped;
    const PsDict* matrices = cmap.AsDict().GetDict(".matrix");
    return {match->font_index, match->value,
            matrices ? matrices->Find(PsObject::Integer(match->font_index)) : nullptr};
  }

  void Emit(const CompositeMapping& mapping, const Selection& selection) {
    PsFont font = PsFont::Read(ctx_, mapping.Descendant(selection.font_number));
    // The order matters: the font's own matrix, then the CMap's, then that of the level above,
    // which already includes its ancestors.
    if (selection.matrix) font.matrix = font.matrix * PSMATRIX_Get(*selection.matrix);
    font.matrix = font.matrix * mapping.font.matrix;
    if (font.type == PsFontType::kComposite)
      return DecodeLevel(CompositeMapping(font, &mapping), *selection.code);
    // PsFont is read anew for each character, so identity is judged by the dictionary. The matrix
    // counts too, as one font can be reached by several paths.
    const bool same_font = !runs_.empty() && &runs_.back().font.Dict() == &font.Dict() &&
                           runs_.back().font.matrix == font.matrix;
    if (!same_font) runs_.push_back({std::move(font)});
    runs_.back().codes.push_back(static_cast<uint16_t>(*selection.code));
  }

  PsiContext& ctx_;
  ByteView rest_;
  std::vector<CompositeRun> runs_;
};

}  // namespace

std::vector<CompositeRun> PSTYPE0_DecodeString(PsiContext& ctx, const PsFont& font, ByteView text) {
  return CompositeDecoder(ctx, text).Decode(font);
}

int PSTYPE0_DbcsCode(PsDict& font) {
  // The answer is stored even when it is 0, so a later change of CMap goes unnoticed while .dbcs
  // is present.
  if (const PsObject* known = font.Find(".dbcs")) return known->AsInt();
  const PsObject* cmap = font.Find("CMap");
  const std::string_view name = cmap && cmap->IsDict()
                                    ? PSFONT_FirstText(cmap->AsDict(), {"CMapName", ".usesname"})
                                    : PSFONT_FirstText(font, {"CMap"});
  const int code = FontInfo::CMapForFont("-" + std::string(name), false).code;
  font.Put(".dbcs", PsObject::Integer(code));
  return code;
}

}  // namespace veltrip
