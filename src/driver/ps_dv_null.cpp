#include "driver/ps_dv_null.h"

#include <utility>

namespace veltrip {
namespace {

constexpr int kNullResolution = 72;
constexpr GxRect kNullPage = {0, 0, 612, 792};

void DeclareNullDevice(DvCaps& caps) {
  caps.xdpi = caps.ydpi = caps.glyph_dpi = kNullResolution;
  caps.pixel_size = 1;
  caps.native_color = caps.img_native_color = ColorModel::kRgb;
  caps.npens = 0;
  caps.int_direct = caps.int_direct_img = true;
  caps.int_table = false;
  caps.cliplvl = caps.vector_cliplvl = caps.image_cliplvl = kPathClipLevel;
  caps.clip_rect = kNullPage;
  caps.n_dash = kMaxDashes;
  caps.butt_cap = caps.round_cap = caps.square_cap = true;
  caps.miter_join = caps.round_join = caps.bevel_join = true;
  caps.even_odd_fill = caps.zero_wind_fill = true;
  caps.ccurves = caps.lcurves = caps.pcurves = true;
  caps.image = caps.image_mask = caps.image_alpha = caps.image_mono = true;
  caps.image_gray = caps.image_compressed = caps.gray_glyphs = caps.glyph_bitmaps = false;
  caps.fonts = caps.embedded_fonts = caps.text = true;
  caps.text_data = false;
}

}  // namespace

void PsDvNull::OnPush(DvContext& context) {
  saved_caps_ = context.caps;
  if (!HasDriverBelow()) return DeclareNullDevice(context.caps);
  context.caps.discards_marks = true;
  context.caps.text_data = false;
}

void PsDvNull::OnPop(DvContext& context) { context.caps = std::move(saved_caps_); }

DvAnswer PsDvNull::Handle(DvRequest request, DvArgs* args, DvContext& /*context*/) {
  switch (request) {
    case DvRequest::kOpen:
      DeclareNullDevice(*static_cast<DvOpenArgs*>(args)->caps);
      return DvAnswer::kDone;
    // Refused, so that the sender works out advances and consumes data itself.
    case DvRequest::kFont:
    case DvRequest::kText:
    case DvRequest::kChar:
    case DvRequest::kConvertText:
    case DvRequest::kCompressedImage:
      return DvAnswer::kRefused;
    default:
      return DvAnswer::kDone;
  }
}

}  // namespace veltrip
