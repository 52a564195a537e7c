/*
 * Implements the PostScript operators that show text, measure it, turn it into paths and handle
 * fonts, and lists them by name in one table. Operands are counted from the top of the stack, so
 * index 0 is the one pushed last. The showing operators turn their operands into a string plus a
 * spacing or a function giving each displacement, and hand these to the text engine. Most
 * operators pop their operands after the work has succeeded, so that an error handler still finds
 * them.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "ps/core/number_syntax.h"
#include "ps/font/device_font.h"
#include "ps/font/font_loader.h"
#include "ps/font/operators.h"
#include "ps/font/scaled_fonts.h"
#include "ps/font/text.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

constexpr int kStrokeText = 1;

// Does the work with the operands in place, so that an error leaves them there. Then pops them,
// along with whatever careless glyph procedures have left above them.
void ThenPop(PsiContext& ctx, size_t count, FunctionRef<void()> work) {
  // This has to come first: with too few operands the subtraction below would wrap round.
  ctx.operands.Require(count);
  const size_t beneath = ctx.operands.Size() - count;
  work();
  ctx.operands.Truncate(beneath);
}

// The two numbers beneath the top `skip` operands.
GxPoint PointOperand(PsiContext& ctx, size_t skip) {
  // The y was pushed after the x and so lies nearer the top: for ashow, with the string at 0, y is
  // at 1 and x at 2.
  return {ctx.operands[skip + 1].AsNumber(), ctx.operands[skip].AsNumber()};
}

// The string is on top for each of the operators that come through here, and `count` includes it.
void ShowSpaced(PsiContext& ctx, size_t count, const std::optional<DvTextSpacing>& spacing) {
  ThenPop(ctx, count, [&] { PSTEXT_Show(ctx, ctx.operands[0].AsString(), spacing); });
}

void Show(PsiContext& ctx) { ShowSpaced(ctx, 1, std::nullopt); }

void AShow(PsiContext& ctx) { ShowSpaced(ctx, 3, DvTextSpacing{.all = PointOperand(ctx, 1)}); }

// From the top: the string, the character code, then the y and x to add at that character. The
// spacing for all characters stays zero.
void WidthShow(PsiContext& ctx) {
  ShowSpaced(ctx, 4, DvTextSpacing{{}, ctx.operands[1].AsInt(), PointOperand(ctx, 2)});
}

// From the top: the string, the y and x for all characters, the character code, then the y and x
// for that one.
void AWidthShow(PsiContext& ctx) {
  ShowSpaced(ctx, 6,
             DvTextSpacing{PointOperand(ctx, 1), ctx.operands[3].AsInt(), PointOperand(ctx, 4)});
}

std::vector<float> Displacements(const PsObject& operand) {
  // A string has to be an encoded number array. One that cannot be decoded raises unregistered
  // here, before the list is read.
  if (operand.IsString() && !PSCAN_DecodeNumArray(operand.AsString())) ERR_Raise(PSE::unregistered);
  return PSCAN_NumberList(operand);
}

// When the numbers run out, the last one serves for the remaining characters.
void ShowAlong(PsiContext& ctx, GxPoint axis) {
  // With the numbers [5 7] and four characters, xshow moves by 5, 7, 7 and 7 along x. An empty
  // list raises rangecheck because there is no last number to repeat and size() - 1 would wrap. An
  // empty string shows nothing, but its numbers are still read first, so bad ones are reported.
  ThenPop(ctx, 2, [&] {
    const ByteView text = ctx.operands[1].AsString();
    const std::vector<float> steps = Displacements(ctx.operands[0]);
    if (text.empty()) return;
    if (steps.empty()) ERR_Raise(PSE::rangecheck);
    PSTEXT_XYShow(ctx, text,
                  [&](size_t index) { return axis * steps[std::min(index, steps.size() - 1)]; });
  });
}

void XShow(PsiContext& ctx) { ShowAlong(ctx, {1, 0}); }

void YShow(PsiContext& ctx) { ShowAlong(ctx, {0, 1}); }

void XYShow(PsiContext& ctx) {
  ThenPop(ctx, 2, [&] {
    const ByteView text = ctx.operands[1].AsString();
    const std::vector<float> steps = Displacements(ctx.operands[0]);
    if (text.empty()) return;
    // There are never more characters than bytes, so mostly they need not be counted.
    const size_t pairs = steps.size() / 2;
    // This raises before anything is painted. Three pairs for six bytes of two-byte codes fail the
    // first test, but the count then gives three characters and they pass. An odd number at the
    // end is ignored.
    if (pairs < text.size() && pairs < PSTEXT_CountChars(ctx, text)) ERR_Raise(PSE::rangecheck);
    PSTEXT_XYShow(ctx, text, [&](size_t index) {
      // Keeps the reads below inside the list, whatever index is asked for.
      if (index >= pairs) ERR_Raise(PSE::rangecheck);
      return GxPoint{steps[2 * index], steps[2 * index + 1]};
    });
  });
}

void GlyphShow(PsiContext& ctx) {
  ThenPop(ctx, 1, [&] { PSTEXT_GlyphShow(ctx, PsObject::Name(ctx.operands[0].AsName())); });
}

template <void (*kShow)(PsiContext&, ByteView, const PsObject&)>
void ShowWithProcedure(PsiContext& ctx) {
  const ByteView text = ctx.operands[0].AsString();
  const PsObject procedure = ctx.operands[1].AsProcedure();
  // Unlike in ThenPop, the operands go before the work, so the procedure meets the stack as it was
  // beneath them and what it leaves there stays. Both have been type-checked by then.
  ctx.operands.Pop(2);
  kShow(ctx, text, procedure);
}

void StringWidth(PsiContext& ctx) {
  GxPoint width;
  ThenPop(ctx, 1, [&] { width = PSTEXT_StringWidth(ctx, ctx.operands[0].AsString()); });
  // The results are pushed after ThenPop has cut the stack back, since it would otherwise remove
  // them.
  ctx.operands.Push(PSMATRIX_Real(width.x));
  ctx.operands.Push(PSMATRIX_Real(width.y));
}

// The string beneath a boolean that makes no difference, since no font is stroked.
ByteView CharPathText(PsiContext& ctx) {
  ctx.operands[0].AsBool();
  return ctx.operands[1].AsString();
}

void CharPath(PsiContext& ctx) {
  ThenPop(ctx, 2, [&] { PSTEXT_CharPath(ctx, CharPathText(ctx)); });
}

void CharPathStroke(PsiContext& ctx) {
  // The capabilities are tested first because setting up the font can send it to the driver. When
  // the driver has the glyphs, the text is shown in the stroking mode, which ends with the scope
  // even on an error. Otherwise the outlines join the path and are stroked.
  const DvCaps& caps = ctx.device.caps;
  if (caps.want_textmode && caps.text &&
      PSFONT_SetupCurrentFont(ctx).home != FontHome::kInterpreter) {
    const ScopedValue stroked(PSGX_Block(ctx).text_rendering_mode, kStrokeText);
    return ThenPop(ctx, 2, [&] { PSTEXT_Show(ctx, CharPathText(ctx)); });
  }
  CharPath(ctx);
  PSSTROKE_Stroke(ctx);
}

// Of a glyph's metrics, which start with its width, nothing else is used.
template <size_t kCount>
void SetMetrics(PsiContext& ctx) {
  std::array<float, kCount> metrics{};
  ctx.operands.GetNumbers(metrics);
  // The width is left in the shared font state and not on the stack: metrics that begin 500 0 set
  // it to {500, 0}.
  PSFONT(ctx).char_width = {metrics[0], metrics[1]};
  ctx.operands.Pop(kCount);
}

void SetFont(PsiContext& ctx) {
  PSFONT_SetCurrentFont(ctx, ctx.operands[0].AsDict().Object());
  ctx.operands.Pop();
}

void CurrentFont(PsiContext& ctx) { ctx.operands.Push(PSGX_Block(ctx).font.font); }

// This differs from currentfont only when something other than setfont has set the two apart,
// since setfont sets both to one dictionary.
void RootFont(PsiContext& ctx) { ctx.operands.Push(PSGX_Block(ctx).font.root_font); }

void MakeFont(PsiContext& ctx) {
  // The matrix is on top of the font. Both are used before Replace takes them away, so an error
  // leaves them in place.
  ctx.operands.Replace(2, PSFONT_MakeFont(ctx, ctx.operands[1], PSMATRIX_Get(ctx.operands[0])));
}

// Checking and loading cut a long key at the same length, so they ask for the same font. The
// result is a copy that does not depend on the operand.
std::string FontKey(PsiContext& ctx) {
  return std::string(ctx.operands[0].AsText().substr(0, kPsMaxNameLength));
}

void FontCheck(PsiContext& ctx) {
  ctx.operands.Replace(1, PsObject::Boolean(PSFONT_CheckFont(ctx, FontKey(ctx))));
}

void FontLoad(PsiContext& ctx) {
  ThenPop(ctx, 1, [&] { PSFONT_LoadFont(ctx, FontKey(ctx)); });
}

void EFontCheck(PsiContext& ctx) {
  const bool wanted =
      PSFONT_OfferToDriver(ctx, DvFontOperation::kCheck, ctx.operands[1], ctx.operands[0].AsDict());
  ctx.operands.Replace(2, PsObject::Boolean(wanted));
}

void EFontLoad(PsiContext& ctx) {
  // Held here because Replace takes the operand away, and the same dictionary is the result if the
  // driver accepts it.
  const PsObject font = ctx.operands[0];
  const bool loaded =
      PSFONT_OfferToDriver(ctx, DvFontOperation::kLoad, ctx.operands[1], font.AsDict());
  ctx.operands.Replace(2, loaded ? font : PsObject::Boolean(false));
}

constexpr PsOperator kOperators[] = {
    {"show", Show},
    {"ashow", AShow},
    {"widthshow", WidthShow},
    {"awidthshow", AWidthShow},
    {"xshow", XShow},
    {"yshow", YShow},
    {"xyshow", XYShow},
    {"glyphshow", GlyphShow},
    {"cshow", ShowWithProcedure<PSTEXT_CShow>},
    {"kshow", ShowWithProcedure<PSTEXT_KShow>},
    {"stringwidth", StringWidth},
    {"charpath", CharPath},
    {"charpathstroke", CharPathStroke},
    {"setcharwidth", SetMetrics<2>},
    {"setcachedevice", SetMetrics<6>},
    {"setcachedevice2", SetMetrics<10>},
    {"setfont", SetFont},
    {"currentfont", CurrentFont},
    {"rootfont", RootFont},
    {"makefont", MakeFont},
    {"fontcheck", FontCheck},
    {"fontload", FontLoad},
    {"efontcheck", EFontCheck},
    {"efontload", EFontLoad},
};

}  // namespace

PsOperatorTable OPTEXT_Operators() { return kOperators; }

}  // namespace veltrip
