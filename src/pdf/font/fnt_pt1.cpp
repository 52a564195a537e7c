// A simple font's name, descriptor, program and widths.

#include "pdf/font/fnt_pt1.h"

#include <algorithm>

#include "font/glyph_list.h"
#include "font/std_font.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kSubsetTagLength = 6;
constexpr int kLightestBoldWeight = 700;
// For codes up to /LastChar that a short /Widths array does not reach.
constexpr double kWidthBeyondArray = 600;
constexpr uint32_t kDescriptorFlags =
    font_flag::kFixedPitch | font_flag::kSerif | font_flag::kSymbolic | font_flag::kScript |
    font_flag::kItalic | font_flag::kBold | font_flag::kAllCapitals;

// "ABCDEF+Arial" has a tag, "Abcdef+Arial" and "ABC+Arial" have none.
bool HasSubsetTag(std::string_view name) {
  return name.size() > kSubsetTagLength && name[kSubsetTagLength] == '+' &&
         std::ranges::all_of(name.substr(0, kSubsetTagLength),
                             [](char letter) { return letter >= 'A' && letter <= 'Z'; });
}

// "Arial+1" is Arial.
std::string_view WithoutInstanceNumber(std::string_view name) {
  const size_t plus = name.find('+');
  const bool numbered = plus != name.npos && std::ranges::all_of(name.substr(plus + 1), IsDigit);
  return numbered ? name.substr(0, plus) : name;
}

EncodingNumber EncodingOfName(std::string_view name) {
  constexpr std::string_view kSymbol = "Symbol";
  // What follows must sort before "A", as a comma, hyphen or digit does: "Symbol,Bold" is Symbol,
  // "SymbolMT" is not. The bare name passes too, since an empty rest sorts first.
  if (name.starts_with(kSymbol) && name.substr(kSymbol.size()) < "A")
    return EncodingNumber::kSymbol;
  if (name.starts_with("ZapfD") || name == "MonotypeSorts" || name == "Monotype Sorts") {
    return EncodingNumber::kZapfDingbats;
  }
  return EncodingNumber::kStandard;
}

PdfStream* FindFontFile(PdfDictionary& descriptor) {
  // The first key present decides; later ones are not tried, even if its item gives no stream.
  for (const std::string_view key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
    if (PdfItem* file = descriptor.Find(key)) return file->AsStream();
  }
  return nullptr;
}

}  // namespace

// The encoding must be read before the widths, because a standard font's widths are looked up
// through it when /Widths is missing.
Ref<FntPT1> FntPT1::New(PdfDictionary& dictionary, FontKind kind) {
  Ref<FntPT1> font = Make<FntPT1>(kind);
  font->ReadFontAndProgram(dictionary);
  font->ReadEncoding(dictionary);
  font->ReadWidths(dictionary);
  font->ReadUnicodeMaps(dictionary);
  return font;
}

// FntPT0 runs this on its descendant font. The name comes before the descriptor, which takes style
// flags and the standard font from it, and the descriptor in turn finds the font file.
void FntPT1::ReadFontAndProgram(PdfDictionary& dictionary) {
  if (const PdfDoc* doc = dictionary.GetDoc()) producer_flag_ = doc->GetProducerFlag();
  ReadName(dictionary);
  ReadDescriptor(dictionary.GetDictionary("/FontDescriptor"));
  if (font_file_) LoadEmbeddedProgram(dictionary);
}

void FntPT1::ReadName(PdfDictionary& dictionary) {
  std::optional<std::string_view> given = dictionary.GetName("/BaseFont");
  // The name may also be written as a string. With neither, the font is refused.
  if (given->empty()) given = dictionary.GetString("/BaseFont");
  if (!given) ERR_Raise(PDE::invalidresource);
  const std::string_view name = WithoutSlash(*given);
  is_subset_ = HasSubsetTag(name);
  SetName(is_subset_ ? name.substr(kSubsetTagLength + 1) : WithoutInstanceNumber(name));
  standard_font_ = StdFont_Find(GetName());
  encoding_number_ = EncodingOfName(GetName());
}

void FntPT1::ReadDescriptor(PdfDictionary* descriptor) {
  std::string name(GetName());
  std::ranges::replace(name, ',', '-');  // "Tahoma,Bold" names its style as "Tahoma-Bold" does
  flags_ = StyleFlagsFromName(name);
  if (!descriptor) {
    // Without a descriptor only the name and the standard font tell the style; widths, box and
    // font file keep their initial values.
    if (standard_font_) flags_ |= standard_font_->flags & kDescriptorFlags;
    return;
  }
  // Flags are only added, so a descriptor does not take away a style that the name gave.
  flags_ |= descriptor->GetInt("/Flags", 0) & kDescriptorFlags;
  if (descriptor->GetInt("/FontWeight", 0) >= kLightestBoldWeight) flags_ |= font_flag::kBold;
  default_width_ = descriptor->GetNumber("/MissingWidth", 0) / kUnitsPerEm;
  average_width_ = descriptor->GetNumber("/AvgWidth", 0) / kUnitsPerEm;
  char_set_ = descriptor->GetString("/CharSet").value_or("");
  box_ = font_matrix_.TransformBBox(PDF_ReadBox(*descriptor, "/FontBBox").value_or(GxRect()));
  font_file_ = FindFontFile(*descriptor);
}

void FntPT1::LoadEmbeddedProgram(PdfDictionary& dictionary) {
  if (kind_ == FontKind::kTrueType) {
    // Has to happen before `symbolic` is worked out below, or a TrueType font with a stated
    // Windows encoding would still be opened as symbolic by its descriptor's flag.
    if (dictionary.GetName("/Encoding") == "/WinAnsiEncoding")
      SetFlags(font_flag::kSymbolic, false);
  }
  const bool symbolic = TestFlags(font_flag::kSymbolic) ||
                        (kind_ == FontKind::kTrueType && !dictionary.Find("/Encoding"));
  const auto damaged = rt_seh_filter([&] {
    const bool names_wanted = kind_ != FontKind::kComposite;
    program_ = FntFT::OpenMemory(font_file_->ReadAll(), names_wanted, symbolic);
  });
  // The error is swallowed and program_ stays null, as if nothing were embedded, so FntPT0::New
  // goes on to look for a substitute.
  if (damaged) return;
  has_font_file_ = has_glyph_shapes_ = true;
  // At least 1, which FntPT0::New takes as the sign to use the outer dictionary's number.
  font_id_ = std::max<int>(dictionary.GetObjNum(), 1);
  for (const uint32_t style : {font_flag::kBold, font_flag::kItalic}) {
    if (program_->TestFlags(style)) flags_ |= style;
  }
  if (program_->GetKind() != FontKind::kTrueType) return;
  if (FntFT_NeedsHinting(GetName())) program_->SetHinting(true);
  // Only for a TrueType program, and only where the name did not already choose the Symbol or
  // ZapfDingbats encoding.
  if (encoding_number_ == EncodingNumber::kStandard) encoding_number_ = EncodingNumber::kWinAnsiMS;
}

// Installs a substitute, replacing the id and the shape flags. A font that is no FntFT leaves
// program_ null. A composite font stops before the encoding is applied, since its codes are not
// glyph names; FntPT0's override goes on from there.
void FntPT1::LoadFontProgram(Ref<Fnt> program) {
  program_ = Cast<FntFT>(program);
  font_id_ = kSubstituteId;
  has_font_file_ = program_ && program_->HasFontFile();
  has_glyph_shapes_ = program_ && program_->HasGlyphShapes();
  if (!program_ || kind_ == FontKind::kComposite) return;
  program_->ApplyEncoding(encoding_.get());
  FillGapsByUnicode();
}

// Where a substitute has no glyph of the encoding's name, /ToUnicode may tell what was meant.
void FntPT1::FillGapsByUnicode() {
  if (!to_unicode_map_ || !encoding_) return;
  for (int code = 0; code < kEncodingSize; ++code) {
    // A code is left alone only if its glyph name is known and the program has the glyph. An
    // unknown name is replaced even when a glyph is there, provided that /ToUnicode gives a
    // character with a glyph name.
    const bool name_known = GlyphNameToCharacter(encoding_->GetGlyphNames()[code]) != 0;
    if (name_known && program_->HasGlyph(code)) continue;
    const char byte = static_cast<char>(code);
    const char16_t character = to_unicode_map_->ConvertToUnit({&byte, 1}, UnitOrder::kNative);
    const std::string_view name = StdFont_UnicodeToGlyphName(character);
    if (character != 0 && !name.empty()) program_->SetGlyphForCode(code, name);
  }
}

Ref<FFs> FntPT1::OpenFontFile() { return font_file_ ? font_file_->OpenRead() : nullptr; }

void FntPT1::ReadWidths(PdfDictionary& dictionary) {
  PdfArray* widths = dictionary.GetArray("/Widths");
  if (!widths) return UseStandardWidths(encoding_.get());
  has_width_table_ = true;
  first_code_ = dictionary.GetInt("/FirstChar", 0);
  const int last_code = dictionary.GetInt("/LastChar", kEncodingSize - 1);
  // An empty array may have a /LastChar one below /FirstChar: 32 and 31 pass with no widths, but
  // raise as soon as the array has an entry.
  const int least_count = widths->Count() == 0 ? 0 : 1;
  if (first_code_ < 0 || last_code < 0 || last_code < first_code_ - 1 + least_count) {
    ERR_Raise(PDE::invalidresource);
  }
  // With /FirstChar 32, /LastChar 40 and five numbers, codes 32 to 36 take theirs and 37 to 40
  // take 600. Codes from kEncodingSize on are cut off.
  for (int code = first_code_; code <= last_code && code < kEncodingSize; ++code) {
    widths_.push_back(widths->GetNumberOr(code - first_code_, kWidthBeyondArray) / kUnitsPerEm);
  }
}

// Widths for a simple font standing as a composite font's descendant. False means that neither
// /Widths nor a standard font has any, and FntPT0 then uses CID widths.
bool FntPT1::ReadSimpleWidths(PdfDictionary& dictionary) {
  if (dictionary.GetArray("/Widths")) {
    ReadWidths(dictionary);
    return true;
  }
  if (!standard_font_) return false;
  const std::string_view named = dictionary.GetDictionary("/Encoding")
                                     ? dictionary.GetName("/Encoding/BaseEncoding")
                                     : dictionary.GetName("/Encoding");
  EncodingNumber number = CharEnc::NumberFromName(WithoutSlash(named));
  // An encoding that is absent or has no usable name gives way to the standard font's own.
  if (named.empty() || number == EncodingNumber::kNone || number == EncodingNumber::kCustom)
    number = standard_font_->encoding;
  UseStandardWidths(CharEnc::New(number).get());
  return true;
}

void FntPT1::UseStandardWidths(const CharEnc* encoding) {
  if (!standard_font_) return;
  has_width_table_ = true;
  const std::span<const uint16_t> widths = standard_font_->widths;
  for (int code = 0; code < kEncodingSize; ++code) {
    // The table is indexed by the encoding's base codes, or by the code itself without an
    // encoding. An index past its end gives width 0.
    const size_t glyph = encoding ? encoding->GetBaseCodes()[code] : code;
    widths_.push_back(glyph < widths.size() ? widths[glyph] / kUnitsPerEm : 0);
  }
  const auto& [x0, y0, x1, y1] = standard_font_->box;
  box_ = font_matrix_.TransformBBox(GxIRect{x0, y0, x1, y1}.ToRect());
}

// The table goes first. The program is asked only if no table was read, so a code outside an
// existing table gets the default width, not the program's. FntPT0 says that it has widths in
// every case and so never raises here.
double FntPT1::GetWidth(int code) {
  if (code >= first_code_ && code - first_code_ < std::ssize(widths_)) {
    return widths_[code - first_code_];
  }
  if (!has_width_table_ && program_) return program_->GetWidth(code);
  if (!HasWidths()) ERR_Raise(PDE::Failure);
  return default_width_;
}

VerticalMetrics FntPT1::GetVerticalMetrics(int code) {
  const double advance = charset_ < 0 ? -default_width_ : -1;
  // GetWidthOfMapped is virtual, so for a composite font vx is half the width of the CID. A box
  // top of 0.9 is vy as it stands, while 1.25 becomes 0.8.
  return {advance, GetWidthOfMapped(code) / 2, box_.y1 > 1 ? 1 / box_.y1 : box_.y1};
}

// The glyph getters go through this so that the program has the current render matrix before it
// makes an outline or bitmap. Without a program it gives null, and so do they.
FntFT* FntPT1::PreparedProgram() {
  if (program_) program_->SetRenderMatrix(render_matrix_);
  return program_.get();
}

GlyphOutlinePtr FntPT1::GetGlyphOutline(int code) {
  return PreparedProgram() ? program_->GetGlyphOutline(code) : nullptr;
}

GlyphBitmapPtr FntPT1::GetGlyphBitmap(int code, int depth) {
  return PreparedProgram() ? program_->GetGlyphBitmap(code, depth) : nullptr;
}

GlyphBitmapPtr FntPT1::GetGlyphBitmapBold(int code, int depth) {
  return PreparedProgram() ? program_->GetGlyphBitmapBold(code, depth) : nullptr;
}

GlyphBitmapPtr FntPT1::GetGlyphBitmapVariant(int code, int depth) {
  return PreparedProgram() ? program_->GetGlyphBitmapVariant(code, depth) : nullptr;
}

}  // namespace veltrip
