/*
 * Turns a raster of colours plus alpha into the rows that a file format wants, and copies them
 * out. The writers check the kind and the raster's colours, then build a chain of row filters for
 * byte order, colour layout and depth over the raster's source. The finished rows go through an
 * encoder, or for PPM straight into the file behind a text header.
 */
#include "api/raster_writers.h"

#include <optional>

#include "codec/format/ffs_dib.h"
#include "codec/format/ffs_jpeg.h"
#include "codec/format/ffs_tiff.h"
#include "color/clr.h"
#include "image/pipeline.h"
#include "image/stream_image.h"
#include "stream/services.h"
#include "veltrip/veltrip.h"

namespace veltrip {
namespace {

// A DIB row fills whole groups of 4 bytes: 5 pixels of 3 bytes make 15, padded to 16.
constexpr int kDibRowAlignment = 4;

using Rows = Ref<ImageSource>;

bool IsKind(int kind) { return DeviceModelOf(kind) != ColorModel::kUnknown; }
int ColorsOf(const ImageBuffer& raster) { return raster.NComponents() - 1; }

// The row filters take 16-bit samples high byte first, and the raster holds them low byte first.
Rows SwappedIfDeep(const Rows& rows) {
  return rows->BitsPerComponent() == 16 ? Make<ImageByteSwap>(rows) : rows;
}

Rows ReadRaster(ImageBuffer& raster) {
  const Rows rows = raster.OpenSource();
  rows->SetColorSpace(nullptr);
  return SwappedIfDeep(rows);
}

// The raster's colours as they are stored, without alpha, in another layout.
Rows ColorRows(ImageBuffer& raster, ColorLayout to) {
  // The last case takes any other count for CMYK, so callers have to check the raster's colours
  // first.
  const int colors = ColorsOf(raster);
  const ColorLayout from = colors == VELTRIP_GRAY  ? ColorLayout::kGrayAlpha
                           : colors == VELTRIP_RGB ? ColorLayout::kRgbPadded
                                                   : ColorLayout::kCmykPadded;
  return ImageColorConverter::New(ReadRaster(raster), from, to);
}

Rows EightBits(const Rows& rows) { return ImageSource_Decode(rows, 8); }

int CopyRows(ImageSource& rows, FFs& file, int row_alignment = 0) {
  ImageInfo info = rows.GetInfo();
  info.RowAlign = row_alignment;
  const int copied = ImageSource_CopyTo(rows, FFsImageTarget::New(info, &file).get());
  // A source that ends early gives fewer rows than its height, and the cut-off picture counts as
  // failed.
  return copied == rows.Height() ? VELTRIP_OK : VELTRIP_FAILED;
}

// `encoder` is null where it refused the image.
int Encode(ImageSource& rows, const Ref<FFs>& encoder, int row_alignment = 0) {
  if (!encoder) return VELTRIP_UNSUPPORTED_FORMAT;
  const int result = CopyRows(rows, *encoder, row_alignment);
  // Closed after a short copy too. The file beneath is flushed or closed later, by the caller.
  encoder->Close();
  return result;
}

std::optional<TiffKind> TiffKindOf(const ImageBuffer& raster) {
  const int colors = ColorsOf(raster);
  if (!IsKind(colors)) return std::nullopt;
  const Clr* space = raster.GetColorSpace();
  // The cast needs TiffKind's values to equal the colour counts. Three colours without a colour
  // space count as RGB; of the other spaces only Lab has a kind.
  if (colors != VELTRIP_RGB || !space || space->GetType() == ClrType::kRgb) return TiffKind(colors);
  return space->GetType() == ClrType::kLab ? std::optional(TiffKind::kLab) : std::nullopt;
}

}  // namespace

int WriteDib(ImageBuffer& raster, FFs& file, int kind) {
  if (kind != VELTRIP_RGB || ColorsOf(raster) != VELTRIP_RGB) return VELTRIP_UNSUPPORTED_FORMAT;
  const Rows rows = EightBits(ColorRows(raster, ColorLayout::kBgr));
  return Encode(*rows, FFsDIB::OpenWriter(&file, rows->Width(), rows->Height(), kind, 8),
                kDibRowAlignment);
}

int WriteJpeg(ImageBuffer& raster, FFs& file, int kind) {
  if (!IsKind(kind) || !IsKind(ColorsOf(raster))) return VELTRIP_UNSUPPORTED_FORMAT;
  // The cast needs ColorLayout's values to equal the colour counts, so IsKind has to pass first.
  Rows rows = EightBits(ColorRows(raster, static_cast<ColorLayout>(kind)));
  // CMYK JPEG files by custom hold inverted ink values, so 0 goes out as 255.
  if (kind == VELTRIP_CMYK) rows = Make<ImageSourceNot>(rows);
  return Encode(*rows, FFsJpeg::Open(&file, rows->Width(), rows->Height(), kind, FFS_WRITE));
}

int WritePpm(ImageBuffer& raster, FFs& file) {
  const bool gray = ColorsOf(raster) == VELTRIP_GRAY;
  if (!gray && ColorsOf(raster) != VELTRIP_RGB) return VELTRIP_FAILED;
  Rows rows;
  if (gray) {
    rows = ColorRows(raster, ColorLayout::kGray);
  } else {
    rows = ImageColorConverter::New(ReadRaster(raster), ColorLayout::kRgba, ColorLayout::kRgb);
  }
  // The last number is the greatest sample value, 255 for 8 bits and 65535 for 16. Deep rows are
  // not swapped back, because the format wants the high byte first.
  FFS_printf(file, "%s\n%d %d\n%d\n", gray ? "P5" : "P6", raster.Width(), raster.Height(),
             (1 << raster.BitsPerComponent()) - 1);
  return CopyRows(*rows, file);
}

int WriteTiff(ImageBuffer& raster, FFs& file, int kind, bool with_alpha) {
  const std::optional<TiffKind> tiff_kind = TiffKindOf(raster);
  if (!IsKind(kind) || !tiff_kind || (with_alpha && kind != ColorsOf(raster))) {
    return VELTRIP_UNSUPPORTED_FORMAT;
  }
  Rows rows = ReadRaster(raster);
  if (tiff_kind == TiffKind::kLab) {
    rows = Make<IccLabToCieLabConverter>(rows, !with_alpha);
  } else if (!with_alpha) {
    rows = ColorRows(raster, static_cast<ColorLayout>(ColorsOf(raster)));
  }
  // ReadRaster put 16-bit samples high byte first for the filters. This second swap puts them low
  // byte first again for the TIFF writer, so it has to come after the filters.
  rows = SwappedIfDeep(rows);
  return Encode(*rows,
                FFsTiff::OpenWriter(&file, rows->Width(), rows->Height(), rows->BitsPerComponent(),
                                    rows->NComponents(), with_alpha, *tiff_kind));
}

}  // namespace veltrip
