/*
 * Keeps parallel tables, indexed by code, of glyph names, Unicode values and width positions. They
 * start from a built-in encoding or empty, and SetGlyph is the one way to change an entry
 * afterwards. Lookups by name use an index that is built on demand and dropped at each change.
 * ResolveCodedNames needs all names in place first, as it judges them together. StdFontEnc adds a
 * font record and reads its widths through the width positions.
 */
#include "font/char_enc.h"

#include <algorithm>
#include <numeric>

#include "font/byte_maps.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr uint16_t kSpaceCode = ' ';

bool IsNamed(std::string_view name) { return !name.empty() && name != kNotdefGlyph; }

// The digits of a name such as "G4A" or "uni004A"; empty for any other name.
std::string_view HexCodeDigits(std::string_view name) {
  name = WithoutSlash(name);
  // The length decides the form: 3 characters are one letter and two digits, 7 are three letters
  // and four digits. Any other length leaves letters at 0, which rejects the name.
  const size_t letters = name.size() == 3 ? 1 : name.size() == 7 ? 3 : 0;
  const std::string_view digits = name.substr(letters);
  const bool coded = letters != 0 && std::ranges::all_of(name.substr(0, letters), IsAlpha) &&
                     std::ranges::all_of(digits, [](char c) { return HexDigitValue(c) >= 0; });
  return coded ? digits : std::string_view();
}

// The digits of a name such as "74", "g74" or "MT0074"; empty for any other name.
std::string_view DecimalCodeDigits(std::string_view name) {
  constexpr size_t kMaxLetters = 2;
  constexpr size_t kMaxDigits = 3;
  name = WithoutSlash(name);
  size_t letters = 0;
  while (letters < kMaxLetters && letters < name.size() && IsAlpha(name[letters])) ++letters;
  name.remove_prefix(letters);
  // After letters one leading zero may go, so that a four-digit number fits the limit: "MT0074"
  // becomes "0074" and then "074".
  if (letters != 0 && name.starts_with('0')) name.remove_prefix(1);
  return name.size() <= kMaxDigits && std::ranges::all_of(name, IsDigit) ? name
                                                                         : std::string_view();
}

}  // namespace

CharEnc::CharEnc(EncodingNumber number) : number_(number) {
  if (IsBuiltIn(number)) {
    const BuiltInEncoding& table = BuiltInEncoding::Get(number);
    names_ = table.glyph_names;
    unicode_ = table.unicode;
    base_codes_ = table.base_codes;
  } else {
    // Without a reference list each code is its own position.
    std::iota(base_codes_.begin(), base_codes_.end(), 0);
  }
}

Ref<CharEnc> CharEnc::New(EncodingNumber number) { return Make<CharEnc>(number); }

Ref<CharEnc> CharEnc::NewFromNames(const GlyphNames& names) {
  Ref<CharEnc> encoding = New(EncodingNumber::kCustom);
  for (int code = 0; code < kEncodingSize; ++code) encoding->SetGlyph(code, names[code]);
  // Comes after the loop because one name can decide how all the others are read.
  encoding->ResolveCodedNames();
  return encoding;
}

EncodingNumber CharEnc::NumberFromName(std::string_view name) {
  using enum EncodingNumber;
  // The two prefix tests accept longer names, such as "Identity-H"; the loop below wants the whole
  // name.
  if (StartsWithIgnoreCase(name, "Identity")) return kNone;
  if (EqualsIgnoreCase(name, "AdobeStandardEncoding")) return kStandard;
  if (StartsWithIgnoreCase(name, "Symbol")) return kSymbol;
  for (int value = static_cast<int>(kStandard); value <= static_cast<int>(kZapfDingbats); ++value) {
    const auto number = static_cast<EncodingNumber>(value);
    if (EqualsIgnoreCase(name, NameOfNumber(number))) return number;
  }
  return kCustom;
}

std::string_view CharEnc::NameOfNumber(EncodingNumber number) {
  return BuiltInEncoding::Get(number).name;
}

EncodingNumber CharEnc::GuessEncoding(const CharEnc& encoding) {
  using enum EncodingNumber;
  EncodingNumber best = kNone;
  int best_count = 0;
  for (const EncodingNumber candidate : {kStandard, kSymbol, kZapfDingbats}) {
    const Ref<CharEncMap> map = CharEncMap::New(encoding, *New(candidate));
    // A tie keeps the earlier candidate: with counts of 40, 40 and 12 the answer is kStandard. A
    // null map means that nothing but spaces or ligatures matched.
    if (!map || map->GetMappedCount() <= best_count) continue;
    best = candidate;
    best_count = map->GetMappedCount();
  }
  return best;
}

int CharEnc::GetNamedCount() const { return std::ranges::count_if(names_, IsNamed); }

int CharEnc::CountUnmapped() const {
  int unmapped = 0;
  for (int code = 0; code < kEncodingSize; ++code)
    unmapped += unicode_[code] == kNoUnicode && IsNamed(names_[code]);
  // The sign tells the two counts apart. With 3 unmapped names and 2 outside the list the result
  // is 3; with none unmapped it is -2.
  return unmapped != 0 ? unmapped : -static_cast<int>(outside_.count());
}

const GlyphNameIndex& CharEnc::Index() const { return index_ ? *index_ : index_.emplace(names_); }

std::optional<int> CharEnc::CodeOfGlyph(std::string_view name) const {
  return Index().CodeOfName(name);
}

std::span<const uint16_t> CharEnc::CodesOfGlyph(std::string_view name) const {
  return Index().CodesOfName(name);
}

char16_t CharEnc::SetGlyph(int code, std::string_view name) {
  RT_ASSERT(code >= 0 && code < kEncodingSize);
  // The index describes the old names, so it must go before they change. Spans from CodesOfGlyph
  // end with it.
  index_.reset();
  has_custom_names_ = true;
  outside_[code] = false;
  if (name.empty()) {
    names_[code] = {};
    return 0;
  }
  // The table holds views, so the text is copied into the pool. A forward_list does not move its
  // elements, which keeps earlier views valid; replaced names stay in the pool.
  if (names_[code] != name) names_[code] = name_pool_.emplace_front(name);

  char16_t unicode = 0;
  if (IsCustom()) {
    base_codes_[code] = code;
    unicode = GlyphNameToCharacter(name);
  } else if (const auto glyph = FindReferenceGlyph(number_, name)) {
    base_codes_[code] = glyph->position;
    unicode = glyph->unicode;
  } else {
    // The glyph gets the width of the space. It is marked as outside only if its character is
    // known; otherwise CountUnmapped finds it through kNoUnicode.
    base_codes_[code] = kSpaceCode;
    unicode = GlyphNameToCharacter(name);
    outside_[code] = unicode != 0;
  }
  return unicode_[code] = unicode != 0 ? unicode : kNoUnicode;
}

void CharEnc::ResolveCodedNames() {
  // ZapfDingbats has real glyph names of this shape, such as "a10", which must not be read as
  // codes.
  if (number_ == EncodingNumber::kZapfDingbats || !has_custom_names_) return;
  // Digits alone could be either; one hexadecimal letter settles it for all names.
  const bool hexadecimal = std::ranges::any_of(names_, [](std::string_view name) {
    return std::ranges::any_of(HexCodeDigits(name), IsAlpha);
  });
  // The number base is settled before this loop, since SetGlyph replaces the names it was judged
  // by. If "G4A" is present, "G41" is 0x41, the letter A; without such a name it is decimal 41, a
  // right parenthesis.
  for (int code = 0; code < kEncodingSize; ++code) {
    if (names_[code].empty()) continue;
    const uint32_t value = hexadecimal ? ParseHex(HexCodeDigits(names_[code])).value_or(0)
                                       : ParseInt(DecimalCodeDigits(names_[code])).value_or(0);
    // Drops control codes, and also the 0 that stands for a name without a readable number.
    if (value < kSpaceCode) continue;
    if (const std::string_view name = StdFont_UnicodeToGlyphName(value); !name.empty())
      SetGlyph(code, name);
  }
}

// The record is held by reference and must outlive the encoding.
StdFontEnc::StdFontEnc(const StdFontRecord& font) : CharEnc(font.encoding), font_(font) {}

Ref<StdFontEnc> StdFontEnc::New(std::string_view font_name, const GlyphNames* names) {
  const StdFontRecord* font = StdFont_Find(font_name);
  if (!font) return nullptr;
  Ref<StdFontEnc> encoding = Make<StdFontEnc>(*font);
  for (int code = 0; names && code < kEncodingSize; ++code) {
    // An empty name would make SetGlyph unname the code, so it is passed over and the font's own
    // glyph stays.
    if (!(*names)[code].empty()) encoding->SetGlyph(code, (*names)[code]);
  }
  return encoding;
}

std::string_view StdFontEnc::GetFontName() const { return font_.name; }

uint32_t StdFontEnc::GetFontFlags() const { return font_.flags; }

CodeTable StdFontEnc::GetWidths() const {
  CodeTable widths{};
  std::ranges::transform(GetBaseCodes(), widths.begin(), [&](uint16_t position) {
    // If SetGlyph gave code 200 a glyph at position 65, its width is widths[65]. A position past
    // the end of the list gives 0.
    return position < font_.widths.size() ? font_.widths[position] : 0;
  });
  return widths;
}

}  // namespace veltrip
