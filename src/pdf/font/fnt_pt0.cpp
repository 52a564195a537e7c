/*
 * Builds a composite font from its dictionary and that of its descendant, then answers for widths,
 * vertical metrics and code maps. New reads the name and embedded program first, then metrics,
 * then code maps, because later steps look at what earlier ones left: program_ affects which
 * widths and which collection serve, and charset_ is final only after ReadCodeMaps. Only then are
 * glyphs selected or a substitute sought. The large map of a character collection is usually just
 * named at that time, and the three map getters load it on first use.
 */
#include "pdf/font/fnt_pt0.h"

#include <algorithm>

#include "font/fnt_files.h"
#include "font/std_font.h"
#include "font/unit_maps.h"
#include "font/wide_cmap.h"
#include "pdf/font/font_substitution.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr double kDefaultWidth = 1000;
constexpr std::array<double, 2> kDefaultVerticalMetrics = {880, -1000};  // vy, w1y
constexpr size_t kMaxCidToGidBytes = 2 * 0x10000;

struct Collection {
  std::string_view ordering;
  int charset;
};
constexpr Collection kCollections[] = {
    {"Japan1", charset::kShiftJis},  // also taken for any collection that is not known
    {"GB1", charset::kGb2312},
    {"CNS1", charset::kBig5},
    {"Korea1", charset::kHangul},
};

std::string CollectionMapName(std::string_view ordering) {
  return "Adobe-" + std::string(ordering) + "-UCS2";
}

struct FontEncoding {
  std::string_view name;  // without a slash
  Ref<WideCMap> cmap;     // null for the identity, and for a name that does not load

  bool IsIdentity() const { return !cmap && (name == "Identity-H" || name == "Identity-V"); }
  bool IsVertical() const {
    return name == "V" || name.ends_with("-V") || (cmap && cmap->IsVertical());
  }
};

// An embedded CMap that cannot be built raises, while a predefined name that does not load leaves
// the cmap null, and ReadCodeMaps falls back on other maps.
FontEncoding ReadFontEncoding(PdfDictionary& font) {
  FontEncoding encoding = {WithoutSlash(font.GetName("/Encoding"))};
  if (PdfStream* stream = font.GetStream("/Encoding")) {
    const std::string_view parent = WithoutSlash(stream->GetName("/UseCMap"));
    encoding.name = WithoutSlash(stream->GetName("/CMapName"));
    encoding.cmap = WideCMap::FromStream(*stream->OpenRead(), WideCMap::New(parent).get());
    if (!encoding.cmap) ERR_Raise(PDE::invalidobject);
  } else if (font.GetName("/Encoding").empty()) {
    ERR_Raise(PDE::invalidobject);
  } else if (!encoding.IsIdentity()) {
    encoding.cmap = WideCMap::New(encoding.name);
  }
  return encoding;
}

// Two bytes make one glyph index, at the place of its CID. The buffer holds 65536 of them; a
// shorter stream gives a shorter table, not one padded with zeros.
std::vector<uint16_t> ReadCidToGidMap(PdfStream& stream) {
  std::string bytes(kMaxCidToGidBytes, '\0');
  bytes.resize(stream.OpenRead()->Read(AsWritableBytes(bytes)));
  const std::u16string glyphs = BytesToUnits(bytes, UnitOrder::kProper);
  return {glyphs.begin(), glyphs.end()};
}

// A simple font that some writers put where the CID font belongs has widths of its own, by code,
// that the CIDs select.
bool IsSimpleFont(PdfDictionary& descendant) {
  const std::string_view subtype = descendant.GetName("/Subtype");
  return subtype == "/Type1" || subtype == "/MMType1" || subtype == "/TrueType";
}

}  // namespace

void FntPT0::FactoryInit() { FontSubstitution::Load(); }

void FntPT0::FactoryDone() { FontSubstitution::Unload(); }

Ref<FntPT0> FntPT0::New(PdfDictionary& dictionary) {
  PdfDictionary* descendant = dictionary.GetDictionary("/DescendantFonts/0");
  if (!descendant) return NewBlank(dictionary);
  Ref<FntPT0> font = Make<FntPT0>();
  font->ReadFontAndProgram(*descendant);
  // ReadFontAndProgram derived an encoding from the font's name or program. Codes go through CMaps
  // here, so it is dropped.
  font->encoding_number_ = EncodingNumber::kNone;
  font->ReadMetrics(*descendant);
  font->ReadCodeMaps(dictionary, *descendant);
  if (font->program_) {
    font->SelectGlyphsByCid(*descendant);
    // LoadEmbeddedProgram gives 1 when the descendant has no higher object number; the outer
    // dictionary's number is then used instead.
    if (font->font_id_ == 1) font->font_id_ = std::max<int>(dictionary.GetObjNum(), 1);
  } else if (Ref<Fnt> substitute = font->FindSubstitute()) {
    font->LoadFontProgram(std::move(substitute));
  }
  return font;
}

// The font's codes and its widths are known, and it has shapes, so that no substitute stands in,
// but there is none for any glyph.
Ref<FntPT0> FntPT0::NewBlank(PdfDictionary& dictionary) {
  rt_Warning_Message("composite font without its descendant font draws nothing");
  Ref<FntPT0> font = Make<FntPT0>();
  font->SetName(WithoutSlash(dictionary.GetName("/BaseFont")));
  font->encoding_number_ = EncodingNumber::kNone;
  // An empty dictionary stands in for the descendant, so the metrics take their defaults and no
  // collection is named.
  const Ref<PdfDictionary> nothing = PdfDictionary::New(dictionary.GetStore());
  font->ReadMetrics(*nothing);
  font->ReadCodeMaps(dictionary, *nothing);
  font->has_glyph_shapes_ = true;
  return font;
}

void FntPT0::ReadMetrics(PdfDictionary& descendant) {
  const bool cid_widths = descendant.Find("/W") || descendant.Find("/DW");
  if (!cid_widths && IsSimpleFont(descendant)) {
    // Its table of widths; else an embedded program's, of each glyph as it is drawn, which the
    // CIDs need not select as a standard font's codes do; else a standard font's. Faulty widths
    // leave those of CIDs, as for any composite font.
    const bool program_widths = program_ && !descendant.Find("/Widths");
    const auto faulty =
        rt_seh_filter([&] { simple_widths_ = program_widths || ReadSimpleWidths(descendant); });
    if (faulty) simple_widths_ = false;
  }
  // A /DW of 0 keeps the default that /MissingWidth gave, and so do simple widths. Otherwise a
  // missing /DW counts as 1000 and replaces it.
  const double width = descendant.GetNumber("/DW", kDefaultWidth);
  if (width != 0 && !simple_widths_) default_width_ = width / kUnitsPerEm;
  cid_widths_ = CidWidths(descendant.GetArray("/W"));
  vertical_metrics_ = CidVerticalMetrics(descendant.GetArray("/W2"));
  auto defaults = kDefaultVerticalMetrics;
  // /DW2 lists vy before w1y, whereas /W2 lists w1y, vx, vy.
  descendant.TryGetNumberArray("/DW2", defaults);
  default_vy_ = defaults[0] / kUnitsPerEm;
  default_w1_ = defaults[1] / kUnitsPerEm;
}

void FntPT0::SelectGlyphsByCid(PdfDictionary& descendant) {
  program_->SetCharset(charset_);
  if (PdfStream* map = descendant.GetStream("/CIDToGIDMap")) {
    program_->SetCidToGidMap(ReadCidToGidMap(*map));
  } else {
    program_->SetIdentityGlyphs();
  }
}

// Picks the source of Unicode values in falling order of preference: the CMap's own collection, a
// /ToUnicode map, an identity named there, UTF-8 codes, the descendant's collection, and last the
// plain identity. A CMap that loads but meets none of these cases keeps the maps UseCMap took from
// it.
void FntPT0::ReadCodeMaps(PdfDictionary& dictionary, PdfDictionary& descendant) {
  const FontEncoding encoding = ReadFontEncoding(dictionary);
  const Ref<WideCMap> to_unicode = ReadToUnicode(dictionary);
  const auto ordering = descendant.GetString("/CIDSystemInfo/Ordering");
  charset_ = charset::kIdentity;
  code_widener_ = CleanCidMap::New();
  if (encoding.cmap) UseCMap(encoding.cmap);

  if (wide_to_unicode_map_) {
    // The CMap's own character collection says what its codes mean.
  } else if (to_unicode) {
    UseToUnicode(to_unicode, to_unicode->GetCharset());
  } else if (dictionary.GetName("/ToUnicode") == "/Identity-H") {
    UseToUnicode(ProperToNativeMap::New(), charset::kPlainText);
  } else if (encoding.cmap && Contains(encoding.name, "UTF8")) {
    UseToUnicode(Utf8Map::New(), charset::kPlainText);
  } else if (encoding.IsIdentity() && ordering) {
    UseCollection(*ordering);
  } else if (!encoding.cmap) {
    UseIdentityMaps();
  }
  // With no CMap, codes stand as CIDs, so one map serves both. While a collection is pending both
  // stay null, until LoadCollectionMap sets them.
  if (!encoding.cmap && !wide_to_unicode_map_) wide_to_unicode_map_ = to_unicode_map_;
  // Must precede the sign change below, since a negated charset would no longer lie above
  // kLastWindowsSet.
  unicode_unreliable_ = program_ && charset_ > charset::kLastWindowsSet;
  // A negative charset_ marks vertical writing; FindSubstitute and the base class's vertical
  // metrics test the sign.
  if (encoding.IsVertical() || dictionary.GetInt("/Encoding/WMode", 0) == 1) charset_ = -charset_;
}

void FntPT0::UseCMap(Ref<WideCMap> cmap) {
  // A CMap that names no charset leaves the kIdentity set by ReadCodeMaps.
  if (cmap->GetCharset() != charset::kNone) charset_ = cmap->GetCharset();
  to_unicode_map_ = cmap->GetCodeToUnicodeMap();
  wide_to_unicode_map_ = cmap->GetValueToUnicodeMap();
  code_map_ = cmap->GetFromUnicodeMap();
  code_widener_ = std::move(cmap);
}

void FntPT0::UseToUnicode(Ref<CharMap> map, int guessed_charset) {
  to_unicode_map_ = std::move(map);
  charset_ =
      CharsetOr(guessed_charset > charset::kLastWindowsSet ? charset::kNone : guessed_charset);
}

// A known ordering gives both the charset and the map's name. For any other, a font with an
// embedded program only notes the name, as its glyphs are chosen by CID. Without a program,
// "Identity" means glyph indexes, and another ordering is tried by loading its map at once; if
// that fails, Japan1 takes over.
void FntPT0::UseCollection(std::string_view ordering) {
  const Collection* collection = std::ranges::find(kCollections, ordering, &Collection::ordering);
  if (collection == std::end(kCollections)) {
    pending_collection_map_ = CollectionMapName(ordering);
    if (program_) return;
    if (ordering == "Identity") {
      charset_ = charset::kGlyphIndexes;
      return UseIdentityMaps();
    }
    if (GetToUnicodeMap()) return;
    collection = std::begin(kCollections);
  }
  charset_ = collection->charset;
  pending_collection_map_ = CollectionMapName(collection->ordering);
}

void FntPT0::UseIdentityMaps() {
  // A name left here would make LoadCollectionMap replace the identity maps later.
  pending_collection_map_.clear();
  to_unicode_map_ = code_map_ = ProperToNativeMap::New();
}

void FntPT0::LoadCollectionMap() {
  if (pending_collection_map_.empty()) return;
  // The name is emptied before the load, so a map that fails to load is not tried again at each
  // call. For "Japan1" the name is "Adobe-Japan1-UCS2".
  const Ref<WideCMap> map = WideCMap::NewNative(std::exchange(pending_collection_map_, {}));
  if (!map) return;
  to_unicode_map_ = wide_to_unicode_map_ = map;
  code_map_ = map->GetFromUnicodeMap();
}

CharMap* FntPT0::GetToUnicodeMap() {
  LoadCollectionMap();
  return to_unicode_map_.get();
}

CharMap* FntPT0::GetWideToUnicodeMap() {
  LoadCollectionMap();
  return wide_to_unicode_map_.get();
}

CharMap* FntPT0::GetCodeMap() {
  LoadCollectionMap();
  return code_map_.get();
}

// The font's own name goes first, then a default for the charset, with the sign taken off for
// vertical writing, then the substitution map.
Ref<Fnt> FntPT0::FindSubstitute() const {
  if (Ref<Fnt> named = FntFiles::New(GetName())) return named;
  Ref<Fnt> by_charset = charset_ < 0 ? FntFiles::DefaultVerticalFont(-charset_)
                                     : FntFiles::DefaultHorizontalFont(charset_);
  return by_charset ? by_charset : FontSubstitution::Open(GetName());
}

void FntPT0::LoadFontProgram(Ref<Fnt> program) {
  FntPT1::LoadFontProgram(std::move(program));
  if (!program_) return;
  program_->SetCharset(charset_);
  // The sign is ignored because ReadCodeMaps has negated the charset of a vertical font by now.
  if (std::abs(charset_) == charset::kGlyphIndexes) program_->SetIdentityGlyphs();
}

// The code map turns the character into its CID; with no map the character is taken as the CID
// itself.
double FntPT0::GetWidth(int character) {
  const CharMap* map = GetCodeMap();
  if (!map) return GetWidthOfMapped(character);
  std::string unit;
  AppendUnit(unit, static_cast<char16_t>(character), UnitOrder::kNative);
  return GetWidthOfMapped(map->ConvertToUnit(unit, UnitOrder::kProper));
}

double FntPT0::GetWidthOfMapped(int cid) {
  // The CID serves as a code of the simple font, looked up in its table or in the embedded
  // program.
  if (simple_widths_) return FntPT1::GetWidth(cid);
  const CidWidths::Values* width = cid_widths_.Find(cid);
  return width ? width->front() / kUnitsPerEm : default_width_;
}

VerticalMetrics FntPT0::GetVerticalMetrics(int cid) {
  if (const CidVerticalMetrics::Values* listed = vertical_metrics_.Find(cid)) {
    const auto [w1, vx, vy] = *listed;
    return {w1 / kUnitsPerEm, vx / kUnitsPerEm, vy / kUnitsPerEm};
  }
  // The base supplies vx as half the CID's width, so a width of 1000 gives 500. Its w1 and vy last
  // only where /DW2 holds 0; otherwise the values of /DW2, or the defaults -1000 and 880, replace
  // them.
  VerticalMetrics metrics = FntPT1::GetVerticalMetrics(cid);
  if (default_w1_ != 0) metrics.w1 = default_w1_;
  if (default_vy_ != 0) metrics.vy = default_vy_;
  return metrics;
}

}  // namespace veltrip
