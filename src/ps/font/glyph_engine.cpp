/*
 * Shows one character of a font: paints it, appends its outline to the current path or just
 * measures it, as the action says. DrawGlyph places the matrix at the origin, and Dispatch picks
 * the method by the font's source and type. Outlines end in Outline, glyphs that are procedures in
 * RunGlyphProcedure. These methods return the advance in glyph space, and DrawGlyph transforms it.
 */
#include "ps/font/glyph_engine.h"

#include "ps/font/device_font.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

// The advance of every glyph of a vertical device encoding.
constexpr GxPoint kVerticalAdvance = {0, -1000};

// Puts a font file's glyph into CharStrings in place of the string that stood for it.
int ResolvePlaceholder(const Type42& program, PsDict& char_strings, const PsObject& name,
                       char32_t code) {
  if (name.IsName(".notdef")) return 0;
  int index = program.GlyphIndexByName(name.AsText());
  if (index == 0) index = program.CharIndex(code);
  // Stored even when it is 0, so that the next use takes the integer branch of NamedTrueTypeGlyph
  // without a search.
  char_strings.Put(name, PsObject::Integer(index));
  return index;
}

}  // namespace

GlyphEngine::GlyphEngine(PsiContext& ctx, const PsFont& font, GlyphAction action)
    : ctx_(ctx), font_(font), action_(action), glyph_matrix_(font.matrix) {
  // Measuring leaves out the CTM, so DrawGlyph then returns an advance in user space, and
  // otherwise in device space. The CTM's translation is dropped because the caller's origin
  // supplies the position.
  if (action != GlyphAction::kMeasure) glyph_matrix_ = font.matrix * PSGX_Block(ctx).ctm.Linear();
  // painter_ is set for kPaint alone, so the action has to be tested before each use.
  if (action == GlyphAction::kPaint) painter_.emplace(ctx);
  from_driver_ = font.home == FontHome::kDevice ||
                 (font.home == FontHome::kEmbedded &&
                  (ctx.device.caps.embedded_as_device || font.type == PsFontType::kComposite));
  if (!from_driver_ &&
      (font.type == PsFontType::kTrueType || font.type == PsFontType::kCidTrueType))
    type42_ = Type42::Of(ctx, font);
}

GxPoint GlyphEngine::DrawGlyph(const PsCharacter& character, GxPoint origin) {
  const bool vertical = font_.device_encoding && font_.device_encoding->code < 0;
  // The first Dispatch measures, and half its advance moves the origin back, so that the glyph is
  // centred on the vertical line. With a matrix of scale 0.012 and an advance of (1000, 0) the
  // glyph moves 6 to the left, and DrawGlyph returns (0, -12). The scope has to end before the
  // second Dispatch, or that one would just measure too.
  if (vertical) {
    const ScopedValue measuring(action_, GlyphAction::kMeasure);
    origin = origin - glyph_matrix_.DTransform(Dispatch(character, glyph_matrix_)) * 0.5;
  }
  const GxPoint advance =
      Dispatch(character, glyph_matrix_.WithOrigin(glyph_matrix_.Origin() + origin));
  return glyph_matrix_.DTransform(vertical ? kVerticalAdvance : advance);
}

GxPoint GlyphEngine::Dispatch(const PsCharacter& character, const GxMatrix& matrix) {
  if (from_driver_) return DeviceGlyph(character, matrix);
  switch (font_.type) {
    case PsFontType::kType1:
      return Type1Glyph(character, matrix);
    case PsFontType::kType3:
      return Type3Glyph(character, matrix);
    case PsFontType::kType4:
      return {};
    case PsFontType::kCidType1:
      return Outline(PSFONT_CIDGlyphOutline(ctx_, font_, character.code), matrix);
    case PsFontType::kCidTrueType:
      return TrueTypeGlyph(Type42::GlyphOfCid(font_.Dict(), character.code), matrix);
    case PsFontType::kTrueType:
      return NamedTrueTypeGlyph(character, matrix);
    case PsFontType::kGlyphMasks:
      return MaskGlyph(character.code, matrix);
    default:
      ERR_Raise(PSE::invalidfont);
  }
}

PsObject GlyphEngine::NameOf(const PsCharacter& character) const {
  return character.name.IsNull() ? font_.GlyphName(ctx_, character.code) : character.name;
}

GxPoint GlyphEngine::Type1Glyph(const PsCharacter& character, const GxMatrix& matrix) {
  const PsObject name = NameOf(character);
  const PsObject program = font_.FindCharString(ctx_, name.AsName());
  if (program.IsProcedure()) return CharStringProcedure(program, name, matrix);
  return Outline(PSFONT_Type1Outline(ctx_, font_, AsBytes(program.AsText())), matrix);
}

GxPoint GlyphEngine::Type3Glyph(const PsCharacter& character, const GxMatrix& matrix) {
  // BuildGlyph wins over BuildChar and gets the glyph's name, where BuildChar gets the character
  // code.
  const PsObject* build_glyph = font_.Dict().Find("BuildGlyph");
  const PsObject procedure = build_glyph ? *build_glyph : PSFONT_Require(font_.Dict(), "BuildChar");
  const PsObject selector =
      build_glyph ? NameOf(character) : PsObject::Integer(static_cast<int32_t>(character.code));
  return RunGlyphProcedure(matrix, [&] {
    ctx_.operands.Push(font_.object);
    ctx_.operands.Push(selector);
    ctx_.exec.ExecuteIsolated(procedure, 2);
  });
}

GxPoint GlyphEngine::NamedTrueTypeGlyph(const PsCharacter& character, const GxMatrix& matrix) {
  // No face opens from the font's sfnts.
  if (!type42_) ERR_Raise(PSE::invalidfont);
  const PsObject name = NameOf(character);
  // A font file has more glyphs than its CharStrings lists.
  if (type42_->IsFromFile() && font_.char_strings && !font_.char_strings->Find(name)) {
    // Index 0 means that the program does not know the name, and the search goes on in
    // CharStrings.
    if (const int index = type42_->GlyphIndexByName(name.AsText()))
      return TrueTypeGlyph(index, matrix);
  }
  // The entry's type decides: a procedure is run, an integer is a glyph index, and a string is a
  // placeholder still to be resolved.
  const PsObject glyph = font_.FindCharString(ctx_, name.AsName());
  if (glyph.IsProcedure()) return CharStringProcedure(glyph, name, matrix);
  if (glyph.IsInteger()) return TrueTypeGlyph(glyph.AsInt(), matrix);
  if (!glyph.IsString()) ERR_Raise(PSE::invalidfont);
  return TrueTypeGlyph(ResolvePlaceholder(*type42_, *font_.char_strings, name, character.code),
                       matrix);
}

GxPoint GlyphEngine::TrueTypeGlyph(int index, const GxMatrix& matrix) {
  if (!type42_) ERR_Raise(PSE::invalidfont);
  if (index < 0) return {};
  const PlacedGlyph placed = type42_->GetOutline(ctx_, font_, index);
  // Hinted glyphs are painted from bitmaps made on request for their size in pixels; measuring,
  // paths and unhinted fonts go by the outline.
  if (action_ != GlyphAction::kPaint || !type42_->IsHinted()) return Outline(placed, matrix);
  painter_->PaintHinted(placed.glyph, placed.matrix * matrix,
                        [&](const GxMatrix& to_pixels, int depth) {
                          return type42_->GetBitmap(font_, index, to_pixels, depth);
                        });
  return placed.matrix.DTransform(placed.glyph.advance);
}

GxPoint GlyphEngine::MaskGlyph(char32_t code, const GxMatrix& matrix) {
  const PsDict* masks = font_.Dict().GetDict("GlyphMasks");
  const PsObject* entry =
      masks ? masks->Find(PsObject::Integer(static_cast<int32_t>(code))) : nullptr;
  if (!entry) return {};
  // The entry holds the mask and its metrics in either order. Metrics of 500 0 10 -20 410 380 give
  // an advance of (500, 0) and a mask of 400 by 400.
  const bool mask_first = entry->At(0).IsString();
  const PsObject mask = entry->At(mask_first ? 0 : 1);
  std::array<float, 6> metrics{};  // as for `setcachedevice`
  entry->At(mask_first ? 1 : 0).GetNumbers(metrics);
  const GxRect box = {metrics[2], metrics[3], metrics[4], metrics[5]};
  if (action_ == GlyphAction::kPaint && box.Width() >= 1 && box.Height() >= 1) {
    GxMatrix& ctm = PSGX_Block(ctx_).ctm;
    // Moves the origin of user space to the box's corner, in that example (10, -20) from the
    // glyph's origin. The mask is scaled by the CTM alone, one sample to a unit, and not by the
    // font matrix.
    const ScopedValue placed(ctm,
                             ctm.WithOrigin(matrix.Origin() + ctm.DTransform({box.x0, box.y0})));
    ctx_.operands.PushInt(SaturateCast<int32_t>(box.Width()));
    ctx_.operands.PushInt(SaturateCast<int32_t>(box.Height()));
    ctx_.operands.PushBool(true);
    ctx_.operands.Push(PSMATRIX_New(ctx_, GxMatrix()));
    ctx_.operands.Push(mask);
    ctx_.exec.ExecuteOp("imagemask");
  }
  return {metrics[0], metrics[1]};
}

GxPoint GlyphEngine::DeviceGlyph(const PsCharacter& character, const GxMatrix& matrix) {
  constexpr double kThousandth = 0.001;
  PsGlyph glyph = {action_ != GlyphAction::kMeasure ? Pth::New() : nullptr};
  DvCharArgs args = {.code = static_cast<int>(character.code),
                     .glyph_name = character.name.IsNull() ? "" : character.name.AsText(),
                     .outline = glyph.outline.get()};
  if (ctx_.device.Send(DvRequest::kChar, args) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
  // Has to precede Seal, which takes the box from the points.
  if (glyph.outline && args.in_thousandths)
    glyph.outline->Transform(GxMatrix::Scaling(kThousandth, kThousandth));
  glyph.advance = args.advance;
  // A new identity each time, so that a driver's glyph is not taken for one seen before.
  glyph.Seal(PSFONT(ctx_).NewIdentity());
  return Outline(glyph, matrix);
}

GxPoint GlyphEngine::CharStringProcedure(const PsObject& procedure, const PsObject& name,
                                         const GxMatrix& matrix) {
  return RunGlyphProcedure(matrix, [&] {
    ctx_.operands.Push(name);
    PSFONT_ExecuteInFont(ctx_, font_.object, procedure, 1);
  });
}

GxPoint GlyphEngine::RunGlyphProcedure(const GxMatrix& matrix, FunctionRef<void()> run) {
  PsFonts& fonts = PSFONT(ctx_);
  const NestingGuard nesting(fonts.glyph_depth, PsFonts::kMaxGlyphDepth, PSE::limitcheck);
  // A procedure that sets no width leaves an advance of zero. The return value is copied before
  // this scope gives back the outer glyph's width.
  const ScopedValue width(fonts.char_width, GxPoint());
  const ScopedValue handed(fonts.handed_character, std::nullopt);
  GxBlock& block = PSGX_Block(ctx_);
  Ref<Pth> outline;
  {
    const GsaveScope saved(ctx_);
    block.ctm = matrix;
    block.font.font = font_.object;
    // Added to what is there, so that a glyph inside an unpainted one stays unpainted.
    block.no_paint |= action_ != GlyphAction::kPaint;
    block.path.Clear();
    run();
    // Taken before the scope ends and brings back the caller's path. The CTM was `matrix`, so the
    // points are in device space already and are appended below without a transform.
    outline = block.path.Share();
  }
  if (action_ == GlyphAction::kAppendToPath) block.path.Edit().AppendPath(*outline);
  return fonts.char_width;
}

GxPoint GlyphEngine::Outline(const PsGlyph& glyph, const GxMatrix& matrix) {
  if (action_ == GlyphAction::kPaint) painter_->Paint(glyph, matrix);
  if (action_ == GlyphAction::kAppendToPath && glyph.outline) {
    // The glyph's outline must never change, since others may share it, so a copy is transformed.
    const Ref<Pth> placed = glyph.outline->Copy();
    placed->Transform(matrix);
    PSGX_Block(ctx_).path.Edit().AppendPath(*placed);
  }
  return glyph.advance;
}

GxPoint GlyphEngine::Outline(const PlacedGlyph& placed, const GxMatrix& matrix) {
  // placed.matrix leads from the outline's units to glyph space, so it comes first in the product
  // and also converts the advance.
  return placed.matrix.DTransform(Outline(placed.glyph, placed.matrix * matrix));
}

}  // namespace veltrip
