/*
 * Turns a Type 3 dictionary into a font whose glyphs are run as content streams. The constructor
 * reads the matrix first, since the box and the widths are scaled by it, and then the Unicode
 * maps. The encoding waits until it is asked for. To draw, a caller turns a code into a name
 * through the encoding and passes that to DrawGlyph, which hands the procedure to the drawer.
 */
#include "pdf/font/fnt_pt3.h"

#include "font/byte_maps.h"
#include "font/std_font.h"
#include "pdf/font/font_entries.h"
#include "pdf/object/pdf_geometry.h"
#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

Ref<CharEnc> NamedEncoding(std::string_view name) {
  const EncodingNumber number = CharEnc::NumberFromName(WithoutSlash(name));
  // GetEncoding has stored nothing when this raises, so its next call reads the entry again.
  if (number == EncodingNumber::kCustom) ERR_Raise(PDE::invalidobject);
  return CharEnc::New(number);
}

}  // namespace

FntPT3::FntPT3(PdfDictionary& dictionary) : dictionary_(dictionary) {
  kind_ = FontKind::kType3;
  encoding_number_ = EncodingNumber::kCustom;
  SetName(dictionary.GetName("/Name"));
  const auto matrix = PDF_ReadMatrix(dictionary, "/FontMatrix");
  if (!matrix) ERR_Raise(PDE::invalidobject);
  font_matrix_ = *matrix;
  if (const auto box = PDF_ReadBox(dictionary, "/FontBBox")) box_ = matrix->TransformBBox(*box);
  ReadWidths();
  ReadUnicodeMaps();
}

void FntPT3::ReadWidths() {
  first_code_ = dictionary_.GetInt("/FirstChar", -1);
  const int last_code = dictionary_.GetInt("/LastChar", -1);
  // The defaults of -1 make a missing /FirstChar or /LastChar fail here.
  if (first_code_ < 0 || last_code < first_code_) ERR_Raise(PDE::invalidresource);
  PdfArray* widths = dictionary_.GetArray("/Widths");
  // The second element counts too, so that the glyphs of a turned font do not pile up.
  const double scale = font_matrix_.a + font_matrix_.b;
  // With a = 0.001 and b = 0, a width of 500 becomes 0.5; after a quarter turn a = 0 and b = 0.001
  // give the same. Without /Widths the list stays empty and GetWidth answers 0.
  for (int code = first_code_; widths && code <= last_code && code < kEncodingSize; ++code) {
    widths_.push_back(widths->GetNumberOr(code - first_code_, 0) * scale);
  }
}

void FntPT3::ReadUnicodeMaps() {
  const Ref<WideCMap> map = PDF_ReadToUnicode(dictionary_, /*single_byte=*/true);
  if (!map) return;
  charset_ = map->GetCharset() != charset::kNone ? map->GetCharset() : charset::kSymbolicText;
  to_unicode_map_ = map;
  code_widener_ = WidenProper::New();
  wide_to_unicode_map_ = UnwidenProperAndMap::New(map);
}

double FntPT3::GetWidth(int code) {
  // With a first code of 32 and three widths, codes 32 to 34 are listed.
  const bool listed = code >= first_code_ && code - first_code_ < std::ssize(widths_);
  return listed ? widths_[code - first_code_] : 0;
}

int FntPT3::CanMapToUnicode() {
  return to_unicode_map_ || (encoding_ && encoding_->CountUnmapped() == 0);
}

CharEnc* FntPT3::GetEncoding() {
  if (!encoding_) encoding_ = ReadEncoding();
  return encoding_.get();
}

Ref<CharEnc> FntPT3::ReadEncoding() const {
  PdfDictionary* changes = dictionary_.GetDictionary("/Encoding");
  if (!changes) return NamedEncoding(dictionary_.GetName("/Encoding"));
  const std::string_view base = changes->GetName("/BaseEncoding");
  // Without a base, the differences are laid over a plain kCustom table.
  Ref<CharEnc> encoding =
      base.empty() ? CharEnc::New(EncodingNumber::kCustom) : NamedEncoding(base);
  if (PdfArray* differences = changes->GetArray("/Differences")) {
    PDF_ForEachDifference(*differences, [&](int code, std::string_view name) {
      if (code >= kEncodingSize) ERR_Raise(PDE::invalidobject);
      encoding->SetGlyph(code, name);
    });
  }
  return encoding;
}

void FntPT3::DrawGlyph(std::string_view name) {
  if (name.empty()) return;
  PdfDictionary* procedures = dictionary_.GetDictionary("/CharProcs");
  if (!procedures) ERR_Raise(PDE::invalidobject);
  auto* procedure = Cast<PdfStream>(procedures->Find(name));
  // A name without a procedure, or a font without a drawer, draws nothing, but a missing
  // /CharProcs raises.
  if (procedure && drawer_) drawer_->RunGlyph(dictionary_.GetDictionary("/Resources"), *procedure);
}

}  // namespace veltrip
