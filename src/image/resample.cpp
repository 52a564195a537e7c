/*
 * Crops and scales rasters row by row, without holding a whole image. The scaling sources share a
 * base that tracks the output position, keeps a single source row and repeats finished rows, while
 * the derived classes say which source rows an output row needs and how to combine them. Some
 * average the covered area and one picks the nearest pixel. SizeImageTarget does the averaging
 * from the other side, as rows are pushed into it. Source rows are consumed strictly downwards, so
 * output rows must be made in order.
 */
#include "image/resample.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "image/packed_samples.h"

namespace veltrip {
namespace {

ImageInfo WithSize(const Image& image, int width, int height) {
  ImageInfo info = WithPixelFormat(image.GetInfo(), image.NComponents(), image.BitsPerComponent());
  info.Width = width;
  info.Height = height;
  return info;
}

ImageInfo LevelsOfBits(const Image& bits, int width, int height) {
  // This runs while the base class is being initialised, so other pixel formats are refused before
  // any member is set up.
  if (bits.NComponents() != 1 || bits.BitsPerComponent() != 1) ERR_Raise(Error::RangeCheck);
  ImageInfo info = WithPixelFormat(bits.GetInfo(), 1, 8);
  info.Width = width;
  info.Height = height;
  return info;
}

// The source pixel under the centre of an output pixel.
int Nearest(int64_t output, int64_t output_size, int64_t source_size) {
  // The centre (output + 1/2) * source_size / output_size, doubled to stay in integers. From 10
  // pixels to 4 it picks 1, 3, 6 and 8. The result stays below source_size for any output below
  // output_size.
  return static_cast<int>((2 * output + 1) * source_size / (2 * output_size));
}

}  // namespace

Ref<CropImageSource> CropImageSource::New(const Ref<ImageSource>& source, const GxIRect& area) {
  const GxIRect inside = area.Intersect({0, 0, source->Width(), source->Height()});
  // The area is first clipped to the source, so the crop may be smaller than asked. Its left edge
  // must fall on a byte, because rows are cut out by copying bytes: at 1 bit per pixel x0 may be 8
  // but not 4. The right edge is free.
  if (inside.IsEmpty() || int64_t{inside.x0} * source->BitsPerPixel() % 8 != 0) return nullptr;
  return Make<CropImageSource>(source, inside);
}

CropImageSource::CropImageSource(const Ref<ImageSource>& source, const GxIRect& area)
    : ImageSourceFilter(source, WithSize(*source, area.Width(), area.Height())),
      source_row_(source->RowSize()),
      column_offset_(static_cast<size_t>(area.x0) * BitsPerPixel() / 8),
      rows_above_(area.y0),
      rows_left_(area.Height()) {
  RT_ASSERT(column_offset_ + RowSize() <= source->RowSize());
}

bool CropImageSource::SkipRowsAbove() {
  // The rows above are skipped at the first read or skip, not at construction. If the source
  // passes fewer than asked, the remainder is kept for the next call and no row is given until it
  // reaches zero.
  if (rows_above_ > 0) rows_above_ -= source().SkipRows(rows_above_);
  return rows_above_ == 0;
}

int CropImageSource::ReadRows(uint8_t* rows, int count) {
  if (!SkipRowsAbove()) return 0;
  count = std::min(count, rows_left_);
  int done = 0;
  // Equal row sizes imply a column offset of 0, by the constructor's assertion, so rows can be
  // read straight into the caller's memory. This also covers a crop that only narrows within the
  // last byte.
  if (RowSize() == source().RowSize()) {
    done = source().ReadRows(rows, count);
  } else {
    for (; done < count && source().ReadRows(source_row_.data(), 1) == 1; ++done) {
      std::memcpy(rows + done * RowSize(), source_row_.data() + column_offset_, RowSize());
    }
  }
  rows_left_ -= done;
  return done;
}

int CropImageSource::SkipRows(int count) {
  if (!SkipRowsAbove()) return 0;
  const int done = source().SkipRows(std::min(count, rows_left_));
  rows_left_ -= done;
  return done;
}

ResamplingSource::ResamplingSource(const Ref<ImageSource>& source, int width, int height)
    : ResamplingSource(source, WithSize(*source, width, height)) {}

ResamplingSource::ResamplingSource(const Ref<ImageSource>& source, const ImageInfo& info)
    : ImageSourceFilter(source, info), source_row_(source->RowSize()) {
  // The derived classes divide by these sizes or build their averagers from them afterwards, so
  // empty images must be refused here.
  if (std::min({source->Width(), source->Height(), info.Width, info.Height}) <= 0) {
    ERR_Raise(Error::RangeCheck);
  }
}

// A row that needs a source row beyond the data is left out, and so are those after it.
int ResamplingSource::ReadRows(uint8_t* rows, int count) {
  count = std::clamp(count, 0, Height() - rows_made_);
  int made = 0;
  for (; made < count && !exhausted_; ++made) {
    MakeOrRepeatRow(rows_made_, rows + made * RowSize());
    // MakeRow reports no failure itself; SourceRow sets `exhausted_` on the way. The unfinished
    // row is then not counted.
    if (exhausted_) break;
    ++rows_made_;
  }
  return made;
}

void ResamplingSource::MakeOrRepeatRow(int index, uint8_t* out) {
  const std::optional<int> sole = SoleSourceRow(index);
  if (!sole) return MakeRow(index, out);
  // When enlarging, neighbouring output rows often come from the same source row, so the first is
  // kept and copied. Nearest rows from 2 to 6 high use source row 0 three times, then row 1 three
  // times.
  if (sole != kept_source_row_) {
    kept_row_.resize(RowSize());
    MakeRow(index, kept_row_.data());
    kept_source_row_ = sole;
  }
  std::ranges::copy(kept_row_, out);
}

int ResamplingSource::SkipRows(int count) {
  count = std::clamp(count, 0, Height() - rows_made_);
  // Only the output position moves. The source rows passed over are skipped later, when SourceRow
  // is next asked for one further down.
  rows_made_ += count;
  return count;
}

// Indexes must not decrease, since an earlier one would get the row now held; asking for the same
// row again is fine. With 3 rows taken, index 6 skips three rows, reads one and leaves 7 taken.
// The pointer holds until the next row is read.
const uint8_t* ResamplingSource::SourceRow(int index) {
  if (index >= rows_taken_ && !exhausted_) {
    if (index > rows_taken_) source().SkipRows(index - rows_taken_);
    exhausted_ = source().ReadRows(source_row_.data(), 1) != 1;
    rows_taken_ = index + 1;
  }
  return exhausted_ ? nullptr : source_row_.data();
}

Ref<ImageSource> SizeImageSource::New(const Ref<ImageSource>& source, int width, int height) {
  if (width == source->Width() && height == source->Height()) return source;
  // Samples that are not whole bytes, 12-bit ones included, are picked rather than averaged.
  if (source->BitsPerComponent() % 8 != 0) return Make<MonoSizer>(source, width, height);
  return Make<SizeImageSource>(source, width, height);
}

SizeImageSource::SizeImageSource(const Ref<ImageSource>& source, int width, int height)
    : ResamplingSource(source, width, height), averager_(source->GetInfo(), width, height) {}

std::optional<int> SizeImageSource::SoleSourceRow(int index) const {
  const int first = averager_.Rows().FirstCovered(index);
  // An output row within one source row can be repeated by the base class; one that spans several
  // is made afresh.
  return first == averager_.Rows().LastCovered(index) ? std::optional(first) : std::nullopt;
}

void SizeImageSource::MakeRow(int index, uint8_t* out) {
  const int last = averager_.Rows().LastCovered(index);
  for (int row = averager_.Rows().FirstCovered(index); row <= last; ++row) {
    const uint8_t* samples = SourceRow(row);
    // `out` stays unwritten, and the base class drops the row because the source is exhausted.
    if (!samples) return;
    averager_.Accumulate(index, row, samples);
  }
  averager_.Emit(out);
}

MonoSizer::MonoSizer(const Ref<ImageSource>& source, int width, int height)
    : ResamplingSource(source, width, height), source_columns_(width) {
  // The columns are the same for every row, so they are worked out once.
  for (int x = 0; x < width; ++x) source_columns_[x] = Nearest(x, width, source->Width());
}

std::optional<int> MonoSizer::SoleSourceRow(int index) const {
  // There is always a sole row, so MakeRow can dereference the answer unchecked.
  return Nearest(index, Height(), source().Height());
}

void MonoSizer::MakeRow(int index, uint8_t* out) {
  const uint8_t* in = SourceRow(*SoleSourceRow(index));
  if (!in) return;
  const uint32_t* columns = source_columns_.data();
  const size_t width = source_columns_.size();
  // The loop below only sets bits, so the row must start out clear. Output pixel 10, for example,
  // goes to bit 5 of byte 1.
  std::memset(out, 0, RowSize());
  if (BitsPerPixel() == 1) {
    for (size_t x = 0; x < width; ++x) out[x / 8] |= GetSample(in, columns[x], 1) << (7 - x % 8);
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    CopyPixel(in, columns[x], out, x, NComponents(), BitsPerComponent());
  }
}

BitLevelSizer::BitLevelSizer(const Ref<ImageSource>& source, int width, int height)
    : ResamplingSource(source, LevelsOfBits(*source, width, height)),
      averager_(WithPixelFormat(source->GetInfo(), 1, 8), width, height),
      // Room for the bits of a whole last byte.
      levels_(source->RowSize() * sizeof(ExpandedByte)) {}

std::optional<int> BitLevelSizer::SoleSourceRow(int index) const {
  const int first = averager_.Rows().FirstCovered(index);
  return first == averager_.Rows().LastCovered(index) ? std::optional(first) : std::nullopt;
}

void BitLevelSizer::MakeRow(int index, uint8_t* out) {
  const int last = averager_.Rows().LastCovered(index);
  for (int row = averager_.Rows().FirstCovered(index); row <= last; ++row) {
    const uint8_t* bits = SourceRow(row);
    if (!bits) return;
    uint8_t* levels = levels_.data();
    for (size_t i = 0, count = source().RowSize(); i < count; ++i, levels += sizeof(ExpandedByte))
      std::memcpy(levels, &kExpandedBytes[bits[i]], sizeof(ExpandedByte));
    averager_.Accumulate(index, row, levels_.data());
  }
  averager_.Emit(out);
}

SizeImageTarget::SizeImageTarget(const ImageInfo& info, Ref<ImageTarget> target)
    : ImageTarget(info),
      target_(std::move(target)),
      averager_(info, target_->Width(), target_->Height()),
      sized_row_(target_->RowSize()) {
  // Averaging changes the size only, so both sides must agree on the pixel format.
  if (target_->NComponents() != NComponents() ||
      target_->BitsPerComponent() != BitsPerComponent()) {
    ERR_Raise(Error::RangeCheck);
  }
}

int SizeImageTarget::WriteRows(const uint8_t* rows, int count) {
  count = std::clamp(count, 0, Height() - rows_taken_);
  const ResamplingAxis& axis = averager_.Rows();
  for (int done = 0; done < count; ++done, ++rows_taken_) {
    // One incoming row may complete several output rows when enlarging, or none when shrinking, so
    // the loop goes on while the next output row begins at or above it.
    while (rows_made_ < target_->Height() && axis.FirstCovered(rows_made_) <= rows_taken_) {
      averager_.Accumulate(rows_made_, rows_taken_, rows + done * RowSize());
      // The output row needs later source rows too. If it covers rows 0 and 1, row 0 is
      // accumulated and the loop left, and row 1 then completes it.
      if (axis.LastCovered(rows_made_) > rows_taken_) break;
      averager_.Emit(sized_row_.data());
      // When the target refuses a row, the answer counts only the incoming rows before the current
      // one.
      if (target_->WriteRows(sized_row_.data(), 1) != 1) return done;
      ++rows_made_;
    }
  }
  return count;
}

}  // namespace veltrip
