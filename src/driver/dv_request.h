// The requests that the interpreters send to a page driver, each with its argument record.
// Coordinates are in device space. A record only borrows what it points to, for one request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "driver/dv_caps.h"
#include "geometry/matrix.h"
#include "geometry/pth.h"

namespace veltrip {

class Clr;
class FFs;
class Fnt;
class Function;
class Image;
class ShaderSpec;
struct CcittParams;

// Each code names its record. Reports print the numbers, so they are fixed.
enum class DvRequest : int32_t {
  kOpen = 0,              // DvOpenArgs
  kPage = 1,              // DvPageArgs
  kClose = 2,             // none
  kColor = 3,             // DvColorArgs
  kClip = 4,              // DvClipArgs
  kLine = 5,              // DvLineArgs
  kPoly = 6,              // DvPolyArgs
  kFont = 7,              // DvFontArgs
  kText = 8,              // DvTextArgs
  kChar = 9,              // DvCharArgs
  kConvertText = 10,      // DvConvertTextArgs
  kTextData = 11,         // DvTextDataArgs
  kImgStr = 12,           // DvImageArgs
  kImgEnd = 13,           // none
  kImgRow = 14,           // DvImgRowArgs
  kSetColor = 15,         // none
  kGlyphMask = 16,        // DvGlyphMaskArgs
  kCompressedImage = 17,  // DvCompressedImageArgs
  kImageObject = 18,      // DvImageArgs
  kCacheFont = 19,        // DvFontArgs
  kBeginChar = 20,        // DvGlyphArgs
  kEndChar = 21,          // DvGlyphArgs
  kShade = 22,            // DvShadeArgs
  kLayerEnter = 23,       // DvLayerArgs
  kLayerExit = 24,        // DvLayerArgs
  kComment = 25,          // DvStringArgs: the comment without its first '%'
  kBeginFineText = 26,    // DvObjectArgs
  kEndFineText = 27,      // DvObjectArgs
  kBeginText = 28,        // none
  kEndText = 29,          // none
  kRunFile = 31,          // DvStringArgs: the file's name; done means that the driver ran it
  kEndRun = 32,           // DvStringArgs: the file's name
  kGStateNotice = 33,     // DvNoticeArgs
  kBeginXpcGroup = 34,    // DvGroupArgs
  kEndXpcGroup = 35,      // none
  kBeginSoftMask = 36,    // DvBeginSoftMaskArgs
  kEndSoftMask = 37,      // DvSoftMaskArgs, filled by the driver
  kSetSoftMask = 38,      // DvSoftMaskArgs
  kDiscardSoftMask = 39,  // DvSoftMaskArgs
  kTilePattern = 40,      // DvTilePatternArgs
  kDrawAnnotation = 41,   // DvObjectArgs; failed means that the annotation is to be skipped
  kEndAnnotation = 42,    // none
  kLast = kEndAnnotation,
};

enum class DvAnswer {
  kDone = 0,     // carried out, or accepted
  kRefused = 1,  // the sender draws another way, where it has one
  kFailed = -1,
};

// The base of all records; the request's code says which one it is.
struct DvArgs {};

struct DvOpenArgs : DvArgs {
  DvCaps* caps = nullptr;  // filled in place
};

struct DvPageArgs : DvArgs {
  bool show = false;  // otherwise erase
  int copies = 0;
  int width = 0;  // of the area to erase; 0 by 0 is the whole page
  int height = 0;
};

struct DvColorArgs : DvArgs {
  std::span<const DvColor> pens;
};

// The whole clip: the intersection of `paths`. None turns clipping off.
struct DvClipArgs : DvArgs {
  std::span<const ClipPath> paths;
  std::optional<GxIRect> device_rect;  // the driver's own `clip_rect`, when `paths` lacks it
  bool merge_rectangles = false;       // neighbouring rectangles count as one segment
};

struct DvLineArgs : DvArgs {
  int width = 1;  // in whole pixels, at least 1
  float width_f = 0;
  int n_dash = 0;
  std::array<float, kMaxDashes> dashes{};
  float dash_offset = 0;
  LineCap cap = LineCap::kButt;
  LineJoin join = LineJoin::kMiter;
  float miter_limit = 10;
  DvColor color{};
  float alpha = 1;
  const Pth* path = nullptr;
};

struct DvPolyArgs : DvArgs {
  FillRule rule = FillRule::kNonZero;
  DvColor color{};
  float alpha = 1;
  bool shading = false;  // one of the pieces into which the sender broke a smooth shading
  const Pth* path = nullptr;
};

struct DvTilePatternArgs : DvPolyArgs {
  Clr* pattern = nullptr;  // a pattern space that holds a tiling pattern
};

// Without a path the shading fills the clip.
struct DvShadeArgs : DvPolyArgs {
  int shading_type = 0;
  ShaderSpec* spec = nullptr;
  GxMatrix matrix;
  // The most pieces to paint. Where the page's work runs out first, the driver lowers it to the
  // pieces that it painted, so that the request sent again (for another band) paints the same.
  uint64_t piece_limit = UINT64_MAX;
};

// Images.

enum class DvImageKind {
  kTwoColor = -1,  // set bits in `color`, clear bits in `color0`
  kStencil = 0,    // set bits in `color`
  kColor = 1,
};

enum class DvMaskKind { kNone = 0, kStencil = 1, kAlpha = 8 };

struct DvImageArgs : DvArgs {
  DvImageKind kind = DvImageKind::kStencil;
  DvColor color{};
  DvColor color0{};
  int width = 0;
  int height = 0;
  std::array<GxIPt, 4> corners{};
  GxMatrix matrix;        // the unit square onto the device; (0, 0) is where the first row starts
  GxMatrix whole_matrix;  // the same for the image before it was cropped
  GxRect window = {0, 0, 1, 1};  // the part of that unit square which `source` holds
  DvMaskKind mask_kind = DvMaskKind::kNone;
  ColorModel color_model{};
  int bits_per_component = 0;
  int components = 0;
  bool interpolate = false;
  Clr* color_space = nullptr;  // set when the driver is to convert the samples
  Image* source = nullptr;
  float alpha = 1;
};

struct DvImgRowArgs : DvArgs {
  int columns = 0;
  const uint8_t* row = nullptr;
  const uint8_t* mask_row = nullptr;
};

// One byte of coverage for each pixel, top row first. The box hangs down from (x, y).
struct DvGlyphMaskArgs : DvArgs {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  const uint8_t* data = nullptr;
  int x = 0;
  int y = 0;
  int box_width = 0;
  int box_height = 0;
  DvColor color{};
  float alpha = 1;
};

enum class DvCompression { kJpeg, kCcitt, kJpeg2000 };

struct DvCompressedImageArgs : DvArgs {
  const DvImageArgs* image = nullptr;
  FFs* encoded = nullptr;
  DvCompression compression = DvCompression::kJpeg;
  bool in_program = false;  // `encoded` is the stream that the PostScript program is read from
  const CcittParams* ccitt = nullptr;
  std::span<const double> decode;
};

// Fonts and text.

enum class DvFontOperation { kCheck = 0, kLoad = 1, kSet = 2 };
enum class DvSymbolSet { kNone = 0, kSymbol = 1, kZapfDingbats = 2 };

struct DvFontArgs : DvArgs {
  DvFontOperation operation = DvFontOperation::kCheck;
  int32_t unique_id = 0;  // the answer of a load, the argument of a set
  std::string_view name;
  std::string_view second_name;
  GxMatrix matrix;                                // the answer of a load, the argument of a set
  GxMatrix relative_matrix;                       // against the unscaled font
  std::span<const std::string_view> glyph_names;  // by code
  DvSymbolSet symbol_set = DvSymbolSet::kNone;
  int code_kind = 0;
  std::span<const GxPoint> widths;  // by code, for an embedded font
  Generic* font = nullptr;          // the `Fnt` of a PDF font
};

// How text is painted.
struct DvTextPaint {
  DvColor color{};
  float alpha = 1;
  int render_mode = 0;
  DvColor stroke_color{};
  float stroke_width = 0;
};

// Extra advance: `all` after each character, and `for_code` after each one that is `code`.
struct DvTextSpacing {
  GxPoint all;
  int code = 0;
  GxPoint for_code;
};

struct DvTextArgs : DvArgs, DvTextPaint {
  std::string_view text;  // one or two bytes for each of `count` characters
  int count = 0;
  std::span<const uint32_t> codes;  // the answer of DvConvertText, if it was asked
  std::u16string_view unicode;
  std::string_view glyph_name;  // for a glyph shown by name
  GxPoint start;
  GxPoint end;
  std::optional<DvTextSpacing> spacing;       // in glyph space
  std::optional<DvTextSpacing> user_spacing;  // the same in user space
};

struct DvCharArgs : DvArgs {
  int code = 0;
  std::string_view glyph_name;
  GxPoint advance;              // answer, in glyph space
  Pth* outline = nullptr;       // when given, receives the outline in glyph space
  bool in_thousandths = false;  // answer: the outline's coordinates are 1000 times too large
};

struct DvConvertTextArgs : DvArgs {
  std::string_view text;
  std::span<uint32_t> codes;
  int count = 0;  // answer: how many of `codes` were filled
};

struct DvTextDataArgs : DvArgs, DvTextPaint {
  const void* text = nullptr;  // `count` bytes, or UTF-16 units when `two_byte` is set
  int count = 0;
  bool two_byte = false;
  GxPoint start;
  GxPoint end;
  std::span<const std::string_view> glyph_names;
  DvSymbolSet symbol_set = DvSymbolSet::kNone;
};

// Brackets the painting of one glyph. When the beginning is done, the driver drew the glyph itself.
struct DvGlyphArgs : DvArgs, DvTextPaint {
  int code = 0;
  char32_t unicode = 0;
  std::string_view glyph_name;
  GxIRect box;
  GxPoint origin;
  GxPoint end;  // a driver that draws the glyph leaves its advance here
  double advance_length = 0;
};

// Transparency.

inline constexpr uint32_t kDvGroupIsolated = 1;
inline constexpr uint32_t kDvGroupKnockout = 2;

struct DvGroupArgs : DvArgs {
  GxRect box;
  Clr* color_space = nullptr;  // in which the group blends; null for that of the raster below
  uint32_t flags = 0;
};

struct DvBeginSoftMaskArgs : DvArgs {
  int type = 0;
  GxRect box;
  Clr* color_space = nullptr;
  std::span<const double> backdrop;  // in `color_space`; empty for black
  Function* transfer = nullptr;
};

struct DvSoftMaskArgs : DvArgs {
  Ref<Generic> mask;  // the driver's handle; null for no mask
  size_t size = 0;    // the bytes that the mask occupies
};

// Document structure.

struct DvLayerArgs : DvArgs {
  std::string_view name;  // UTF-8, or UTF-16 behind a byte-order mark
  Generic* optional_content = nullptr;
  bool visible = false;  // the document's choice on the way in, the driver's on the way out
  uint32_t flags = 0;
};

struct DvStringArgs : DvArgs {
  std::string_view text;
};

struct DvObjectArgs : DvArgs {
  void* object = nullptr;
};

enum class DvNotice { kInitGraphics = 0, kSetGState = 1, kSave = 2, kRestore = 3 };

struct DvNoticeArgs : DvArgs {
  DvNotice notice = DvNotice::kInitGraphics;
};

}  // namespace veltrip
