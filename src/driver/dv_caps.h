// What a page driver can do. The driver fills the record when the device opens, and every sender
// of requests reads it to choose between the driver's way of drawing and its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "color/color_types.h"
#include "geometry/matrix.h"

namespace veltrip {

// A colour in the device's native model, one value for each component. Values run to 65535 when
// `DvCaps::color_16bit` is set and to 255 otherwise.
using DvColor = std::array<uint16_t, kMaxColorComponents>;

// From this clip level on, a driver intersects any number of clip paths itself. At level 1 it takes
// one rectangle and at level 2 one polygon.
inline constexpr int kPathClipLevel = 3;

// The most dash lengths that a line request carries.
inline constexpr int kMaxDashes = 16;

// The rules by which a font of a PDF document may be replaced with a device font.
struct DvFontRules {
  bool ignore_names = false;  // skip the tests of the name and of the Unicode mapping
  bool no_substitute_for_embedded = false;
  bool take_doubtful_unicode = false;  // take fonts whose codes map doubtfully to Unicode
  bool refuse_plain_codes = false;     // refuse fonts of code kind 0
  bool substitute_symbolic = false;
};

struct DvCaps {
  // Geometry.
  bool use_clmatrix = false;
  GxMatrix clmatrix;  // the device matrix, when `use_clmatrix` is set
  int xdpi = 0;
  int ydpi = 0;
  double pixel_size = 0;
  int dev_height = 0;  // not 0: device y points down, from this height

  // Colour.
  ColorModel native_color{};
  ColorModel img_native_color{};
  bool color_16bit = false;
  bool int_direct = false;  // takes colours as values; otherwise as an index into `pens`
  bool int_direct_img = false;
  bool int_table = false;  // the interpreter builds `pens` and sends it with DvColor
  int npens = 0;
  std::vector<DvColor> pens;
  bool separations = false;     // DeviceN spaces are made of separations
  bool overprint_mode = false;  // the overprint mode of a new graphics state

  // Clipping.
  int cliplvl = 0;
  int vector_cliplvl = 0;
  int image_cliplvl = 0;
  GxRect clip_rect;  // in force when `HasClipRect`
  bool ccurves = false;

  // Lines.
  int n_dash = 0;
  int width = 0;
  bool butt_cap = false;
  bool round_cap = false;
  bool square_cap = false;
  bool miter_join = false;
  bool round_join = false;
  bool bevel_join = false;
  bool lcurves = false;
  bool free_transform_lines = false;  // wide lines may be sent under any transformation
  int device_linewidth = 0;           // not 0: line widths are device pixels times this factor

  // Polygons.
  bool even_odd_fill = false;
  bool zero_wind_fill = false;
  bool pcurves = false;
  int poly_convert_limit = 0;  // no fill rule is converted for this many points; 0 for no limit
  bool tile_patterns = false;
  uint32_t native_shadings = 0;  // bit t-1: DvShade is sent for shading type t

  // Images.
  bool image = false;
  bool image_mask = false;          // stencils and masked images
  bool stencils_as_images = false;  // a stencil becomes a masked two-colour RGB image
  bool image_alpha = false;         // soft masks arrive as 8-bit alpha
  bool image_mono = false;          // one-bit gray images arrive as two-colour images
  bool image_two_color = false;     // so does every one-bit image of one component
  bool image_levels = false;        // reduced one-bit stencils and two-colour images as means
  bool image_indexed = false;       // indexed images are not converted to the native model
  bool image_any_space = false;     // with `image_indexed`: no image is converted
  bool image_gray = false;          // gray images keep their model
  bool image_compressed = false;    // DvCompressedImage
  bool image_16bit = false;
  int image_16bit_order = 0;   // positive: high-order byte first; otherwise the bytes are swapped
  bool image_objects = false;  // DvImageObject follows DvImgStr
  bool image_cropping = false;
  bool no_image_reduction = false;
  bool quad_hairlines = false;      // images painted as quadrilaterals are also stroked
  bool native_image_files = false;  // TIFF and JPEG files given as image data are decoded

  // Glyphs and text.
  bool gray_glyphs = false;    // DvGlyphMask
  bool glyph_bitmaps = false;  // glyphs as one-bit stencils
  int glyph_dpi = 0;           // the resolution of glyph images
  bool device_glyphs = false;  // DvCacheFont, DvBeginChar, DvEndChar
  bool fonts = false;          // DvFont, DvText, DvChar
  bool embedded_fonts = false;
  bool embedded_as_device = false;  // embedded fonts are drawn through DvChar
  bool device_truetype = false;
  bool winansi_fonts = false;  // stand-ins for device fonts use WinAnsiEncoding
  DvFontRules font_rules;
  bool text = false;
  bool text_data = false;     // DvTextData
  bool unicode_text = false;  // text is sent as UTF-16 where the font can map it
  bool text_strings = false;  // DvText may carry a whole string
  bool text_adjust = false;   // and spacing adjustments
  bool multibyte = false;     // DvConvertText
  bool want_textmode = false;
  bool fine_text = false;     // DvBeginFineText, DvEndFineText
  bool text_objects = false;  // DvBeginText, DvEndText
  std::vector<std::string> font_names;

  // Document structure.
  bool transparency = false;  // groups and soft masks
  bool layers = false;
  bool annotations = false;
  bool comments = false;
  bool run_files = false;
  bool gstate_notices = false;
  bool box_shift = false;  // the lower-left corner of the page's bounding box is the origin
  bool box_flip = false;   // and each page after the first moves down by its box's top

  // The driver discards all painting, so a sender may skip the work of preparing it.
  bool discards_marks = false;

  bool HasClipRect() const { return clip_rect.x0 != 0 || clip_rect.x1 != 0; }
  // The value of a colour component at full strength.
  int ColorMaximum() const { return color_16bit ? UINT16_MAX : UINT8_MAX; }
};

// The number of components of the gray, RGB and CMYK models; 0 for any other.
constexpr int PSCOLOR_NativeComponents(ColorModel model) { return ComponentsOf(model); }

}  // namespace veltrip
