// The text side of DvPsi: device fonts, text for extraction, and the brackets around glyphs.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/dv_psi.h"
#include "font/glyph_list.h"
#include "runtime/bytes.h"
#include "runtime/scope.h"
#include "runtime/unicode.h"

namespace veltrip {
namespace {

// Stands in for the advance when the driver does not answer a character request.
constexpr double kUnknownWidth = 0.6;
constexpr double kThousandths = 0.001;

std::string NarrowCodes(std::u16string_view units) { return {units.begin(), units.end()}; }

// Of a font whose codes go through its encoding; 0 when nothing is known.
char16_t CharacterOfCode(Fnt& font, uint8_t code) {
  // A to-Unicode map has the last word: whatever it gives is returned, even 0, and the encoding is
  // asked only where there is no map.
  if (const CharMap* map = font.GetToUnicodeMap()) {
    return map->ConvertToUnit(AsText({&code, 1}), UnitOrder::kNative);
  }
  const CharEnc* encoding = font.GetEncoding();
  return encoding ? encoding->GetUnicodeTable()[code] : 0;
}

// The text of a run in UTF-16, still with one unit for each of its extents.
std::u16string AsUnicode(Fnt& font, const TextRun& run) {
  std::u16string text(run.text);
  if (run.unicode) return text;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t character = CharacterOfCode(font, static_cast<uint8_t>(run.codes[i]));
    // An unknown character leaves the run's own unit in place, so the length never changes and an
    // index still fits `extents`.
    if (character != 0 && character != CharEnc::kNoUnicode) text[i] = character;
  }
  return text;
}

bool IsJapanese(Fnt& font) {
  const CharMap* map = font.GetWideToUnicodeMap();
  return std::abs(font.GetCharset()) == charset::kShiftJis && map &&
         map->GetName().find("Japan") != std::string_view::npos;
}

// Whether a character of Japanese text has another shape than its font's writing direction gives.
bool TakesOtherForm(const Fnt& font, uint16_t code, char16_t character) {
  constexpr uint16_t kFirstRotatedCid = 8720;
  constexpr uint16_t kLastRotatedCid = 9353;
  // With a positive charset the code decides, otherwise the character does: then U+0041 and U+FF71
  // take the other form, and U+3042 does not.
  if (font.GetCharset() > 0) return code >= kFirstRotatedCid && code <= kLastRotatedCid;
  constexpr char16_t kFirstHalfWidthKana = 0xFF61;
  constexpr char16_t kLastHalfWidthKana = 0xFF9F;
  return character <= UINT8_MAX ||
         (character >= kFirstHalfWidthKana && character <= kLastHalfWidthKana);
}

DvTextSpacing SpacingIn(const GxMatrix& to_device, const TextSpacing& spacing) {
  // A matrix without an inverse is replaced by the identity, which leaves the spacing in device
  // units.
  const GxMatrix from_device = to_device.TryInverse().value_or(GxMatrix());
  return {from_device.DTransform(spacing.character), spacing.space_code,
          from_device.DTransform(spacing.word)};
}

GlyphOutlinePtr ToGlyphOutline(const Pth& path) {
  auto outline = std::make_shared<GlyphOutline>();
  path.ForEachSubpath([&](size_t first, size_t count) {
    // Goes one step past the end to close the contour: a subpath of 3 elements gives 4 points, the
    // last equal to the first, and a contour size of 4.
    for (size_t i = 0; i <= count; ++i) {
      const PthElement element = path.GetElement(first + i % count);
      outline->points.push_back(GxIPt::Round(element.point * kGlyphSubpixels));
      outline->tags.push_back(element.kind == PthKind::kCurve ? GlyphTag::kCubic
                                                              : GlyphTag::kOnCurve);
    }
    outline->contour_sizes.push_back(static_cast<int32_t>(count + 1));
  });
  // The box keeps the path's own units, while the points above are multiplied by
  // `kGlyphSubpixels`.
  outline->box = GxRect::BBox(path.Points());
  return outline;
}

}  // namespace

void DvPsi::SetFont(Fnt* font) {
  Dv::SetFont(font);
  device_font_.Check(font);
}

void DvPsi::SetTextMatrix(const GxMatrix& matrix) {
  Dv::SetTextMatrix(matrix);
  const DvAttributes& attributes = GetAttributes();
  const bool caches = caps().device_glyphs && attributes.font;
  // While the fill is a pattern, a driver that takes glyphs has null checked in place of the font,
  // and neither Select nor SelectCache is reached.
  if (caches && attributes.fill_color && attributes.fill_color->GetType() == ClrType::kPattern) {
    return device_font_.Check(nullptr);
  }
  device_font_.Select(attributes.font.get(), matrix);
  // Between BeginChar and EndChar the cache is not selected anew, although the font itself follows
  // the new matrix.
  if (caches && glyph_depth_ == 0) device_font_.SelectCache(*attributes.font, matrix);
}

double DvPsi::CharWidth(int code) {
  DvCharArgs args;
  args.code = code;
  if (context_.Send(DvRequest::kChar, args) != DvAnswer::kDone) return kUnknownWidth;
  return device_font_.GetFontMatrix().DTransform(args.advance).x;
}

GlyphOutlinePtr DvPsi::CharOutline(int code) {
  if (!device_font_.IsUsable()) return nullptr;
  const Ref<Pth> path = Pth::New();
  DvCharArgs args;
  args.code = code;
  args.outline = path.get();
  if (context_.Send(DvRequest::kChar, args) != DvAnswer::kDone) return nullptr;
  // A coordinate of 500, or of 500000 when the driver reports thousandths, comes out as 0.5 before
  // the text matrix applies.
  const double scale = args.in_thousandths ? kThousandths * kThousandths : kThousandths;
  // Without the translation of the text matrix the outline is relative to the glyph's origin.
  path->Transform(GxMatrix::Scaling(scale, scale) * GetAttributes().text_matrix.Linear());
  return ToGlyphOutline(*path);
}

void DvPsi::DescribeTextPaint(DvTextPaint& paint) {
  const DvAttributes& attributes = GetAttributes();
  paint.color = FillColor(ColorMode::kText);
  paint.alpha = static_cast<float>(attributes.fill_alpha);
  paint.render_mode = static_cast<int>(attributes.text_render);
  paint.stroke_color = StrokeColor(ColorMode::kText);
  paint.stroke_width = static_cast<float>(attributes.line.width);
}

// False when there is no usable device font or a request is not done; characters sent before that
// one stay sent.
bool DvPsi::ShowText(const TextRun& shown) {
  if (!device_font_.IsUsable()) return false;
  const DvAttributes& attributes = GetAttributes();
  Fnt& font = *attributes.font;
  const int code_kind = device_font_.GetCodeKind();
  TextRun run = shown;
  // Declared out here because `run.text` goes on viewing it until the last character is sent. The
  // run's codes are left alone, since the choice of form and the vertical metrics still need them.
  const std::u16string unicode = code_kind != 0 ? AsUnicode(font, run) : std::u16string();
  if (code_kind != 0) {
    run.text = unicode;
    run.unicode = true;
  }

  DvTextArgs args;
  DescribeTextPaint(args);
  // Spacing stays unset when both parts are zero, so that a driver without `text_adjust` can still
  // take the whole string below.
  if (attributes.spacing.character != GxPoint() || attributes.spacing.word != GxPoint()) {
    args.spacing =
        SpacingIn(device_font_.GetFontMatrix() * attributes.text_matrix, attributes.spacing);
    args.user_spacing = SpacingIn(attributes.text_matrix, attributes.spacing);
  }
  const bool japanese = IsJapanese(font);
  // A surrogate pair is two units, which the loop below would send as two characters. Such a run
  // therefore goes out whole, even to a driver that takes no strings.
  const bool has_pairs = code_kind != 0 && std::abs(code_kind) <= charset::kLastWindowsSet &&
                         std::ranges::any_of(run.text, IsSurrogate);
  // Japanese text is kept out because single characters of it may need the font of the other
  // writing direction.
  const bool takes_string =
      caps().text_strings && (caps().text_adjust || !args.spacing) && code_kind <= 0 && !japanese;
  if (has_pairs || takes_string) return SendText(args, run, 0, run.text.size());

  for (size_t i = 0; i < run.text.size(); ++i) {
    const bool other_form = japanese && TakesOtherForm(font, run.codes[i], run.text[i]);
    if (!(other_form ? SendVerticalForm(args, run, i) : SendText(args, run, i, 1))) return false;
  }
  return true;
}

// Needs at least one character. With `first` 2 and `count` 1 the text starts at `extents[1].next`
// and ends at `extents[2].end`. The paint and spacing in `args` are left as the caller set them,
// so one record serves a whole run.
bool DvPsi::SendText(DvTextArgs& args, const TextRun& run, size_t first, size_t count) {
  const std::u16string_view units = run.text.substr(first, count);
  const std::string bytes =
      run.unicode ? UnitsToBytes(units, UnitOrder::kNative) : NarrowCodes(units);
  // `bytes` dies with this call, so `args` must be filled again before it is sent again. `count`
  // is in units: three UTF-16 units make six bytes and a count of 3.
  args.text = bytes;
  args.count = static_cast<int>(count);
  if (run.unicode) args.unicode = units;
  args.start = first == 0 ? run.origin : run.extents[first - 1].next;
  args.end = run.extents[first + count - 1].end;
  return Paint(DvRequest::kText, &args) == DvAnswer::kDone;
}

// One character, in the device font of the other writing direction and moved to suit it.
bool DvPsi::SendVerticalForm(DvTextArgs& args, const TextRun& run, size_t index) {
  Fnt& font = *GetAttributes().font;
  const GxMatrix& text_matrix = GetAttributes().text_matrix;
  const VerticalMetrics metrics = font.GetVerticalMetrics(run.codes[index]);
  // The vertical metrics are turned into a device vector, whose direction is reversed for a
  // negative charset.
  const GxPoint shift =
      text_matrix.DTransform({metrics.vx, metrics.vy}) * (font.GetCharset() < 0 ? -1 : 1);
  const CharExtent extent = {run.extents[index].end + shift, run.extents[index].next + shift};
  // A run of one character, whose only extent is the local above. It carries no codes, since
  // SendText reads none.
  const TextRun moved = {.text = run.text.substr(index, 1),
                         .unicode = run.unicode,
                         .origin = (index == 0 ? run.origin : run.extents[index - 1].next) + shift,
                         .extents = {&extent, 1}};
  device_font_.Select(&font, text_matrix, true);
  // Puts the usual font back on every way out; otherwise the following characters of the run would
  // be sent in the other form.
  const ScopeExit select_again([&] { device_font_.Select(&font, text_matrix); });
  return SendText(args, moved, 0, 1);
}

void DvPsi::ShowTextData(const TextRun& run) {
  Fnt& font = *GetAttributes().font;
  DvTextDataArgs args;
  DescribeTextPaint(args);
  args.two_byte = run.unicode || (caps().unicode_text && font.CanMapToUnicode() != 0);
  // Only one of the two buffers is filled. Both live until the request is sent, because
  // `args.text` points into one of them.
  const std::u16string units = args.two_byte ? AsUnicode(font, run) : std::u16string();
  const std::string bytes = args.two_byte ? std::string() : NarrowCodes(run.text);
  args.text = args.two_byte ? static_cast<const void*>(units.c_str()) : bytes.c_str();
  // Right for both forms, as AsUnicode keeps one unit for each unit of the run.
  args.count = static_cast<int>(run.text.size());
  args.start = run.origin;
  args.end = run.extents.back().end;
  if (!args.two_byte) args.glyph_names = GlyphNamesOf(font);
  args.symbol_set = SymbolSetOf(font);
  context_.Send(DvRequest::kTextData, args);
}

// The glyph's own text comes first, then the font's wide map, then its one-byte encoding; 0 when
// none of them knows the character.
char32_t DvPsi::CharacterOf(const GlyphInfo& glyph) const {
  std::u16string text(glyph.text);
  if (Fnt* font = GetAttributes().font.get(); text.empty() && font) {
    const auto code = static_cast<char16_t>(glyph.code);
    if (const CharMap* map = font->GetWideToUnicodeMap()) {
      text = map->ConvertToUnits(UnitsToBytes({&code, 1}, UnitOrder::kProper), UnitOrder::kNative);
    } else if (code <= UINT8_MAX) {
      // An unknown character makes a string of one zero unit, not an empty one, and is still
      // answered as 0.
      text = CharacterOfCode(*font, static_cast<uint8_t>(code));
    }
  }
  if (text.empty() || text.front() == CharEnc::kNoUnicode) return 0;
  // For "fi" the answer is the ligature's code if there is one, else just "f".
  const char16_t ligature = text.size() > 1 ? StdFont_LigatureCode(text) : 0;
  return ligature != 0 ? ligature : text.front();
}

// True tells the caller to draw the glyph, false that the driver has drawn it. The depth is raised
// before anything else is tested, so that EndChar can lower it in step; glyphs nested in another
// send nothing.
bool DvPsi::BeginChar(const GlyphInfo& glyph) {
  if (++glyph_depth_ > 1 || !caps().device_glyphs) return true;
  open_glyph_ = {};
  DescribeTextPaint(open_glyph_);
  open_glyph_.code = glyph.code;
  open_glyph_.unicode = CharacterOf(glyph);
  open_glyph_.glyph_name = glyph.name;
  open_glyph_.origin = glyph.origin;
  open_glyph_.end = glyph.end;
  open_glyph_.advance_length = glyph.width;
  if (glyph.box) {
    const GxMatrix to_device = GetAttributes().text_matrix.WithOrigin(glyph.origin);
    open_glyph_.box = GxIRect::Enclosing(to_device.TransformBBox(*glyph.box));
  }
  if (Paint(DvRequest::kBeginChar, &open_glyph_) != DvAnswer::kDone) return true;
  ++context_.page_marks;
  return false;
}

bool DvPsi::EndChar(std::string_view name, int /*code*/) {
  // The order matters: an end without a beginning must not lower the depth, and the depth must
  // fall even when the driver takes no glyphs.
  if (glyph_depth_ == 0 || --glyph_depth_ > 0 || !caps().device_glyphs) return true;
  // The rest of the record is still what BeginChar put there.
  open_glyph_.glyph_name = name;
  return Paint(DvRequest::kEndChar, &open_glyph_) == DvAnswer::kDone;
}

void DvPsi::BeginText() {
  if (caps().text_objects) context_.Send(DvRequest::kBeginText);
}

void DvPsi::EndText() {
  if (caps().text_objects) context_.Send(DvRequest::kEndText);
}

// True unless the driver accepted the items; nothing is sent to a driver without `fine_text`.
bool DvPsi::BeginFineText(void* items) {
  DvObjectArgs args;
  args.object = items;
  return !caps().fine_text || context_.Send(DvRequest::kBeginFineText, args) != DvAnswer::kDone;
}

void DvPsi::EndFineText(void* items) {
  DvObjectArgs args;
  args.object = items;
  if (caps().fine_text) context_.Send(DvRequest::kEndFineText, args);
}

}  // namespace veltrip
