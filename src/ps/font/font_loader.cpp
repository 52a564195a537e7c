/*
 * Finds a font by name and makes it known to the interpreter. PSFONT_LoadFont asks the driver
 * first, then follows an alias of the catalogue, then opens the catalogue's file, which is either
 * wrapped as TrueType or run as PostScript. The helpers define fonts through the interpreter's
 * operators, pushing operands in the order those expect. Font and encoding files share one depth
 * count, which stops endless nesting.
 */
#include "ps/font/font_loader.h"

#include "font/code_map_loader.h"
#include "font/fnt_files.h"
#include "font/font_catalogue.h"
#include "ps/font/device_font.h"
#include "ps/font/type42.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/io/ps_input.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr GxMatrix kThousandths = GxMatrix::Scaling(0.001, 0.001);
constexpr std::string_view kLastDefinedKey = "@fnt_deffed";

struct OpenFontFile {
  FontFile file;
  Ref<FFs> stream;
};

// The first alternative of the location that can be read.
std::optional<OpenFontFile> OpenLocation(std::string_view location) {
  for (const FontFile& file : FontFile::ParseLocation(location)) {
    if (Ref<FFs> stream = FFS_Open(file.path)) return OpenFontFile{file, std::move(stream)};
  }
  return std::nullopt;
}

bool PSFONT_FontFileExists(std::string_view name) {
  std::optional<std::string> value = FntFiles::FindFile(name);
  // Past kMaxAliasSteps the value becomes empty, so aliases that point at each other end as a font
  // that does not exist.
  for (int step = 0; value && FontCatalogue::IsAlias(*value); ++step)
    value = step < FontCatalogue::kMaxAliasSteps ? FntFiles::FindFile(*value) : std::nullopt;
  return value && OpenLocation(*value);
}

bool StartsLikePostScript(FFs& stream) {
  constexpr std::string_view kSegmentMark = "\x80\x01";
  constexpr size_t kSegmentHeaderSize = 6;
  std::string_view start = AsText(stream.Available());
  // A PFB file puts a six-byte segment header, 80 01 and a four-byte length, before the "%!". The
  // caller may run the same stream afterwards, so nothing must be consumed here.
  if (start.starts_with(kSegmentMark) && start.size() > kSegmentHeaderSize)
    start.remove_prefix(kSegmentHeaderSize);
  return start.starts_with("%!");
}

// Runs a resource file to its end. It sees the built-in operators, and leaves nothing on the
// stacks.
void RunFile(PsiContext& ctx, const Ref<FFs>& stream) {
  // The sizes are taken before Begin, so the truncation also removes the systemdict that is pushed
  // below.
  const ScopeExit clean_up = [&, dicts = ctx.dicts.Size(), operands = ctx.operands.Size()] {
    ctx.dicts.Truncate(dicts);
    ctx.operands.Truncate(operands);
    stream->Close();
  };
  ctx.dicts.Begin(ctx.dicts.SystemDict().Object());
  ctx.exec.Execute(ctx.vm.NewFile(stream).Executable());
}

// Defines a font of the usual glyph names that has no glyphs of its own, and returns it.
PsDict& PSFONT_FakeFont(PsiContext& ctx, const PsObject& key, const GxMatrix& matrix,
                        int32_t unique_id) {
  ctx.operands.PushInt(static_cast<int32_t>(PSFONT_SymbolSet(key.AsText())));
  ctx.operands.Push(key);
  ctx.operands.Push(PSMATRIX_New(ctx, matrix));
  ctx.operands.PushInt(unique_id);
  ctx.exec.ExecuteOp("@fakefont");
  return ctx.exec.FindOp("LocalFontDirectory").AsDict().Get(key.AsText()).AsDict();
}

void DefineTrueTypeFont(PsiContext& ctx, const PsObject& key, const Ref<Type42>& program) {
  PsDict& font = PSFONT_FakeFont(ctx, key, kThousandths, 0);
  // The fake font supplies the dictionary; taking out Device and changing FontType turn it into a
  // font that is drawn from `program`.
  font.Undef("Device");
  font.Put("FontType", PsObject::Integer(static_cast<int32_t>(PsFontType::kTrueType)));
  font.Put("OrigFont", font.Object());
  PsDict& char_strings = font.Get("CharStrings").AsDict();
  char_strings.SetAttached(program, PsDict::Attachment::kLasting);
  // Lists names among the first kEncodingSize glyphs. GlyphEngine::NamedTrueTypeGlyph can look up
  // others by name in the font program.
  for (int glyph = 0; glyph < kEncodingSize; ++glyph) {
    if (const std::string_view name = program->GlyphName(glyph); !name.empty())
      char_strings.Put(name, PsObject::Integer(glyph));
  }
}

// A font file defines its font under its own name, which need not be the one asked for.
void RunFontFile(PsiContext& ctx, const PsObject& key, const Ref<FFs>& stream) {
  PsDict& systemdict = ctx.dicts.SystemDict();
  // An entry left by an earlier font would otherwise pass for this file's. With it gone, a file
  // that cannot be opened or defines no font ends in invalidfont.
  systemdict.Undef(kLastDefinedKey);
  if (const Ref<FFs> program = PSIO_OpenInput(stream)) RunFile(ctx, program);
  const PsObject* defined = systemdict.Find(kLastDefinedKey);
  if (!defined) ERR_Raise(PSE::invalidfont);
  ctx.operands.Push(key);
  ctx.operands.Push(*defined);
  ctx.exec.ExecuteOp("fontalias");
}

void DefineAlias(PsiContext& ctx, const PsObject& key, std::string_view target) {
  ctx.operands.Push(key);
  ctx.operands.Push(ctx.vm.Name(target));
  // findfont turns the target's name into its font, definefont enters that under `key` and leaves
  // it on the stack, and Pop clears it.
  ctx.exec.ExecuteOp("findfont");
  ctx.exec.ExecuteOp("definefont");
  ctx.operands.Pop();
}

}  // namespace

bool PSFONT_CheckFont(PsiContext& ctx, std::string_view name) {
  return PSFONT_AskDriver(ctx, DvFontOperation::kCheck, name) || PSFONT_FontFileExists(name);
}

void PSFONT_LoadFont(PsiContext& ctx, std::string_view name) {
  const NestingGuard nesting(PSFONT(ctx).load_depth, PsFonts::kMaxLoadDepth, PSE::invalidfont);
  const PsObject key = ctx.vm.Name(name);
  if (const auto loaded = PSFONT_AskDriver(ctx, DvFontOperation::kLoad, name)) {
    PSFONT_FakeFont(ctx, key, loaded->matrix, loaded->unique_id);
    return;
  }
  const std::string value = FntFiles::FindFile(name).value_or("");
  if (FontCatalogue::IsAlias(value))
    return DefineAlias(ctx, key, std::string_view(value).substr(1));
  const std::optional<OpenFontFile> source = OpenLocation(value);
  if (!source) ERR_Raise(PSE::invalidfont);
  // What Type42 cannot open falls through and is still tried as PostScript.
  if (!StartsLikePostScript(*source->stream)) {
    if (const Ref<Type42> program = Type42::NewFromFile(ctx, source->file))
      return DefineTrueTypeFont(ctx, key, program);
  }
  RunFontFile(ctx, key, source->stream);
}

void OPTEXT_RunEncodingFile(PsiContext& ctx) {
  const NestingGuard nesting(PSFONT(ctx).load_depth, PsFonts::kMaxLoadDepth, PSE::limitcheck);
  const std::optional<std::string> path = FindEncodingFile(ctx.operands[0].AsText());
  // Popped before the file runs, so that the file does not see the name, and popped as well when
  // there is no file.
  ctx.operands.Pop();
  if (const Ref<FFs> stream = path ? FFS_Open(*path) : nullptr) RunFile(ctx, stream);
}

}  // namespace veltrip
