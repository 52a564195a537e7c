// What hosts and plug-ins reach of fonts: the method tables of Fnt and FntFiles, with the adapters
// that give their operations C shapes, and the one exported function.
#include <algorithm>

#include "font/fnt_files.h"
#include "font/font_catalogue.h"
#include "font/glyph_list.h"
#include "runtime/method_tables.h"
#include "runtime/thread_var.h"
#include "stream/ffs.h"
#include "veltrip/font.h"

namespace veltrip {
namespace {

// What the calling thread was last lent.
struct Loans {
  // Keeps alive the pixels that `record` points at.
  GlyphBitmapPtr bitmap;
  GlyphBitmapRecord record{};
  std::string file;
};
constinit ThreadVar<Loans> loans;

// The host sees only the base record; the members here hold the arrays that its pointers lead to
// until FreeGlyphOutline.
struct OutlineForHost : GlyphOutlineRecord {
  GlyphOutlinePtr outline;
  std::vector<int32_t> wide_tags;
};

// No copy is made: the pointer leads into the font's own name and lasts until that changes.
const char* Name(Fnt& font) { return font.GetName().data(); }
const char* SubstituteName(Fnt& font) { return font.GetSubstituteName().data(); }

// A call through a member pointer still dispatches virtually, so a derived font's getter runs. The
// next call on the same thread, for any font and even one that returns null, replaces the bitmap
// and so ends the earlier loan.
template <GlyphBitmapPtr (Fnt::*kGetBitmap)(int, int)>
GlyphBitmapRecord* LendBitmap(Fnt& font, int code, int depth) {
  Loans& loan = loans.Get();
  loan.bitmap = (font.*kGetBitmap)(code, depth);
  if (!loan.bitmap) return nullptr;
  const GlyphBitmap& bitmap = *loan.bitmap;
  loan.record = {bitmap.width, bitmap.rows,      bitmap.depth,     bitmap.pitch,        bitmap.left,
                 bitmap.top,   bitmap.advance_x, bitmap.advance_y, bitmap.pixels.data()};
  return &loan.record;
}

// The record is not looked at: whatever bitmap this thread was last lent is dropped. Without this
// call it is held until the next one is asked for.
void FreeGlyphRecord(Fnt& /*font*/, GlyphBitmapRecord* /*record*/) { loans.Get().bitmap = nullptr; }

// Unlike a bitmap, each outline is an allocation of its own that the host gives back through
// FreeGlyphOutline, so several can be held at once.
GlyphOutlineRecord* NewOutline(Fnt& font, int code) {
  const GlyphOutlinePtr outline = font.GetGlyphOutline(code);
  if (!outline) return nullptr;
  auto record = std::make_unique<OutlineForHost>();
  record->outline = outline;
  // Tags are copied out only when a cubic occurs; otherwise wide_tags stays empty and the record
  // carries no tags to read.
  if (std::ranges::find(outline->tags, GlyphTag::kCubic) != outline->tags.end()) {
    for (const GlyphTag tag : outline->tags) record->wide_tags.push_back(static_cast<int>(tag));
  }
  record->contourCount = static_cast<int32_t>(outline->contour_sizes.size());
  record->contourSizes = outline->contour_sizes.data();
  record->points = reinterpret_cast<const int32_t*>(outline->points.data());
  record->tags = record->wide_tags.data();
  record->evenOdd = outline->even_odd;
  return record.release();
}

// The record must come from NewOutline, as the cast back to OutlineForHost is what lets delete
// release the outline and the tags. Null does nothing.
void FreeGlyphOutline(Fnt& /*font*/, GlyphOutlineRecord* record) {
  delete static_cast<OutlineForHost*>(record);
}

void GetVerticalMetrics(Fnt& font, int code, double* w1, double* vx, double* vy) {
  const VerticalMetrics metrics = font.GetVerticalMetrics(code);
  if (w1) *w1 = metrics.w1;
  if (vx) *vx = metrics.vx;
  if (vy) *vy = metrics.vy;
}

void LoadFontProgram(Fnt& font, Transferred<Fnt> program) { font.LoadFontProgram(program.object); }

Ref<Fnt> OpenFont(std::string_view name, CharEnc* encoding) {
  return FntFiles::OpenFont(name, encoding);
}

// The string lasts until the next successful call on this thread; a miss returns null and leaves
// the earlier string alone.
const char* FindFile(std::string_view name) {
  const std::optional<std::string> value = FntFiles::FindFile(name);
  return value ? (loans.Get().file = *value).c_str() : nullptr;
}

const char* UnicodeToGlyphName(uint32_t value) { return StdFont_UnicodeToGlyphName(value).data(); }

// The caller owns a new catalogue, but gains no further reference to one of its own.
FontCatalogue* LoadMappingFile(const std::string& path, FontCatalogue* given) {
  if (given) return given->LoadMappingFile(path) ? given : nullptr;
  Ref<FontCatalogue> catalogue = Make<FontCatalogue>();
  return catalogue->LoadMappingFile(path) ? catalogue.Leak() : nullptr;
}

bool AddMapping(FontCatalogue& catalogue, std::string_view name, std::string_view location) {
  return catalogue.AddMapping(name, location);
}

}  // namespace

void Fnt::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Fnt::New, &Fnt::StyleFlagsFromName>(GCO_CLASS_SLOTS);
  // Slots go by position, so an entry moved or inserted here shifts what callers reach. The
  // veltrip:: prefix picks the adapters above, since a bare name inside this class would find the
  // member first.
  tables.InstanceSlots<
      &Fnt::IsSame, &Fnt::GetKind, &Fnt::TestFlags, &Name, &Fnt::SetRenderMatrix,
      &Fnt::GetRenderMatrix, &Fnt::GetFontMatrix, &Fnt::GetBox, &Fnt::HasWidths, &Fnt::GetWidth,
      &Fnt::GetAvgWidth, &Fnt::GetFontId, &Fnt::CanMapToUnicode, &SubstituteName, &Fnt::HasFontFile,
      &LendBitmap<&Fnt::GetGlyphBitmap>, &LendBitmap<&Fnt::GetGlyphBitmapBold>,
      &LendBitmap<&Fnt::GetGlyphBitmapVariant>, &FreeGlyphRecord, &Fnt::HasGlyphShapes, &NewOutline,
      &FreeGlyphOutline, &Fnt::GetEncodingNumber, &Fnt::GetEncoding, &Fnt::GetDingbatsCodeMap,
      &Fnt::GetCharset, &Fnt::GetCodeWidener, &Fnt::GetToUnicodeMap, &Fnt::GetCodeMap,
      &Fnt::GetWideToUnicodeMap, &Fnt::GetWidthOfMapped, &veltrip::LoadFontProgram,
      &veltrip::GetVerticalMetrics, &Fnt::SetFlags, &Fnt::GetProgramFont, &Fnt::OpenFontFile>(
      GCO_INSTANCE_SLOTS);
}

void FntFiles::FillTables(MethodTables& tables) {
  // kEmptySlot holds a place, so that the entries after it keep theirs.
  tables.ClassSlots<&FntFiles::New, kEmptySlot, &veltrip::FindFile, &veltrip::OpenFont,
                    &FntFiles::DefaultHorizontalFont, &FntFiles::DefaultVerticalFont,
                    &FntFiles::AddEntry, &FntFiles::AddEntryResolved, &UnicodeToGlyphName,
                    &FontCatalogue::BuiltIn, &LoadMappingFile, &AddMapping>(GCO_CLASS_SLOTS);
}

}  // namespace veltrip

int32_t FntFiles_FromRegistry() {
  // Stays 0 when FromRegistry raises, since the assignment is then not reached.
  int32_t count = 0;
  veltrip::WarnOnError([&] { count = veltrip::FntFiles::FromRegistry(); });
  return count;
}
