/*
 * Shows, measures and steps through strings by splitting them into runs of one base font and
 * passing each run to a callback. When drawing, the position is handed from run to run and written
 * to the path once at the end. Where a procedure runs between characters, the position stays in
 * the path instead, because the procedure may move it. Widths and counts use the runs directly and
 * so need no current point.
 */
#include "ps/font/text.h"

#include "ps/font/composite.h"
#include "ps/font/device_font.h"
#include "ps/font/scaled_fonts.h"
#include "ps/font/text_painter.h"

namespace veltrip {
namespace {

using RunVisitor = FunctionRef<void(const PsFont&, const PsTextRun&)>;

// The codes are marked wide even when they would fit in a byte, because they were decoded from the
// string and are not its bytes.
void VisitCompositeRuns(PsiContext& ctx, const PsFont& root, ByteView text, RunVisitor visit) {
  for (CompositeRun& run : PSTYPE0_DecodeString(ctx, root, text)) {
    if (PSFONT_ConcernsDriver(ctx, run.font))
      PSFONT_SetInDriver(ctx, run.font, PSTYPE0_DbcsCode(root.Dict()));
    visit(run.font, {run.codes, true});
  }
}

// Splits the text into runs of characters that belong to one base font.
void VisitRuns(PsiContext& ctx, const PsFont& font, ByteView text, RunVisitor visit) {
  if (text.empty()) return;
  const std::optional<PsFonts::HandedCharacter> handed = PSFONT(ctx).handed_character;
  // The handed code replaces the whole string, so a two-byte string still shows one character. The
  // test is on the dictionary's address, so a string in another font is split as usual.
  if (handed && handed->font == &font.Dict()) return visit(font, {{&handed->code, 1}, true});
  if (font.IsComposite()) return VisitCompositeRuns(ctx, font, text, visit);
  if (const std::optional<std::u32string> codes = PSFONT_DeviceCodes(ctx, font, text))
    return visit(font, {*codes, true});
  // The run is a view of this local string, so a visitor must not keep it after returning.
  const std::u32string bytes(text.begin(), text.end());
  visit(font, {bytes, false});
}

// Hands each run the point where the one before it ended, and moves to where the last one ends.
template <typename Draw>
void DrawRuns(PsiContext& ctx, ByteView text, Draw draw) {
  const PsFont font = PSFONT_SetupCurrentFont(ctx);
  Path& path = PSGX_Block(ctx).path;
  // Read before the test for empty text, so that an empty string also raises nocurrentpoint. The
  // path itself is then left untouched.
  GxPoint position = path.CurrentPoint();
  if (text.empty()) return;
  VisitRuns(ctx, font, text, [&](const PsFont& base, const PsTextRun& run) {
    position = draw(base, run, position);
  });
  path.Edit().MoveTo(position);
}

// Reads the point afresh on each call, since a procedure may have moved it since the last
// character.
void PaintAtCurrentPoint(PsiContext& ctx, const PsFont& font, const PsTextRun& run) {
  Path& path = PSGX_Block(ctx).path;
  const GxPoint end = TextPainter(ctx, font).Paint(run, path.CurrentPoint());
  path.Edit().MoveTo(end);
}

// While a procedure handles a character of a composite font, the current font is that character's.
class DescendantScope {
 public:
  DescendantScope(PsiContext& ctx, const PsFont& font)
      : state_(PSGX_Block(ctx).font), saved_(state_) {
    // Undoes the dictionary's own matrix, so that the scaled font ends up with exactly
    // font.matrix. With 0.001 in the dictionary and 0.012 wanted, the scale is 1000 * 0.012 = 12.
    // A matrix without an inverse is not undone.
    const std::optional<GxMatrix> unscale = PSFONT_FontMatrix(ctx, font.Dict()).TryInverse();
    state_.font = PSFONT_MakeFont(ctx, font.object, unscale.value_or(GxMatrix()) * font.matrix);
  }
  DescendantScope(const DescendantScope&) = delete;
  // Restores the whole font state, so a font set by the procedure does not outlast the run.
  ~DescendantScope() { state_ = saved_; }

 private:
  PsFontState& state_;
  PsFontState saved_;
};

// Calls `step` for each character until it answers false.
void StepCharacters(PsiContext& ctx, ByteView text,
                    FunctionRef<bool(const PsFont&, const PsTextRun&, size_t)> step) {
  const PsFont root = PSFONT_SetupCurrentFont(ctx);
  bool going = true;
  VisitRuns(ctx, root, text, [&](const PsFont& font, const PsTextRun& run) {
    // One scope spans a run, not a character. VisitRuns cannot be stopped early, so after a false
    // answer the remaining runs pass through here without effect.
    std::optional<DescendantScope> descendant;
    if (going && root.IsComposite()) descendant.emplace(ctx, font);
    for (size_t i = 0; going && i < run.codes.size(); ++i) going = step(font, run, i);
  });
}

}  // namespace

void PSTEXT_Show(PsiContext& ctx, ByteView text, const std::optional<DvTextSpacing>& spacing) {
  DrawRuns(ctx, text, [&](const PsFont& font, const PsTextRun& run, GxPoint start) {
    return TextPainter(ctx, font, spacing).Paint(run, start);
  });
}

void PSTEXT_XYShow(PsiContext& ctx, ByteView text, FunctionRef<GxPoint(size_t)> displacement) {
  // Counts across runs, while the index below restarts in each. After a run of two characters, the
  // next run begins with displacement 2.
  size_t shown = 0;
  DrawRuns(ctx, text, [&](const PsFont& font, const PsTextRun& run, GxPoint position) {
    TextPainter painter(ctx, font);
    for (size_t i = 0; i < run.codes.size(); ++i) {
      painter.Paint(run.Single(i), position);
      // Paint's own result is dropped, and the displacement is turned from user space into device
      // space before it is added.
      position = position + PSGX_Block(ctx).ctm.DTransform(displacement(shown++));
    }
    return position;
  });
}

void PSTEXT_GlyphShow(PsiContext& ctx, const PsObject& name) {
  const PsFont font = PSFONT_SetupCurrentFont(ctx);
  const char32_t code = font.CodeOfName(name);
  PaintAtCurrentPoint(ctx, font, {{&code, 1}, false, name.Literal()});
}

void PSTEXT_KShow(PsiContext& ctx, ByteView text, const PsObject& procedure) {
  StepCharacters(ctx, text, [&](const PsFont& /*font*/, const PsTextRun& run, size_t index) {
    // The procedure may have set another font.
    PaintAtCurrentPoint(ctx, PSFONT_SetupCurrentFont(ctx), run.Single(index));
    // The procedure runs between neighbours of one run: "abc" calls it with 97 98 and then with 98
    // 99, and not after the last character.
    if (index + 1 == run.codes.size()) return true;
    ctx.operands.PushInt(static_cast<int32_t>(run.codes[index]));
    ctx.operands.PushInt(static_cast<int32_t>(run.codes[index + 1]));
    return ctx.exec.ExecuteLoopBody(procedure);
  });
}

void PSTEXT_CShow(PsiContext& ctx, ByteView text, const PsObject& procedure) {
  StepCharacters(ctx, text, [&](const PsFont& font, const PsTextRun& run, size_t index) {
    // The advance is pushed as measured, without the CTM, and so in user space.
    // TextPainter::Measure applies the CTM to the same result.
    const GxPoint advance = GlyphEngine(ctx, font, GlyphAction::kMeasure).DrawGlyph(run.At(index));
    ctx.operands.PushInt(static_cast<int32_t>(run.codes[index]));
    ctx.operands.PushReal(advance.x);
    ctx.operands.PushReal(advance.y);
    // No string can say a wide code, so whatever the procedure shows stands for this one.
    const PsObject current = PSGX_Block(ctx).font.font;
    // Clearing the outer value first keeps a nested call with plain bytes from showing the code of
    // the enclosing one.
    const ScopedValue handed(PSFONT(ctx).handed_character, std::nullopt);
    if (run.wide && current.IsDict())
      PSFONT(ctx).handed_character = {&current.AsDict(), run.codes[index]};
    return ctx.exec.ExecuteLoopBody(procedure);
  });
}

void PSTEXT_CharPath(PsiContext& ctx, ByteView text) {
  DrawRuns(ctx, text, [&](const PsFont& font, const PsTextRun& run, GxPoint position) {
    GlyphEngine engine(ctx, font, GlyphAction::kAppendToPath);
    for (size_t i = 0; i < run.codes.size(); ++i)
      position = position + engine.DrawGlyph(run.At(i), position);
    return position;
  });
}

GxPoint PSTEXT_StringWidth(PsiContext& ctx, ByteView text) {
  GxPoint width;
  // An empty string has zero width and needs no font, so this comes before the font is set up.
  if (text.empty()) return width;
  VisitRuns(ctx, PSFONT_SetupCurrentFont(ctx), text, [&](const PsFont& font, const PsTextRun& run) {
    GlyphEngine engine(ctx, font, GlyphAction::kMeasure);
    for (size_t i = 0; i < run.codes.size(); ++i) width = width + engine.DrawGlyph(run.At(i));
  });
  return width;
}

// Counts codes, not bytes: a two-byte character of a composite font counts once, as does a handed
// character.
size_t PSTEXT_CountChars(PsiContext& ctx, ByteView text) {
  size_t count = 0;
  VisitRuns(ctx, PSFONT_SetupCurrentFont(ctx), text,
            [&](const PsFont& /*font*/, const PsTextRun& run) { count += run.codes.size(); });
  return count;
}

}  // namespace veltrip
