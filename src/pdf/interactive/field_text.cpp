/*
 * Decodes a field's value to UTF-16 in the constructor and sums the character widths, so that a
 * range is measured by subtracting two offsets. Write breaks the characters into lines for the
 * layout's width, places each line by its alignment and encodes it back to the font's codes. It
 * selects no font: the content before the text block must already have set the constructor's font
 * at the layout's size.
 */
#include "pdf/interactive/field_text.h"

#include <algorithm>

#include "font/byte_maps.h"
#include "pdf/interactive/appearance_text.h"
#include "pdf/object/pdf_writer.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLines = 128;
// More than fills those lines in any field.
constexpr size_t kMaxValueBytes = 1 << 18;
constexpr std::u16string_view kLineEnds = u"\r\n";
constexpr std::u16string_view kBreakCharacters = u" \u00A0-";
// As fractions of the font size.
constexpr double kLineSpacing = 1.2;
constexpr double kMargin = 1.0 / 4;
constexpr double kDescent = 1.0 / 3;

bool HasTextEncoding(const Fnt& font) {
  const EncodingNumber number = font.GetEncodingNumber();
  return number >= EncodingNumber::kStandard && number <= EncodingNumber::kIsoLatin1;
}

std::u16string Widen(std::string_view bytes, bool from_pdf_doc_encoding) {
  const CodeTable& unicode = BuiltInEncoding::Get(EncodingNumber::kPdfDoc).unicode;
  std::u16string characters;
  // Bytes up to 13 keep their values, so that CR and LF still end lines.
  for (const uint8_t byte : bytes)
    characters +=
        static_cast<char16_t>(from_pdf_doc_encoding && byte > '\r' ? unicode[byte] : byte);
  return characters;
}

Ref<CharMap> MakeEncoder(Fnt& font) {
  if (const CharEnc* encoding = font.GetEncoding())
    return FromUniMap::New(*encoding, UnitOrder::kNative);
  return font.GetCodeMap();
}

}  // namespace

FieldText::FieldText(std::string_view value, Fnt& font, bool concealed) {
  value = value.substr(0, kMaxValueBytes);
  const bool wide = FindByteOrderMark(value) != ByteOrderMark::kNone;
  characters_ = wide ? DecodeMarkedUtf16(value) : Widen(value, HasTextEncoding(font));
  if (wide || HasTextEncoding(font)) encoder_ = MakeEncoder(font);
  // Done before the widths are summed, so that the layout measures asterisks. CR and LF are
  // replaced too, which leaves a concealed value without line ends.
  if (concealed) std::ranges::fill(characters_, u'*');
  // A composite font is asked for the width of a character, a simple one for that of a code.
  const bool by_character = font.GetKind() == FontKind::kComposite;
  for (size_t i = 0; i < characters_.size(); ++i) {
    // An empty encoding reads as code 0, the string's terminator.
    const int code = by_character ? characters_[i] : static_cast<uint8_t>(Encode({i, i + 1})[0]);
    offsets_.push_back(offsets_.back() + font.GetWidth(code));
  }
}

std::string FieldText::Encode(Line line) const {
  const auto text = std::u16string_view(characters_).substr(line.begin, line.end - line.begin);
  if (encoder_) return encoder_->ConvertToBytes(UnitsToBytes(text, UnitOrder::kNative));
  return {text.begin(), text.end()};
}

// The last break at which the text before it fits, or else the first; without any, the end.
size_t FieldText::FindBreak(Line paragraph, double room) const {
  size_t chosen = paragraph.end;
  if (Width(paragraph) <= room) return chosen;
  // With characters 0.5 wide, "aa bbb cc" measures 4.5. In a room of 3 the break at 2 is taken
  // unmeasured, then the one at 6 fits at 3.0 and replaces it; in a room of 2 the one at 6 is too
  // far and 2 stays.
  for (size_t i = paragraph.begin; i < paragraph.end; ++i) {
    if (kBreakCharacters.find(characters_[i]) == std::u16string_view::npos) continue;
    if (chosen != paragraph.end && Width({paragraph.begin, i}) > room) break;
    chosen = i;
  }
  return chosen;
}

std::vector<FieldText::Line> FieldText::BreakLines(double room) const {
  std::vector<Line> lines;
  for (size_t begin = 0; begin < characters_.size() && lines.size() < kMaxLines;) {
    const size_t line_end =
        std::min(characters_.find_first_of(kLineEnds, begin), characters_.size());
    const size_t end = FindBreak({begin, line_end}, room);
    lines.push_back({begin, end});
    // Steps over two characters for CR LF and one otherwise, so each pass advances even when the
    // line is empty.
    begin = end + (std::u16string_view(characters_).substr(end).starts_with(kLineEnds)
                       ? kLineEnds.size()
                       : 1);
  }
  return lines;
}

void FieldText::Write(const Layout& layout, FFs& out) const {
  const double size = layout.font_size;
  const double margin = kMargin * size;
  const double room = layout.width - margin;
  const std::vector<Line> lines = BreakLines(room / size);
  double y = layout.height - size;
  // With height 30, size 12 and one line, y goes from 18 to 18 - (30 - 16) / 2 = 11.
  if (layout.center_vertically)
    y -= (layout.height - (static_cast<double>(lines.size()) + kDescent) * size) / 2;
  GxPoint previous;
  out.PutString("BT\n");
  for (const Line line : lines) {
    const double spare = room - Width(line) * size;
    const std::array starts = {margin, spare / 2, spare - margin};  // by alignment
    const GxPoint origin = {starts[static_cast<size_t>(layout.alignment)], y};
    y -= kLineSpacing * size;
    if (line.begin == line.end) continue;
    // Td moves relative to the start of the last line written, so the skipped empty lines add to
    // the next step.
    const GxPoint step = origin - std::exchange(previous, origin);
    out.PutString(AppearanceNumbers(std::array{step.x, step.y}) + "Td\n");
    PDF_WriteLiteralString(out, Encode(line));
    out.PutString(" Tj\n");
  }
  out.PutString("ET\n");
}

}  // namespace veltrip
