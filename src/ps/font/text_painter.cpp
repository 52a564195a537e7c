/*
 * Paints runs of one base font, either as text requests to the driver or glyph by glyph. A refused
 * request falls back to drawing the same characters from the same start, so the end point must not
 * be advanced before the driver has agreed. Points and advances are in device space. The spacing
 * is mapped through the CTM once, at construction, so a painter should not be kept across a change
 * of the CTM.
 */
#include "ps/font/text_painter.h"

#include "font/char_map.h"
#include "ps/font/device_font.h"
#include "ps/graphics/paint.h"

namespace veltrip {
namespace {

// Spacings are distances, so the translation of the matrix must not touch them.
DvTextSpacing Mapped(const DvTextSpacing& spacing, const GxMatrix& matrix) {
  return {matrix.DTransform(spacing.all), spacing.code, matrix.DTransform(spacing.for_code)};
}

// The characters in the form in which a driver takes them.
struct DriverText {
  DriverText(const PsFont& font, const PsTextRun& run) {
    const DeviceEncoding* encoding = font.device_encoding.get();
    // A device encoding decides the width by its own code, and without one the run does. Two wide
    // codes such as 0x3042 and 0x3044 then give two units and four bytes.
    two_byte = encoding ? encoding->code != 0 : run.wide;
    for (const char32_t code : run.codes)
      units.push_back(encoding ? encoding->UnitOf(code) : static_cast<char16_t>(code));
    bytes = two_byte ? UnitsToBytes(units, UnitOrder::kNative)
                     : std::string(units.begin(), units.end());
  }

  bool two_byte = false;
  std::u16string units;
  std::string bytes;
};

}  // namespace

TextPainter::TextPainter(PsiContext& ctx, const PsFont& font,
                         const std::optional<DvTextSpacing>& spacing)
    : ctx_(ctx), font_(font), spacing_(spacing), engine_(ctx, font, GlyphAction::kPaint) {
  if (spacing) device_spacing_ = Mapped(*spacing, PSGX_Block(ctx).ctm);
}

GxPoint TextPainter::Paint(const PsTextRun& run, GxPoint start) {
  // The start is returned unchanged, so the text does not advance either.
  if (PSGX_Block(ctx_).no_paint) return start;
  return MayUseDeviceText() ? SendText(run, start) : DrawRun(run, start);
}

GxPoint TextPainter::Spacing(char32_t code) const {
  // The extra for one code comes on top of the general spacing. With 1 for all and 5 more for code
  // 32, a space gets 6 and other characters 1.
  const bool special = static_cast<int>(code) == device_spacing_.code;
  return special ? device_spacing_.all + device_spacing_.for_code : device_spacing_.all;
}

GxPoint TextPainter::DrawRun(const PsTextRun& run, GxPoint start) {
  const DvCaps& caps = ctx_.device.caps;
  GxPoint position = start;
  for (size_t i = 0; i < run.codes.size(); ++i) {
    const GxPoint advance = caps.device_glyphs ? DrawDeviceGlyph(run.At(i), position)
                                               : engine_.DrawGlyph(run.At(i), position);
    position = position + advance + Spacing(run.codes[i]);
  }
  // Sent after the loop, because the driver is also told where the text ended.
  if (caps.text_data) SendTextData(run, start, position);
  return position;
}

bool TextPainter::MayUseDeviceText() const {
  const DvCaps& caps = ctx_.device.caps;
  const GxBlock& block = PSGX_Block(ctx_);
  return font_.home != FontHome::kInterpreter && caps.text && !PSTEXT_PaintsPattern(ctx_) &&
         block.clip.Complexity() <= caps.vector_cliplvl;
}

GxPoint TextPainter::SendText(const PsTextRun& run, GxPoint start) {
  const DvCaps& caps = ctx_.device.caps;
  // A driver that takes no strings, or cannot adjust their spacing, gets one character at a time.
  // The calls below end here, since a single character is sent directly, and a refusal then costs
  // the drawing of that character alone.
  if (run.codes.size() < 2 || (caps.text_strings && (!spacing_ || caps.text_adjust))) {
    const std::optional<GxPoint> end = SendTextOnce(run, start);
    return end ? *end : DrawRun(run, start);
  }
  for (size_t i = 0; i < run.codes.size(); ++i) start = SendText(run.Single(i), start);
  return start;
}

// Nothing when the driver refuses.
std::optional<GxPoint> TextPainter::SendTextOnce(const PsTextRun& run, GxPoint start) {
  DvTextArgs args;
  args.start = args.end = start;
  for (size_t i = 0; i < run.codes.size(); ++i)
    args.end = args.end + Measure(run.At(i)) + Spacing(run.codes[i]);
  // The end is worked out first, so that text in a colour that paints nothing still moves the
  // point.
  if (!FillPaint(args)) return args.end;
  if (font_.type == PsFontType::kType3) {
    PsFont again = font_;  // its procedures may have set other fonts while they were measured
    PSFONT_SetInDriver(ctx_, again);
  }

  const DriverText text(font_, run);
  const std::vector<uint32_t> codes(run.codes.begin(), run.codes.end());
  args.text = text.bytes;
  args.count = static_cast<int>(codes.size());
  if (text.two_byte) args.unicode = text.units;
  // This needs a device encoding whose code is 0: the wide codes were reduced to single bytes,
  // which no longer tell what they were.
  if (!text.two_byte && run.wide) args.codes = codes;
  if (!run.glyph_name.IsNull()) args.glyph_name = run.glyph_name.AsText();
  args.user_spacing = spacing_;
  // The driver gets the spacing in the font's own units: 12 in user space under a matrix that
  // scales by 12 becomes 1. Without an inverse it goes across unchanged.
  if (spacing_) args.spacing = Mapped(*spacing_, font_.matrix.TryInverse().value_or(GxMatrix()));
  if (PSGX(ctx_).Paint(DvRequest::kText, args) != DvAnswer::kDone) return std::nullopt;
  return args.end;
}

void TextPainter::SendTextData(const PsTextRun& run, GxPoint start, GxPoint end) {
  if (PSGX_Block(ctx_).null_device) return;
  DvTextDataArgs args;
  // Text that paints nothing is still reported, with zero alpha to say so.
  if (!FillPaint(args)) args.alpha = 0;
  const DriverText text(font_, run);
  const GlyphNames names = PSFONT_EncodingNames(font_.Dict());
  args.text = text.bytes.data();
  args.count = static_cast<int>(run.codes.size());
  args.two_byte = text.two_byte;
  args.start = start;
  args.end = end;
  args.glyph_names = names;
  args.symbol_set = PSFONT_SymbolSet(font_.Dict());
  PSGX(ctx_).Send(DvRequest::kTextData, args);
}

// Between requests that let the driver keep the glyph, or draw one that it has kept.
GxPoint TextPainter::DrawDeviceGlyph(const PsCharacter& character, GxPoint origin) {
  // The nesting is above zero while a glyph is open, so text shown by a glyph's procedure is drawn
  // as part of that glyph and opens none of its own.
  PsGraphics& graphics = PSGX(ctx_);
  DvGlyphArgs args;
  // On the null device the driver hears of neither end of the glyph.
  if (graphics.device_glyph_nesting > 0 || graphics.Block().null_device || !FillPaint(args))
    return engine_.DrawGlyph(character, origin);
  // Measured ahead of drawing, because the opening request already states the end and the length
  // of the advance.
  GxPoint advance = Measure(character);
  args.code = static_cast<int>(character.code);
  if (font_.device_encoding) args.unicode = font_.device_encoding->UnitOf(character.code);
  args.glyph_name =
      (character.name.IsNull() ? font_.GlyphName(ctx_, character.code) : character.name).AsText();
  args.origin = origin;
  args.end = origin + advance;
  args.advance_length = advance.Length();
  {
    const ScopedValue open(graphics.device_glyph_nesting, 1);
    if (graphics.Paint(DvRequest::kBeginChar, args) != DvAnswer::kDone) {
      // The driver has no such glyph ready, so it is drawn between the two requests, and the
      // advance is the one that drawing gives.
      advance = engine_.DrawGlyph(character, origin);
    } else if (args.advance_length != 0 && args.end != origin + advance) {
      // An end that the driver has changed is read as an advance, not as a point. The closing
      // request below uses the field in the same way.
      advance = args.end;
    }
  }
  args.end = advance;
  // The advance is already settled, so the result of this drawing is not used.
  if (graphics.Send(DvRequest::kEndChar, args) != DvAnswer::kDone)
    engine_.DrawGlyph(character, origin);
  return advance;
}

// The advance on the device.
GxPoint TextPainter::Measure(const PsCharacter& character) {
  // A separate engine is needed, because engine_ paints.
  return PSGX_Block(ctx_).ctm.DTransform(
      GlyphEngine(ctx_, font_, GlyphAction::kMeasure).DrawGlyph(character));
}

// False when the current colour paints nothing.
bool TextPainter::FillPaint(DvTextPaint& paint) const {
  // On false, `paint` is left as it was. The stroke width is filled in just for a rendering mode
  // other than 0.
  const GxBlock& block = PSGX_Block(ctx_);
  const std::optional<DvColor> color = PSTEXT_Color(ctx_);
  if (!color) return false;
  paint.color = paint.stroke_color = *color;
  paint.alpha = block.fill_alpha;
  paint.render_mode = block.text_rendering_mode;
  if (paint.render_mode != 0)
    paint.stroke_width = static_cast<float>(PSSTROKE_DeviceLength(block.ctm, block.stroke.width));
  return true;
}

}  // namespace veltrip
