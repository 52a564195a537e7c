/*
 * Looks through an image source to the decoder that feeds it and hands back the stream beneath
 * that decoder, with what a driver needs to decode it. JPEG data must also pass a check against
 * the image itself.
 */
#include "driver/compressed_image.h"

#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_jpx.h"
#include "codec/format/ffs_jpeg.h"
#include "image/stream_image.h"

namespace veltrip {
namespace {

// Null unless the JPEG data is this very image, and can still be had from its first marker on.
FFs* JpegDataOf(FFsJpeg& decoder, const Image& image) {
  constexpr int kMarkerPrefix = 0xFF;
  const std::optional<JpegInfo> header = decoder.GetInfo();
  if (!header || header->width != image.Width() || header->height != image.Height() ||
      header->components != image.NComponents() || decoder.SourceTouched()) {
    return nullptr;
  }
  // Drops bytes ahead of the first 0xFF: 00 0A FF D8 then starts at FF. These bytes are consumed
  // from the decoder's own source.
  FFs* data = decoder.Source();
  while (data->HasData() && data->PeekC() != kMarkerPrefix) data->Consume(1);
  return data;
}

}  // namespace

std::optional<DvCompressedImageArgs> FindCompressedData(ImageSource& source, bool jpeg_only) {
  const FFsImageSource* streamed = Cast<FFsImageSource>(&source);
  FFs* decoder = streamed ? streamed->GetStream() : nullptr;
  DvCompressedImageArgs args;
  args.decode = source.GetDecode();
  if (FFsJpeg* jpeg = Cast<FFsJpeg>(decoder)) {
    args.compression = DvCompression::kJpeg;
    args.encoded = JpegDataOf(*jpeg, source);
  } else if (const FFsCcitt* fax = Cast<FFsCcitt>(decoder); fax && !jpeg_only) {
    args.compression = DvCompression::kCcitt;
    args.encoded = decoder->Source();
    args.ccitt = &fax->GetParams();
  } else if (Cast<FFsJpx>(decoder) && !jpeg_only) {
    args.compression = DvCompression::kJpeg2000;
    args.encoded = decoder->Source();
  }
  // Covers both an unsupported decoder and JPEG data that was refused after its compression was
  // already set.
  if (!args.encoded) return std::nullopt;
  return args;
}

}  // namespace veltrip
