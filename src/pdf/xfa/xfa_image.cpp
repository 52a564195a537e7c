/*
 * Turns base64 text into a chain of image sources that yields 8-bit RGB rows. XFA_DecodeImage
 * finds the reader for the MIME type in kFormats, decodes the text in full and hands the reader a
 * stream over the bytes; the reader opens its codec and adds the colour conversion its format
 * needs. Rows keep the order of the file: ReadBmp only marks bottom-up pictures as flipped, and
 * XFA_ImageMatrix turns such pictures over when they are placed.
 */
#include "pdf/xfa/xfa_image.h"

#include "codec/filter/ffs_base64.h"
#include "codec/format/ffs_dib.h"
#include "codec/format/ffs_jpeg.h"
#include "codec/format/ffs_png.h"
#include "color/clr_index.h"
#include "image/image_buffer.h"
#include "image/pipeline.h"
#include "image/stream_image.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr int kDepth = 8;
constexpr int kRgbComponents = 3;
constexpr int kDibRowAlignment = 4;

Ref<ImageSource> ToRgb(const Ref<ImageSource>& source, ColorLayout layout) {
  const Ref<ImageSource> converted = ImageColorConverter::New(source, layout, ColorLayout::kRgb);
  return converted ? converted : source;
}

Ref<ImageSource> ReadPng(Ref<FFs> file) {
  constexpr ColorLayout kLayouts[] = {ColorLayout::kGray, ColorLayout::kGrayAlpha,
                                      ColorLayout::kRgb, ColorLayout::kRgbPadded};
  const Ref<FFsPng> png = FFsPng::Open(std::move(file));
  if (!png) return nullptr;
  const PngInfo& info = png->GetInfo();
  const ImageInfo rows = MakeImageInfo(info.width, info.height, info.components, kDepth);
  // The component count picks the layout of the rows, so 3 takes kLayouts[2], which is kRgb.
  return ToRgb(FFsImageSource::New(rows, png), kLayouts[info.components - 1]);
}

Ref<ImageSource> ReadJpeg(Ref<FFs> file) {
  const Ref<ImageSource> jpeg =
      JpegImageSource::FromStream(FFsJpeg::Open(std::move(file), 0, 0, 0, FFS_READ));
  return jpeg ? ImageSource_BuildPipeline(jpeg, kDepth, ColorLayout::kRgb) : nullptr;
}

Ref<Clr> PaletteOf(const FFsDIB& dib) {
  std::vector<uint8_t> table;
  for (const auto& [blue, green, red, unused] : dib.GetColorTable()) {
    // The file lists blue first but the palette is RGB: an entry of 10, 20, 30 goes in as 30, 20,
    // 10.
    table.insert(table.end(), {red, green, blue});
  }
  return ClrIndex::New(CLR_NewDeviceSpace(kRgbComponents), std::ssize(dib.GetColorTable()), table);
}

Ref<ImageSource> ReadBmp(Ref<FFs> file) {
  const Ref<FFsDIB> dib = FFsDIB::OpenReader(std::move(file));
  const int bits = dib ? dib->GetInfo().bits_per_component : 0;
  // A file that did not open counts as 0 bits, so this one test refuses it too.
  if (bits != 1 && bits != 4 && bits != kDepth) return nullptr;
  const DibInfo& info = dib->GetInfo();
  ImageInfo rows = MakeImageInfo(info.width, info.height, info.components, bits);
  // A row of 5 pixels at 3 bytes each takes up 16 bytes in the file, not 15.
  rows.RowAlign = kDibRowAlignment;
  Ref<ImageSource> source = FFsImageSource::New(rows, dib);
  if (info.components == 1) {
    source->SetColorSpace(PaletteOf(*dib).get());
    source = ImageSource_BuildPipeline(source, kDepth, ColorLayout::kRgb);
  } else {
    // Blue comes first in the file, and a fourth byte is unused.
    if (info.components > kRgbComponents) source = ToRgb(source, ColorLayout::kRgbPadded);
    source = ToRgb(source, ColorLayout::kBgr);
  }
  // Set last, since the steps above replace the source and the mark belongs on the one handed out.
  source->SetFlipped(!info.top_down);
  return source;
}

struct ImageFormat {
  std::string_view content_type;
  Ref<ImageSource> (*read)(Ref<FFs>);
};

constexpr ImageFormat kFormats[] = {
    {"image/png", ReadPng},
    {"image/jpeg", ReadJpeg},
    {"image/jpg", ReadJpeg},
    {"image/bmp", ReadBmp},
};

}  // namespace

Ref<ImageSource> XFA_DecodeImage(std::string_view content_type, std::string_view base64) {
  const ImageFormat* format = std::ranges::find(kFormats, content_type, &ImageFormat::content_type);
  if (format == std::end(kFormats)) return nullptr;
  Ref<ImageSource> image;
  WarnOnError([&] {
    image = format->read(
        FFsBuf::OpenOwned(FFS_ReadAll(*FFsBase64::Open(FFsBuf::New(base64), FFS_READ))));
    if (image) image->SetColorSpace(CLR_GetDeviceSpace(kRgbComponents).get());
  });
  return image;
}

GxMatrix XFA_ImageMatrix(const Image& image, const XfaRect& rect, double height) {
  // Layout y runs down and PDF y runs up. With height 800 and a rectangle 40 high at y 100, the
  // top is 700: an upright image spans from 660 up, a flipped one from 700 down.
  const double top = height - rect.y;
  if (image.GetInfo().Flipped) return {rect.w, 0, 0, -rect.h, rect.x, top};
  return {rect.w, 0, 0, rect.h, rect.x, top - rect.h};
}

}  // namespace veltrip
