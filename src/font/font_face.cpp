#include "font/font_face.h"

#include <freetype/freetype.h>
#include <freetype/ftcid.h>
#include <freetype/ftincrem.h>
#include <freetype/ftoutln.h>
#include <freetype/ftsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "font/ft_outline.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constexpr size_t kOutlineBudget = 1 << 20;
// For the bitmaps of all faces together. A job may use any number of faces, and glyphs drawn at a
// printer's resolution are large, so they share one budget.
constexpr size_t kBitmapBudget = 4 << 20;
constexpr int kMaxPixelSize = 65535;
constexpr int kMaxNamedGlyphs = 5120;
constexpr size_t kMaxGlyphNameSize = 256;

GlyphKey KeyOf(int glyph, const GxMatrix& matrix, const GlyphStyle& style, int depth = 0) {
  const uint32_t variant = depth << 3 | style.hinted << 2 | style.bold << 1 | style.slant;
  return {static_cast<uint64_t>(glyph), variant, matrix.Linear()};
}

// Faces are told apart in the cache of bitmaps by a number that no other face of the process has.
constinit std::atomic<uint64_t> face_count = 0;

// The bitmaps that the faces have made on this thread. A face may be drawn from several threads,
// and each keeps what it drew.
struct ThreadBitmaps {
  GlyphCache<GlyphBitmapPtr> cache{kBitmapBudget};
};
constinit ThreadVar<ThreadBitmaps> thread_bitmaps;

template <typename Shape>
size_t SizeOf(const std::shared_ptr<const Shape>& shape) {
  return shape ? shape->MemorySize() : 0;
}

GxIPt PointOf(const FT_Vector* vector) {
  return {TruncateToPixel(vector->x), TruncateToPixel(vector->y)};
}

// The control point of the cubic that equals a quadratic curve, on the side of `end`.
GxIPt CubicControl(GxIPt end, GxIPt control) {
  return GxIPt::Round(Lerp(end.ToPoint(), control.ToPoint(), 2.0 / 3));
}

// FreeType calls these with the outline that is being built.
constexpr FT_Outline_Funcs kOutlineBuilder = {
    [](const FT_Vector* to, void* outline) noexcept {
      static_cast<GlyphOutline*>(outline)->MoveTo(PointOf(to));
      return 0;
    },
    [](const FT_Vector* to, void* outline) noexcept {
      static_cast<GlyphOutline*>(outline)->LineTo(PointOf(to));
      return 0;
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) noexcept {
      auto& outline = *static_cast<GlyphOutline*>(user);
      outline.CurveTo(CubicControl(outline.points.back(), PointOf(control)),
                      CubicControl(PointOf(to), PointOf(control)), PointOf(to));
      return 0;
    },
    [](const FT_Vector* first, const FT_Vector* second, const FT_Vector* to,
       void* outline) noexcept {
      static_cast<GlyphOutline*>(outline)->CurveTo(PointOf(first), PointOf(second), PointOf(to));
      return 0;
    },
    0,
    0};

GlyphOutlinePtr Decompose(FT_Outline& source) {
  if (source.n_contours == 1 && source.n_points == 1) return nullptr;
  auto outline = std::make_shared<GlyphOutline>();
  outline->even_odd = (source.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  if (FT_Outline_Decompose(&source, &kOutlineBuilder, outline.get()) != 0) return nullptr;
  outline->CloseContour();
  outline->UpdateBox();
  return outline;
}

}  // namespace

// FreeType's interface for glyph descriptions that come from outside the font data.
struct FontFace::Incremental {
  static FT_Error GetGlyphData(FT_Incremental self, FT_UInt glyph, FT_Data* data) noexcept {
    const std::span<const uint8_t> bytes = reinterpret_cast<Incremental*>(self)->source(glyph);
    data->pointer = bytes.data();
    data->length = bytes.size();
    return 0;
  }
  static void FreeGlyphData(FT_Incremental /*self*/, FT_Data* /*data*/) noexcept {}
  static constexpr FT_Incremental_FuncsRec kFunctions = {GetGlyphData, FreeGlyphData, nullptr};

  GlyphSource source;
  FT_Incremental_InterfaceRec interface = {&kFunctions, reinterpret_cast<FT_Incremental>(this)};
  FT_Parameter parameter = {FT_PARAM_TAG_INCREMENTAL, &interface};
};

FontFace::FontFace()
    : identity_(++face_count), design_glyphs_(kOutlineBudget), outlines_(kOutlineBudget) {}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(face_);
}

std::shared_ptr<FontFace> FontFace::OpenFile(const std::string& path, int face_index) {
  auto face = std::make_shared<FontFace>();
  if (FT_New_Face(face->library_.get(), path.c_str(), face_index, &face->face_) != 0)
    return nullptr;
  return face->ReadInfo() ? face : nullptr;
}

std::shared_ptr<FontFace> FontFace::OpenMemory(Buffer<uint8_t> data, GlyphSource source) {
  auto face = std::make_shared<FontFace>();
  face->data_ = std::move(data);
  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_MEMORY;
  arguments.memory_base = face->data_.data();
  arguments.memory_size = static_cast<FT_Long>(face->data_.size());
  if (source) {
    face->incremental_ = std::make_unique<Incremental>();
    face->incremental_->source = std::move(source);
    arguments.flags |= FT_OPEN_PARAMS;
    arguments.num_params = 1;
    arguments.params = &face->incremental_->parameter;
  }
  if (FT_Open_Face(face->library_.get(), &arguments, 0, &face->face_) != 0) return nullptr;
  return face->ReadInfo() ? face : nullptr;
}

bool FontFace::ReadInfo() {
  if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) return false;
  if (face_->family_name) info_.family_name = face_->family_name;
  if (face_->style_name) info_.style_name = face_->style_name;
  info_.glyph_count = static_cast<int>(std::clamp<FT_Long>(face_->num_glyphs, 0, UINT16_MAX + 1));
  info_.is_sfnt = FT_IS_SFNT(face_);
  info_.fixed_pitch = FT_IS_FIXED_WIDTH(face_);
  info_.italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  info_.bold = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const double em = face_->units_per_EM;
  const FT_BBox& box = face_->bbox;
  info_.box = {box.xMin / em, box.yMin / em, box.xMax / em, box.yMax / em};
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMapRec* map = face_->charmaps[i];
    info_.char_maps.push_back({map->platform_id, map->encoding_id});
    info_.unicode_maps.push_back(map->encoding == FT_ENCODING_UNICODE);
    if (map == face_->charmap) info_.default_char_map = i;
  }
  return true;
}

bool FontFace::SelectCharMap(int char_map) {
  if (char_map < 0 || char_map >= face_->num_charmaps) return false;
  FT_CharMap wanted = face_->charmaps[char_map];
  return face_->charmap == wanted || FT_Set_Charmap(face_, wanted) == 0;
}

int FontFace::CharIndex(int char_map, uint32_t code) {
  const std::lock_guard lock(mutex_);
  return SelectCharMap(char_map) ? static_cast<int>(FT_Get_Char_Index(face_, code)) : 0;
}

std::vector<FontFace::MappedCode> FontFace::MappedCodes(int char_map, size_t limit) {
  const std::lock_guard lock(mutex_);
  std::vector<MappedCode> codes;
  if (!SelectCharMap(char_map)) return codes;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face_, &glyph); glyph != 0 && codes.size() < limit;
       code = FT_Get_Next_Char(face_, code, &glyph))
    codes.push_back({static_cast<uint32_t>(code), static_cast<int>(glyph)});
  return codes;
}

// FreeType takes a CID for an index in a bare CID-keyed font, but not inside an sfnt wrapper.
void FontFace::LoadCidMap() {
  std::vector<uint16_t>& table = cid_to_glyph_.emplace();
  FT_Bool cid_keyed = false;
  if (!info_.is_sfnt || FT_Get_CID_Is_Internally_CID_Keyed(face_, &cid_keyed) != 0 || !cid_keyed)
    return;
  for (int glyph = 0; glyph < info_.glyph_count; ++glyph) {
    FT_UInt cid = 0;
    if (FT_Get_CID_From_Glyph_Index(face_, glyph, &cid) != 0 || cid > UINT16_MAX) continue;
    if (cid >= table.size()) table.resize(cid + 1);
    table[cid] = glyph;
  }
}

int FontFace::GlyphOfCid(int cid) {
  const std::lock_guard lock(mutex_);
  if (!cid_to_glyph_) LoadCidMap();
  if (cid_to_glyph_->empty()) return cid;
  return static_cast<size_t>(cid) < cid_to_glyph_->size() ? (*cid_to_glyph_)[cid] : 0;
}

void FontFace::LoadGlyphNames() {
  const int count = FT_HAS_GLYPH_NAMES(face_) ? std::min(info_.glyph_count, kMaxNamedGlyphs) : 0;
  name_texts_.resize(count);
  for (int glyph = 0; glyph < count; ++glyph) {
    char name[kMaxGlyphNameSize];
    if (FT_Get_Glyph_Name(face_, glyph, name, sizeof name) == 0) name_texts_[glyph] = name;
  }
  names_.assign(name_texts_.begin(), name_texts_.end());
  name_index_.emplace(names_);
}

std::string_view FontFace::GlyphName(int glyph) {
  const std::lock_guard lock(mutex_);
  if (!name_index_) LoadGlyphNames();
  return static_cast<size_t>(glyph) < names_.size() ? names_[glyph] : std::string_view();
}

std::optional<int> FontFace::GlyphIndexByName(std::string_view name) {
  const std::lock_guard lock(mutex_);
  if (!name_index_) LoadGlyphNames();
  return name_index_->CodeOfName(name);
}

FontFace::Glyph FontFace::Load(int glyph, int pixel_size, const GlyphStyle& style) {
  if (pixel_size != pixel_size_) {
    pixel_size_ = FT_Set_Pixel_Sizes(face_, 0, pixel_size) == 0 ? pixel_size : 0;
    if (pixel_size_ == 0) return {};
  }
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (style.hinted ? 0 : FT_LOAD_NO_HINTING);
  FT_GlyphSlot slot = face_->glyph;
  if (FT_Load_Glyph(face_, glyph, flags) != 0 || slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  if (style.bold) FT_GlyphSlot_Embolden(slot);
  if (style.slant) FT_GlyphSlot_Oblique(slot);
  return {Decompose(slot->outline),
          static_cast<double>(slot->advance.x) / kGlyphSubpixels / pixel_size};
}

FontFace::Glyph FontFace::DesignGlyph(int glyph, const GlyphStyle& style) {
  const GlyphKey key = KeyOf(glyph, {}, style);
  if (const Glyph* cached = design_glyphs_.Find(key)) return *cached;
  const Glyph loaded = Load(glyph, kDesignSize, style);
  if (incremental_) return loaded;
  return design_glyphs_.Insert(key, loaded, SizeOf(loaded.outline));
}

FontFace::Glyph FontFace::GetDesignGlyph(int glyph, const GlyphStyle& style) {
  const std::lock_guard lock(mutex_);
  return DesignGlyph(glyph, style);
}

// Only hinting depends on the size; any other outline is the design outline, scaled.
FontFace::Glyph FontFace::DeviceGlyph(int glyph, const GxMatrix& matrix, const GlyphStyle& style) {
  const double height = std::hypot(matrix.b, matrix.d);
  if (!matrix.Linear().IsFinite() || height == 0) return {};
  const int size =
      style.hinted ? std::clamp(TruncateToPixel(height), 1, kMaxPixelSize) : kDesignSize;
  Glyph result = style.hinted ? Load(glyph, size, style) : DesignGlyph(glyph, style);
  if (result.outline) {
    const GxMatrix to_pixels = GxMatrix::Scaling(1.0 / size, 1.0 / size) * matrix.Linear();
    result.outline = std::make_shared<GlyphOutline>(result.outline->Transformed(to_pixels));
  }
  return result;
}

GlyphOutlinePtr FontFace::GetOutline(int glyph, const GxMatrix& matrix, const GlyphStyle& style) {
  const std::lock_guard lock(mutex_);
  const GlyphKey key = KeyOf(glyph, matrix, style);
  if (const GlyphOutlinePtr* cached = outlines_.Find(key)) return *cached;
  const GlyphOutlinePtr outline = DeviceGlyph(glyph, matrix, style).outline;
  if (incremental_) return outline;
  return outlines_.Insert(key, outline, SizeOf(outline));
}

GlyphBitmapPtr FontFace::GetBitmap(int glyph, const GxMatrix& matrix, const GlyphStyle& style,
                                   int depth) {
  KeptBitmap kept;
  return GetBitmap(glyph, matrix, style, depth, kept);
}

uint64_t FontFace::BitmapLife() { return thread_bitmaps.Get().cache.Life(); }

GlyphBitmapPtr FontFace::GetBitmap(int glyph, const GxMatrix& matrix, const GlyphStyle& style,
                                   int depth, KeptBitmap& kept) {
  const std::lock_guard lock(mutex_);
  GlyphKey key = KeyOf(glyph, matrix, style, depth);
  key.owner = identity_;
  GlyphCache<GlyphBitmapPtr>& bitmaps = thread_bitmaps.Get().cache;
  if (const GlyphBitmapPtr* cached = bitmaps.Find(key)) {
    kept = {cached, bitmaps.Life()};
    return *cached;
  }
  const Glyph shape = DeviceGlyph(glyph, matrix, style);
  std::shared_ptr<GlyphBitmap> bitmap;
  if (shape.outline) bitmap = RasterizeGlyph(library_, *shape.outline, depth);
  if (bitmap) {
    const GxIPt advance = GxIPt::Round(matrix.DTransform({shape.advance * kGlyphSubpixels, 0}));
    bitmap->advance_x = advance.x;
    bitmap->advance_y = advance.y;
  }
  if (incremental_) return bitmap;
  const GlyphBitmapPtr& inserted = bitmaps.Insert(key, bitmap, SizeOf<GlyphBitmap>(bitmap));
  kept = {&inserted, bitmaps.Life()};
  return inserted;
}

}  // namespace veltrip
