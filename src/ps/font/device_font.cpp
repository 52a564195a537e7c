/*
 * Settles what a driver is told about a font and what happens when it refuses. PSFONT_AskDriver
 * and PSFONT_OfferToDriver check or load fonts, and a successful load of a job's font leaves
 * entries in its dictionary that FontSelection reads later. PSFONT_SetInDriver builds a
 * FontSelection, sends its request and stores the resulting DeviceEncoding in the font, where
 * PSFONT_DeviceCodes finds it when text is converted. On refusal the font is replaced, and the
 * replacement goes through the same function if it still concerns the driver.
 */
#include "ps/font/device_font.h"

#include <algorithm>

#include "font/fnt_files.h"
#include "font/fnt_ft.h"
#include "font/glyph_list.h"
#include "ps/font/font_info.h"
#include "ps/font/font_loader.h"
#include "ps/font/glyph_engine.h"
#include "ps/font/scaled_fonts.h"
#include "ps/graphics/dsc_comments.h"
#include "ps/graphics/ps_matrix.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr size_t kMaxConvertedText = 512;

std::string_view OrUnknown(std::string_view name) { return name.empty() ? "UNKNOWN" : name; }

// Prefers the recorded base name over the font's own name, the reverse of FontName. The two differ
// for a font that was renamed after it was loaded.
std::string_view BaseName(const PsDict& font) {
  return OrUnknown(PSFONT_FirstText(font, {"@basename", "@name", "FontName", "CIDFontName"}));
}

std::string_view FontName(const PsDict& font) {
  return OrUnknown(PSFONT_FirstText(font, {"FontName", "CIDFontName", "@basename", "@name"}));
}

// Empty unless CMap is a dictionary.
std::string_view CMapName(const PsDict& font) {
  const PsObject* cmap = font.Find("CMap");
  return cmap && cmap->IsDict() ? PSFONT_FirstText(cmap->AsDict(), {"CMapName"}) : "";
}

bool IsIdentityCMap(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

GxMatrix MatrixOr(const PsDict& font, std::string_view key, const GxMatrix& fallback) {
  const PsObject* matrix = font.Find(key);
  return matrix ? PSMATRIX_Get(*matrix) : fallback;
}

// Tries the CMap of a composite font first, then the font name with the CMap name as its suffix:
// Foo with 90ms-RKSJ-H is looked up as Foo-90ms-RKSJ-H. An identity CMap says nothing about the
// character set, so a nonzero .dbcs supplies it instead.
FontCMap FindDoubleByteEncoding(const PsFont& font) {
  const std::string_view cmap = font.type == PsFontType::kComposite ? CMapName(font.Dict()) : "";
  std::string name(FontName(font.Dict()));
  if (!cmap.empty()) {
    if (!name.ends_with(cmap)) name.append("-").append(cmap);
    const int code = font.Dict().GetInt(".dbcs", 0);
    FontCMap found = IsIdentityCMap(cmap) && code != 0
                         ? FontCMap{FontInfo::CollectionCMap(code), code}
                         : FontInfo::LoadCMap(cmap);
    if (found.converter) return found;
  }
  return FontInfo::CMapForFont(name, true);
}

// Some printer drivers name the glyphs of a font that they do not download by their indexes.
void RenameIndexedGlyphs(std::string_view font_name, GlyphNames& names) {
  const auto is_indexed = [](std::string_view name) {
    return name.size() > 1 && name[0] == 'g' && std::ranges::all_of(name.substr(1), IsDigit);
  };
  const auto fits = [&](std::string_view name) {
    return name.empty() || name == kNotdefGlyph || is_indexed(name);
  };
  // One ordinary name, such as A or germandbls, shows that the encoding is not indexed, and then
  // nothing is renamed.
  if (!std::ranges::all_of(names, fits)) return;
  const Ref<Fnt> file = FntFiles::New(font_name);
  if (!Cast<FntFT>(file)) return;
  const std::vector<uint16_t> characters = Cast<FntFT>(file)->GetGlyphCodes();
  for (std::string_view& name : names) {
    // Turns g36 into glyph 36. The -1 for other names becomes the largest size_t and is skipped by
    // the range check, as is an index beyond the file's glyphs.
    const size_t glyph = is_indexed(name) ? ParseInt(name.substr(1)).value_or(-1) : -1;
    if (glyph >= characters.size() || characters[glyph] == 0) continue;
    if (const std::string_view listed = StdFont_UnicodeToGlyphName(characters[glyph]);
        !listed.empty())
      name = listed;
  }
}

// Fills the table from the glyph names, but switches to Unicode only if at most two names are
// unknown; with three, code stays 0 and UnitOf ignores the table. Empty names are not counted.
// Symbol is left alone, and so is ZapfDingbats unless the setting allows it.
void TryUnicode(const GlyphNames& names, DvSymbolSet symbol_set, DeviceEncoding& encoding) {
  constexpr int kToleratedUnknownNames = 2;
  if (symbol_set == DvSymbolSet::kSymbol) return;
  if (symbol_set == DvSymbolSet::kZapfDingbats && !ini_GetBool("UnicodeDingbats", false)) return;
  int unknown = 0;
  for (int code = 0; code < kEncodingSize; ++code) {
    encoding.unicode[code] =
        names[code] == kNotdefGlyph ? u' ' : StdFont_GlyphNameToUnicode(names[code]);
    unknown += !names[code].empty() && encoding.unicode[code] == 0;
  }
  if (unknown <= kToleratedUnknownNames) encoding.code = DeviceEncoding::kUnicode;
}

// Works out all that the driver is told about a font.
class FontSelection {
 public:
  FontSelection(PsiContext& ctx, const PsFont& font)
      : ctx_(ctx),
        font_(font),
        dict_(font.Dict()),
        names_(PSFONT_EncodingNames(dict_)),
        symbol_set_(PSFONT_SymbolSet(dict_)) {
    // For a font that the interpreter draws, encoding_ stays null, which makes PSFONT_DeviceCodes
    // return nothing.
    if (font.home != FontHome::kInterpreter) SetupEncoding();
  }

  std::shared_ptr<const DeviceEncoding> Encoding() const { return encoding_; }

  // False when the driver refuses the font.
  bool Send(int parent_dbcs_code) {
    DvFontArgs args = Describe(parent_dbcs_code);
    auto request = std::make_unique<DriverFontRequest>(
        DriverFontRequest{args.unique_id,
                          args.unique_id == 0 ? &dict_ : nullptr,
                          args.matrix,
                          {names_.begin(), names_.end()},
                          ctx_.job.showpage_count});
    std::unique_ptr<DriverFontRequest>& last = PSFONT(ctx_).driver_font;
    if (last && *last == *request) return true;
    const std::vector<GxPoint> widths = EmbeddedWidths();
    args.widths = widths;
    const bool own = font_.home == FontHome::kInterpreter;
    const bool accepted =
        PSGX(ctx_).Send(own ? DvRequest::kCacheFont : DvRequest::kFont, args) == DvAnswer::kDone;
    // After a refusal nothing is remembered, so the next request is sent whatever it says.
    last = accepted ? std::move(request) : nullptr;
    return accepted;
  }

 private:
  void SetupEncoding() {
    encoding_ = std::make_shared<DeviceEncoding>();
    if (symbol_set_ == DvSymbolSet::kNone) {
      // A code found without a converter is not adopted. The encoding then stays at 0 and Unicode
      // may still be tried below.
      FontCMap found = FindDoubleByteEncoding(font_);
      resolved_name_ = std::move(found.base_name);
      encoding_->converter = found.converter;
      if (found.converter) encoding_->code = found.code;
    }
    // Must come before TryUnicode, which would count names like g36 as unknown. The new names are
    // also those that Send passes on.
    if (ctx_.Get<PsComments>().IncludesFont(resolved_name_))
      RenameIndexedGlyphs(resolved_name_, names_);
    if (ctx_.device.caps.unicode_text && encoding_->code == 0)
      TryUnicode(names_, symbol_set_, *encoding_);
  }

  DvFontArgs Describe(int parent_dbcs_code) const {
    const GxMatrix own = PSFONT_FontMatrix(ctx_, dict_);
    // font_.matrix is the font's own matrix followed by those of its parents, so removing the
    // first leaves the rest: 0.024 with an own scale of 0.012 leaves 2. A singular matrix has no
    // inverse, and identity stands in for it.
    const GxMatrix from_parents = own.TryInverse().value_or(GxMatrix()) * font_.matrix;
    // An embedded font has its matrix from the driver's answer in FontMatrix_, which replaces the
    // own matrix except for the origin. Without that entry the result is simply font_.matrix.
    const GxMatrix in_driver =
        MatrixOr(dict_, "FontMatrix_", own).WithOrigin(own.Origin()) * from_parents;
    const bool cid_keyed =
        font_.type == PsFontType::kComposite || font_.type == PsFontType::kCidType1;
    DvFontArgs args = {
        .operation = DvFontOperation::kSet,
        .unique_id = dict_.GetInt("UniqID", 0),
        .name = BaseName(dict_),
        .second_name = cid_keyed ? FontName(dict_) : resolved_name_,
        .matrix = in_driver * PSGX_Block(ctx_).ctm.Linear(),
        .relative_matrix =
            MatrixOr(dict_, "OrigMatrix", own).TryInverse().value_or(GxMatrix()) * in_driver,
        .symbol_set = symbol_set_,
        .code_kind = encoding_ && encoding_->code != 0 ? encoding_->code
                                                       : dict_.GetInt(".dbcs", parent_dbcs_code)};
    // Names describe single-byte codes, so they are left out once another kind of code is chosen.
    if (args.code_kind == 0) args.glyph_names = names_;
    return args;
  }

  // In glyph space; a glyph that cannot be measured has no width.
  std::vector<GxPoint> EmbeddedWidths() const {
    if (font_.home != FontHome::kEmbedded || font_.type == PsFontType::kComposite) return {};
    PsFont unscaled = font_;
    unscaled.home = FontHome::kInterpreter;
    unscaled.matrix = {};
    GlyphEngine engine(ctx_, unscaled, GlyphAction::kMeasure);
    std::vector<GxPoint> widths(kEncodingSize);
    for (char32_t code = 0; code < widths.size(); ++code) {
      const auto error = rt_seh_filter([&] { widths[code] = engine.DrawGlyph({code}); });
      // Other errors leave the width at zero, but an abort has to reach the caller.
      if (error && error->code == Error::Abort) rt_RethrowException(*error);
    }
    return widths;
  }

  PsiContext& ctx_;
  const PsFont& font_;
  const PsDict& dict_;
  GlyphNames names_;
  DvSymbolSet symbol_set_ = DvSymbolSet::kNone;
  std::string resolved_name_;
  std::shared_ptr<DeviceEncoding> encoding_;
};

// Undoes what loading the font into the driver did to it.
void TakeBackEmbeddedFont(PsiContext& ctx, PsFont& font) {
  PsDict& dict = font.Dict();
  if (const PsObject* entry = dict.Find("EFontMatrix")) {
    // Copied out before the dictionary changes, because entry points into it.
    const GxMatrix original = PSMATRIX_Get(*entry);
    dict.Put("OrigMatrix", PSMATRIX_New(ctx, original));
    dict.Undef("EFontMatrix");
  }
  dict.Undef("Embed");
  dict.Undef("FontMatrix_");
  font.home = FontHome::kInterpreter;
}

// The font file of the same name, at the device font's size and with its encoding.
void SubstituteDeviceFont(PsiContext& ctx, PsFont& font) {
  const PsDict& dict = font.Dict();
  const std::string name(BaseName(dict));
  if (!ctx.device.caps.fonts || !dict.Has("ScaleMatrix") || !dict.Has("Encoding"))
    ERR_Raise(PSE::invalidfont);
  // With fonts switched off, PSFONT_AskDriver answers nothing, so loading cannot end at the
  // driver's font again. The check above also raises invalidfont if a substitution is attempted
  // meanwhile.
  const ScopedValue files_only(ctx.device.caps.fonts, false);
  PSFONT_LoadFont(ctx, name);
  const PsObject loaded = ctx.exec.FindOp("LocalFontDirectory").AsDict().Get(name);
  loaded.AsDict().Put("Encoding", dict.Get("Encoding"));

  const GxMatrix unscaled = PSFONT_FontMatrix(ctx, PSFONT_OriginalFont(ctx, font.Dict()));
  // Removing the unscaled matrix leaves the scaling that the job applied: 0.012 over 0.001 gives
  // 12, which is then applied to the loaded font.
  const PsObject substitute = PSFONT_MakeFont(ctx, loaded, PSMATRIX_Invert(unscaled) * font.matrix);
  // The graphics state has to follow if it holds this very font. This comes before font is
  // overwritten, since the comparison needs the old object.
  if (PSGX_Block(ctx).font.font.IsSameObject(font.object)) PSFONT_SetCurrentFont(ctx, substitute);
  font = PsFont::Read(ctx, substitute);
}

// For an identity CMap, the character set comes from the collection of the font or its descendant.
int DoubleByteCode(const PsDict& font, std::string_view name) {
  const std::string_view cmap = CMapName(font);
  if (cmap.empty()) return FontInfo::CMapForFont(name, false).code;
  if (!IsIdentityCMap(cmap)) return FontInfo::LoadCMap(cmap).code;
  const PsDict* info = font.GetDict("CIDSystemInfo");
  const auto descendants = font.GetArray("FDepVector");
  // Only a sole descendant can speak for the whole font. With several, and no CIDSystemInfo of its
  // own, the code is 0.
  if (!info && descendants && descendants->size() == 1)
    info = descendants->front().AsDict().GetDict("CIDSystemInfo");
  if (!info) return 0;
  return FontInfo::CodeForCollection(PSFONT_FirstText(*info, {"Registry"}),
                                     PSFONT_FirstText(*info, {"Ordering"}), cmap.ends_with('V'));
}

void MarkEmbedded(PsiContext& ctx, PsDict& font, const DvFontArgs& answer) {
  // Saved first, because OrigMatrix is overwritten below and TakeBackEmbeddedFont needs the
  // earlier value.
  font.Put("EFontMatrix",
           PSMATRIX_New(ctx, MatrixOr(font, "OrigMatrix", PSFONT_FontMatrix(ctx, font))));
  font.Put("FontMatrix_", PSMATRIX_New(ctx, answer.matrix));
  font.Put("OrigMatrix", PSMATRIX_New(ctx, answer.matrix));
  font.Put("Embed", PsObject::Boolean(true));
  font.Put("UniqID", PsObject::Integer(answer.unique_id));
  if (answer.code_kind != 0) font.Put(".dbcs", PsObject::Integer(answer.code_kind));
}

}  // namespace

DvSymbolSet PSFONT_SymbolSet(std::string_view font_name) {
  if (font_name == "Symbol") return DvSymbolSet::kSymbol;
  return font_name == "ZapfDingbats" ? DvSymbolSet::kZapfDingbats : DvSymbolSet::kNone;
}

// The base name goes first, so a renamed copy of Symbol is still recognised.
DvSymbolSet PSFONT_SymbolSet(const PsDict& font) {
  const DvSymbolSet by_base_name = PSFONT_SymbolSet(BaseName(font));
  return by_base_name != DvSymbolSet::kNone ? by_base_name : PSFONT_SymbolSet(FontName(font));
}

void PSFONT_SetInDriver(PsiContext& ctx, PsFont& font, int parent_dbcs_code) {
  FontSelection selection(ctx, font);
  if (selection.Send(parent_dbcs_code)) {
    font.device_encoding = selection.Encoding();
    return;
  }
  // Bounds the recursion at the end of this function, as well as loads nested within it.
  const NestingGuard nesting(PSFONT(ctx).load_depth, PsFonts::kMaxLoadDepth, PSE::invalidfont);
  // Drops an encoding left by an earlier selection. From here on selection must not be used, as it
  // refers to a font that is about to change.
  font.device_encoding = nullptr;
  if (font.home == FontHome::kEmbedded) {
    TakeBackEmbeddedFont(ctx, font);
  } else {
    SubstituteDeviceFont(ctx, font);
  }
  // The replacement may still need the driver, for instance when the driver caches glyphs of fonts
  // that the interpreter draws.
  if (PSFONT_ConcernsDriver(ctx, font)) PSFONT_SetInDriver(ctx, font, parent_dbcs_code);
}

std::optional<std::u32string> PSFONT_DeviceCodes(PsiContext& ctx, const PsFont& font,
                                                 ByteView text) {
  if (!font.device_encoding) return std::nullopt;
  if (const Ref<CharMap>& converter = font.device_encoding->converter) {
    const std::u16string units = converter->ConvertToUnits(AsText(text), UnitOrder::kNative);
    // An empty result does not end the search; the driver may still convert the text below.
    if (!units.empty()) return std::u32string(units.begin(), units.end());
  }
  if (!ctx.device.caps.multibyte) return std::nullopt;
  if (text.size() > kMaxConvertedText) ERR_Raise(PSE::rangecheck);
  std::vector<uint32_t> codes(kMaxConvertedText);
  DvConvertTextArgs args = {.text = AsText(text), .codes = codes};
  if (ctx.device.Send(DvRequest::kConvertText, args) != DvAnswer::kDone) return std::nullopt;
  // The count comes from the driver, so it is held to the buffer: 600 becomes 512 and -1 becomes
  // 0.
  return std::u32string(codes.begin(),
                        codes.begin() + std::clamp<int>(args.count, 0, kMaxConvertedText));
}

std::optional<LoadedFont> PSFONT_AskDriver(PsiContext& ctx, DvFontOperation operation,
                                           std::string_view name) {
  if (!ctx.device.caps.fonts) return std::nullopt;
  // Kept in a local because args refers to its base name during the call.
  const FontCMap encoding = FontInfo::CMapForFont(name, true);
  DvFontArgs args = {.operation = operation,
                     .name = name,
                     .second_name = encoding.base_name,
                     .symbol_set = PSFONT_SymbolSet(name),
                     .code_kind = encoding.code};
  if (ctx.device.Send(DvRequest::kFont, args) != DvAnswer::kDone) return std::nullopt;
  return LoadedFont{args.unique_id, args.matrix};
}

bool PSFONT_OfferToDriver(PsiContext& ctx, DvFontOperation operation, const PsObject& key,
                          PsDict& font) {
  if (!ctx.device.caps.fonts || !ctx.device.caps.embedded_fonts) return false;
  // A name or string is used as it is, the integer 12 becomes F12, and a key of another type
  // becomes F0.
  const std::string key_text =
      key.IsText() ? std::string(key.AsText()) : Format("F%d", key.IsInteger() ? key.AsInt() : 0);
  const std::string_view cmap = CMapName(font);
  // The CMap becomes part of the name, so one key used with two CMaps gives two driver fonts.
  const std::string name = cmap.empty() ? key_text : key_text + "-" + std::string(cmap);
  const GlyphNames names = PSFONT_EncodingNames(font);
  DvFontArgs args = {.operation = operation,
                     .name = name,
                     .glyph_names = names,
                     .code_kind = DoubleByteCode(font, name)};
  if (args.code_kind != 0) args.second_name = key_text;
  if (ctx.device.Send(DvRequest::kFont, args) != DvAnswer::kDone) return false;
  // The driver has written its id and matrix into args by now. A mere check leaves the dictionary
  // unchanged.
  if (operation == DvFontOperation::kLoad) MarkEmbedded(ctx, font, args);
  return true;
}

}  // namespace veltrip
