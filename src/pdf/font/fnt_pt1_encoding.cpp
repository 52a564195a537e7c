// A simple font's encoding, and its maps to and from Unicode.

#include "font/byte_maps.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "pdf/font/fnt_pt1.h"
#include "pdf/font/font_entries.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

using enum EncodingNumber;

// The answers of CanMapToUnicode.
constexpr int kMapsReliably = 1;
// Also the answer when a /ToUnicode exists but the producer flag makes it suspect.
constexpr int kDoesNotMap = 0;
constexpr int kMapsByToUnicode = -1;
constexpr int kMapsOutsideEncoding = -2;

bool IsPictorial(EncodingNumber number) { return number == kSymbol || number == kZapfDingbats; }

bool NamesNoEncoding(PdfDictionary& dictionary) {
  return !dictionary.Find("/Encoding") || dictionary.GetName("/Encoding").starts_with("/Identity");
}

}  // namespace

// encoding_ may be set while the number is kNone. Callers then get null, whereas the methods here
// go on using encoding_ directly.
CharEnc* FntPT1::GetEncoding() { return encoding_number_ == kNone ? nullptr : encoding_.get(); }

// For such a font the program is told neither the encoding nor the differences, so its own choice
// of glyphs stands and the names only serve the font object.
bool FntPT1::IsSymbolicTrueType() const {
  return kind_ == FontKind::kTrueType && TestFlags(font_flag::kSymbolic);
}

// Sources in rising order of precedence: the program's own encoding, the one that the dictionary
// names, then /Differences on top. An embedded program for which none of them yields a table
// leaves the font without an encoding, and its text counts as unreliable.
void FntPT1::ReadEncoding(PdfDictionary& dictionary) {
  // Noted before UseNamedEncoding can overwrite the number. The last step puts kSymbol back,
  // though the table stays that of the named encoding.
  const bool is_symbol_font = encoding_number_ == kSymbol;
  AdoptProgramEncoding();
  PdfDictionary* changes = dictionary.GetDictionary("/Encoding");
  const std::string_view name =
      changes ? changes->GetName("/BaseEncoding") : dictionary.GetName("/Encoding");
  if (!name.empty()) {
    UseNamedEncoding(WithoutSlash(name));
  } else if (!encoding_ && (changes || !program_ || standard_font_)) {
    encoding_ = CharEnc::New(encoding_number_);
  }
  if (!encoding_) {
    encoding_number_ = kNone;
    unicode_unreliable_ = program_ != nullptr;
    return;
  }
  if (PdfArray* differences = changes ? changes->GetArray("/Differences") : nullptr) {
    ApplyDifferences(*differences);
  }
  // This call comes before coded names are resolved and letters are renamed, so the program is
  // given the glyph names as they were spelt.
  if (program_ && !IsSymbolicTrueType()) program_->ApplyEncoding(encoding_.get());
  encoding_->ResolveCodedNames();
  if (TestFlags(font_flag::kAllCapitals)) RenameToCapitals();
  if (is_symbol_font && encoding_number_ != kSymbol)
    encoding_->SetNumber(encoding_number_ = kSymbol);
}

// This takes the very object that the program returns, so renumbering it here or changing its
// glyphs later acts on that object. A number other than kCustom is kept, except that kNone gives
// way in a pictorial font.
void FntPT1::AdoptProgramEncoding() {
  if (program_) encoding_ = program_->GetEncoding();
  if (!encoding_) return;
  const EncodingNumber own = encoding_->GetNumber();
  if (own == kCustom || (own == kNone && IsPictorial(encoding_number_))) {
    encoding_->SetNumber(encoding_number_);
  }
}

// Replaces what was adopted from the program. A name that yields kCustom falls back to kStandard.
// In a symbol font kWinAnsi is ignored: the number stays kSymbol, and the table is built from
// that.
void FntPT1::UseNamedEncoding(std::string_view name) {
  EncodingNumber number = CharEnc::NumberFromName(name);
  if (number == kCustom) number = kStandard;
  if (number != kWinAnsi || encoding_number_ != kSymbol) encoding_number_ = number;
  encoding_ = encoding_number_ == kNone ? nullptr : CharEnc::New(encoding_number_);
}

void FntPT1::ApplyDifferences(PdfArray& differences) {
  PDF_ForEachDifference(differences, [&](int code, std::string_view name) {
    // Skipped entries leave the base encoding's glyph in place. A code beyond the table is passed
    // over here, while a Type 3 font raises for it.
    if (code >= kEncodingSize || name == kNotdefGlyph || StdFont_IsControlGlyphName(name)) return;
    encoding_->SetGlyph(code, name);
    if (program_ && !IsSymbolicTrueType()) program_->SetGlyphForCode(code, name);
  });
}

// Touches only names of a single letter: "a" becomes "A", but "eacute" stays.
void FntPT1::RenameToCapitals() {
  for (int code = 0; code < kEncodingSize; ++code) {
    const std::string_view name = encoding_->GetGlyphNames()[code];
    if (name.size() == 1 && name != ToUpper(name)) encoding_->SetGlyph(code, ToUpper(name));
  }
}

Ref<WideCMap> FntPT1::ReadToUnicode(PdfDictionary& dictionary) {
  Ref<WideCMap> map = PDF_ReadToUnicode(dictionary, /*single_byte=*/kind_ != FontKind::kComposite);
  // Set only when there is a map, because CanMapToUnicode takes the mere presence of this value as
  // a sign of a usable /ToUnicode.
  if (map) to_unicode_is_identity_ = map->IsIdentityUCS();
  return map;
}

int FntPT1::CharsetOr(int guess) const {
  if (guess != charset::kNone) return guess;
  return TestFlags(font_flag::kSymbolic) ? charset::kSymbolicText : charset::kPlainText;
}

// These maps only say what the text means. Codes stay single bytes, and the encoding picks glyphs.
void FntPT1::ReadUnicodeMaps(PdfDictionary& dictionary) {
  const Ref<WideCMap> cmap = ReadToUnicode(dictionary);
  const auto values = cmap ? cmap->GetByteTable() : std::nullopt;
  if (values && cmap->GetCharset() == charset::kPrivateUse && IsPictorial(encoding_number_) &&
      NamesNoEncoding(dictionary)) {
    // Private-use values say nothing about the text, but they do tell which built-in glyph each
    // code means. They therefore go into the encoding, and no to_unicode_map_ is made from them.
    RebuildEncoding(*values);
  } else if (cmap) {
    // The encoding's meanings form the base. The CMap's single values are merged into them, and
    // its entries of several units follow.
    const Ref<ToWide> map = ToWide::New(encoding_ ? &encoding_->GetUnicodeTable() : nullptr);
    if (values) map->MergeTable(*values);
    if (cmap->GetMultiUnitCount() > 0) {
      map->ApplyMultiUnitEntries(*cmap);
      map->SetMultiUnitMap(cmap);
    }
    charset_ = std::max(map->GetCharset(), charset::kPlainText);
    to_unicode_map_ = map;
    code_widener_ = WidenProper::New();
    wide_to_unicode_map_ = UnwidenProperAndMap::New(map);
  }
  // Comes last because RebuildEncoding may have replaced the encoding. The count can also be
  // negative, and then no reverse map is made either.
  if (encoding_ && encoding_->CountUnmapped() == 0) {
    code_map_ = ToNarrow::New(encoding_->GetUnicodeTable());
  }
}

// The low byte of such a value is the glyph's code in the built-in encoding.
void FntPT1::RebuildEncoding(const CodeTable& private_use_values) {
  const GlyphNames& built_in = BuiltInEncoding::Get(encoding_number_).glyph_names;
  encoding_ = CharEnc::New(encoding_number_);
  for (int code = 0; code < kEncodingSize; ++code) {
    // A value of 0xF061 keeps 0x61, so the code gets the glyph at 97 in the built-in table, which
    // in Symbol is "alpha".
    encoding_->SetGlyph(code, built_in[static_cast<uint8_t>(private_use_values[code])]);
  }
  // From here on CanMapToUnicode must judge by the rebuilt encoding and not by the /ToUnicode.
  to_unicode_is_identity_.reset();
}

// The first source that applies decides: no embedded font, then /ToUnicode, then the unreliable
// mark, then the encoding. A substitute has the id -1 and so passes the first test.
int FntPT1::CanMapToUnicode() {
  if (font_id_ == 0) return kMapsReliably;
  if (to_unicode_is_identity_) {
    // A positive flag distrusts every /ToUnicode, a negative one only a map that repeats the
    // codes, and zero none.
    const bool suspect = producer_flag_ > 0 || (producer_flag_ < 0 && *to_unicode_is_identity_);
    return suspect ? kDoesNotMap : kMapsByToUnicode;
  }
  if (unicode_unreliable_) return kDoesNotMap;
  const int unmapped = encoding_ ? encoding_->CountUnmapped() : 0;
  if (unmapped == 0) return kMapsReliably;
  return unmapped < 0 && encoding_number_ != kSymbol ? kMapsOutsideEncoding : kDoesNotMap;
}

// Built on the first call that meets the conditions and then kept by the font, which lends it out.
// Otherwise the answer is null.
CharMap* FntPT1::GetDingbatsCodeMap() {
  if (!dingbats_map_ && encoding_number_ == kZapfDingbats && encoding_ &&
      encoding_->HasCustomNames()) {
    dingbats_map_ = CharEncMap::New(*encoding_, *CharEnc::New(kZapfDingbats));
  }
  return dingbats_map_.get();
}

}  // namespace veltrip
