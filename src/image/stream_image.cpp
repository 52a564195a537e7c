/*
 * Moves image rows between callers and a stream, stepping over or filling the gap where rows lie
 * further apart than their packed size. Callers see packed rows, and a row that the stream cut
 * short is not counted. The JPEG forms add no row handling: they open a codec stream, take the
 * image's description from it and hand it to the same code.
 */
#include "image/stream_image.h"

#include <algorithm>
#include <utility>

#include "codec/format/ffs_jpeg.h"
#include "color/color_types.h"
#include "stream/progress.h"
#include "stream/services.h"

namespace veltrip {
namespace {

size_t Padding(const Image& image) { return image.GetInfo().BytesPerRow - image.RowSize(); }

template <typename JpegImage>
Ref<JpegImage> OverCodec(Ref<FFsJpeg> codec) {
  // A null codec and one that gives no info both end as a null image.
  const std::optional<JpegInfo> jpeg = codec ? codec->GetInfo() : std::nullopt;
  if (!jpeg) return nullptr;
  return Make<JpegImage>(MakeImageInfo(jpeg->width, jpeg->height, jpeg->components, 8),
                         std::move(codec));
}

}  // namespace

Ref<FFsImageSource> FFsImageSource::New(const ImageInfo& info, Ref<FFs> stream) {
  return Make<FFsImageSource>(info, std::move(stream));
}

FFsImageSource::FFsImageSource(const ImageInfo& info, Ref<FFs> stream)
    : ImageSource(info), stream_(std::move(stream)) {}

int FFsImageSource::ReadRows(uint8_t* rows, int count) {
  count = std::clamp(count, 0, Height() - rows_read_);
  // Guards the division by RowSize below.
  if (RowSize() == 0) return 0;
  int done = 0;
  if (Padding(*this) == 0) {
    // The division drops a partial row: 25 bytes of 10-byte rows count as 2.
    done = static_cast<int>(stream_->Read({rows, count * RowSize()}) / RowSize());
  } else {
    for (; done < count && stream_->Read({rows + done * RowSize(), RowSize()}) == RowSize();
         ++done) {
      stream_->Skip(Padding(*this));
    }
  }
  // A short read may stop inside a row, so the image is marked as used up and later calls return
  // 0.
  rows_read_ = done < count ? Height() : rows_read_ + done;
  FFS_CountWork(uint64_t{static_cast<uint32_t>(Width())} * done);  // drawing rows takes as long
  return done;
}

void FFsImageSource::SkipRest() {
  // Marks every row as read, so a second call skips nothing. With 40 of 100 rows read and 12 bytes
  // per row, 720 bytes are skipped.
  const size_t rows_left = Height() - std::exchange(rows_read_, Height());
  stream_->Skip(rows_left * GetInfo().BytesPerRow);
}

Ref<FFsImageTarget> FFsImageTarget::New(const ImageInfo& info, Ref<FFs> stream) {
  return Make<FFsImageTarget>(info, std::move(stream));
}

FFsImageTarget::FFsImageTarget(const ImageInfo& info, Ref<FFs> stream)
    : ImageTarget(info), stream_(std::move(stream)) {}

int FFsImageTarget::WriteRows(const uint8_t* rows, int count) {
  if (count <= 0 || RowSize() == 0) return 0;
  if (Padding(*this) == 0) {
    return static_cast<int>(stream_->Write({rows, count * RowSize()}) / RowSize());
  }
  int done = 0;
  for (; done < count && stream_->Write({rows + done * RowSize(), RowSize()}) == RowSize();
       ++done) {
    // The last row is padded too, so the stream holds BytesPerRow bytes for each row.
    for (size_t i = Padding(*this); i > 0; --i) stream_->PutC(0);
  }
  return done;
}

Ref<JpegImageSource> JpegImageSource::Open(const std::string& path) {
  Ref<FFs> file = FFS_Open(path);
  return file ? FromStream(FFsJpeg::Open(std::move(file), 0, 0, 0, FFS_READ)) : nullptr;
}

Ref<JpegImageSource> JpegImageSource::FromStream(Ref<FFsJpeg> decoder) {
  return OverCodec<JpegImageSource>(std::move(decoder));
}

Ref<JpegImageTarget> JpegImageTarget::Create(const ImageInfo& info, const std::string& path) {
  // Checked before the file is created, so that pixels of an unsupported kind leave no file
  // behind.
  if (info.BitsPerComponent != 8 || DeviceModelOf(info.NComponents) == ColorModel::kUnknown) {
    ERR_Raise(Error::RangeCheck);
  }
  Ref<FFs> file = FFS_Create(path);
  if (!file) return nullptr;
  // The target's description is rebuilt from the encoder, not copied from `info`, so rows must be
  // laid out as the target's own GetInfo says.
  return FromStream(
      FFsJpeg::Open(std::move(file), info.Width, info.Height, info.NComponents, FFS_WRITE));
}

Ref<JpegImageTarget> JpegImageTarget::FromStream(Ref<FFsJpeg> encoder) {
  return OverCodec<JpegImageTarget>(std::move(encoder));
}

}  // namespace veltrip
