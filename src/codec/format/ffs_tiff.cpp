/*
 * Reads the strips of a TIFF image one after another as a single run of rows, or deflates rows
 * into one strip behind a header of fixed size. Both directions share directory_ and strip_: for a
 * reader strip_ is the current strip's data, for a writer it is the compressor over the target.
 * Fill moves a reader from strip to strip. A writer puts down a provisional header first, and
 * WriteTrailer replaces it when the compressed size is known.
 */
#include "codec/format/ffs_tiff.h"

#include <algorithm>
#include <utility>

#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_flate.h"
#include "runtime/numeric.h"
#include "stream/ffs_mask.h"

namespace veltrip {
namespace {

constexpr size_t kBufferSize = size_t{16} * 1024;

TiffPhotometric PhotometricOf(TiffKind kind) {
  switch (kind) {
    case TiffKind::kGray:
      return TiffPhotometric::kBlackIsZero;
    case TiffKind::kRgb:
      return TiffPhotometric::kRgb;
    case TiffKind::kCmyk:
      return TiffPhotometric::kSeparated;
    case TiffKind::kLab:
      return TiffPhotometric::kCieLab;
  }
  // Reached when a number outside the enumeration was cast to TiffKind.
  ERR_Raise(Error::RangeCheck);
}

// Turns the TIFF options into those of the fax decoder. Group 3 options of 5, which is 1 + 4, give
// K = 1 and byte-aligned rows without uncompressed mode. The last branch is Group 4, as OpenStrip
// keeps plain strips away and Open refuses higher schemes.
CcittParams FaxParamsOf(const TiffDirectory& directory) {
  constexpr uint32_t kTwoDimensional = 1;
  constexpr uint32_t kUncompressedMode = 2;
  constexpr uint32_t kFillBits = 4;
  CcittParams params;
  // Both casts hold: TiffDirectory::Read refuses sizes above INT32_MAX and cuts the rows of a
  // strip down to the height.
  params.Columns = static_cast<int32_t>(directory.width);
  params.Rows = static_cast<int32_t>(directory.rows_per_strip);
  params.EndOfBlock = 0;
  if (directory.compression == TiffCompression::kModifiedHuffman) {
    params.EncodedByteAlign = 1;
  } else if (directory.compression == TiffCompression::kGroup3) {
    params.K = (directory.t4_options & kTwoDimensional) != 0;
    params.Uncompressed = (directory.t4_options & kUncompressedMode) != 0;
    params.EncodedByteAlign = (directory.t4_options & kFillBits) != 0;
  } else {
    params.K = -1;
    params.EndOfBlock = 1;
    params.Uncompressed = (directory.t6_options & kUncompressedMode) != 0;
  }
  return params;
}

}  // namespace

FFsTiff::FFsTiff(Ref<FFs> file, StreamMode mode, TiffDirectory directory)
    : FFswEOD(std::move(file), mode, kBufferSize), directory_(std::move(directory)) {}

Ref<FFsTiff> FFsTiff::Open(Ref<FFs> source) {
  if (!source || !source->IsRandom()) return nullptr;
  std::optional<TiffDirectory> directory = TiffDirectory::Read(*source);
  if (!directory || directory->photometric > TiffPhotometric::kRgb ||
      directory->compression < TiffCompression::kNone ||
      directory->compression > TiffCompression::kGroup4) {
    return nullptr;
  }
  return Make<FFsTiff>(std::move(source), FFS_READ, std::move(*directory));
}

Ref<FFs> FFsTiff::OpenStrip(size_t index) const {
  Ref<FFs> data =
      FFsMask::New(File, directory_.strip_offsets[index], directory_.strip_sizes[index]);
  if (!data || directory_.compression == TiffCompression::kNone) return data;
  return FFsCcitt::Open(std::move(data), FaxParamsOf(directory_), FFS_READ);
}

// The bytes of all rows, as stored without compression.
uint64_t FFsTiff::ImageSize() const {
  // Each row is rounded up to whole bytes by itself: 10 pixels of one 1-bit sample take 2 bytes,
  // so 3 such rows take 6, not 4.
  const uint64_t bits_per_row =
      uint64_t{directory_.width} * directory_.bits_per_sample * directory_.samples_per_pixel;
  return DivideRoundingUp<uint64_t>(bits_per_row, 8) * directory_.height;
}

int FFsTiff::Fill() {
  for (;;) {
    // A count of zero means that no strip is open yet, that the strip is used up or that it could
    // not be opened; each time the loop goes on to the next, so an empty strip does not end the
    // image.
    if (const size_t count = strip_ ? strip_->Read(WholeBuffer()) : 0) {
      delivered_ += count;
      return Deliver(count);
    }
    if (next_strip_ == directory_.strip_offsets.size()) break;
    strip_ = OpenStrip(next_strip_++);
  }
  // EODFlag is tested before it is set, so further calls at the end do not repeat the warning.
  if (!EODFlag && directory_.compression == TiffCompression::kNone && delivered_ < ImageSize())
    rt_Warning_Message("TIFF: the file ends before its last row");
  EODFlag = true;
  return EndOfData();
}

Ref<FFsTiff> FFsTiff::OpenWriter(Ref<FFs> target, int width, int height, int bits_per_sample,
                                 int samples_per_pixel, bool extra_sample, TiffKind kind) {
  if (!target || !target->IsRandom()) return nullptr;
  // The smallest of the four stands for all, so that none is zero or negative when cast to
  // unsigned below.
  if (std::min({width, height, bits_per_sample, samples_per_pixel}) <= 0 ||
      bits_per_sample > UINT16_MAX ||
      std::cmp_greater(samples_per_pixel, TiffDirectory::kMaxWrittenSamples)) {
    ERR_Raise(Error::RangeCheck);
  }
  TiffDirectory directory = {.width = static_cast<uint32_t>(width),
                             .height = static_cast<uint32_t>(height),
                             .bits_per_sample = static_cast<uint32_t>(bits_per_sample),
                             .samples_per_pixel = static_cast<uint32_t>(samples_per_pixel),
                             .compression = TiffCompression::kDeflate,
                             .photometric = PhotometricOf(kind),
                             .extra_sample = extra_sample};
  // Noted before the header goes out, since WriteTrailer returns here. The strip size of 0 only
  // holds the place, and the compressor is opened afterwards so that its output starts right
  // behind the header.
  const int64_t header_position = target->Tell();
  target->Write(directory.MakeHeader(0));
  Ref<FFs> strip = FFsFlate::Open(target, FFS_WRITE);
  if (!strip) return nullptr;
  Ref<FFsTiff> writer = Make<FFsTiff>(std::move(target), FFS_WRITE, std::move(directory));
  writer->strip_ = std::move(strip);
  writer->header_position_ = header_position;
  return writer;
}

void FFsTiff::FlushBuffer() {
  if (strip_) strip_->Write(TakePending());
}

// The header is written again once the size of the strip is known.
void FFsTiff::WriteTrailer() {
  // Closing makes the compressor write out its last bytes, so the end may be measured only after
  // this.
  strip_->Close();
  const int64_t end = File->Tell();
  const int64_t strip_size = end - header_position_ - int64_t{TiffDirectory::kWrittenSize};
  // TIFF offsets and sizes have 32 bits. The strip is shorter than the span tested here, so its
  // cast below holds too.
  if (!std::in_range<uint32_t>(end - header_position_)) ERR_Raise(Error::LimitCheck);
  if (!File->Seek(header_position_)) ERR_Raise(Error::IOError);
  File->Write(directory_.MakeHeader(static_cast<uint32_t>(strip_size)));
  // Leaves the target behind the image and not behind the rewritten header.
  File->Seek(end);
  // Dropped first, so that a file which nobody else holds is closed along with this stream.
  strip_ = nullptr;
}

void FFsTiff::Close() {
  // A writer keeps its strip at this point, because FlushBuffer and WriteTrailer still need it.
  if (IsRead()) strip_ = nullptr;
  FFswEOD::Close();
}

}  // namespace veltrip
