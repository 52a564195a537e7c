/*
 * Keeps a raster in memory and puts off uniform fills until the pixels are needed. FillLater notes
 * the value in pending_; Row and Data store it before they give out a pointer, while
 * ImageBufferSource reads through ReadRow and ReadRowPart, which leave it unstored. For rows that
 * a host was shown, still_filled_ marks those that still hold the last fill, so code that changes
 * pixels must go through a call that clears the marks.
 */
#include "image/image_buffer.h"

#include <algorithm>
#include <cstring>

#include "image/buffer_target.h"
#include "image/packed_samples.h"
#include "stream/progress.h"

namespace veltrip {

Ref<ImageBuffer> ImageBuffer::New(const ImageInfo& info) { return Make<ImageBuffer>(info); }

Ref<ImageBuffer> ImageBuffer::Over(const ImageInfo& info, std::span<uint8_t> memory) {
  return Make<ImageBuffer>(info, memory);
}

Ref<ImageBuffer> ImageBuffer::CopyOf(const ImageInfo& info, std::span<const uint8_t> data) {
  Ref<ImageBuffer> buffer = New(info);
  if (data.size() < buffer->DataSize()) ERR_Raise(Error::RangeCheck);
  std::copy_n(data.data(), buffer->DataSize(), buffer->Data());
  return buffer;
}

Ref<ImageBuffer> ImageBuffer::FromSource(ImageSource& source) {
  Ref<ImageBuffer> buffer = New(source.GetInfo());
  // A source gives packed rows, so one read can take the whole image where the stride has no
  // padding; otherwise each row is read to its own place. A read that gives no rows ends the loop.
  const int rows_at_once = buffer->Stride() == source.RowSize() ? source.Height() : 1;
  for (int row = 0, done = 1; row < source.Height() && done > 0; row += done) {
    done = source.ReadRows(buffer->Row(row), std::min(rows_at_once, source.Height() - row));
  }
  return buffer;
}

// The base must come first, as DataSize() needs the BytesPerRow it completes, and storage_ before
// data_, which points into it.
ImageBuffer::ImageBuffer(const ImageInfo& info)
    : Image(info), storage_(DataSize()), data_(storage_.data()) {}

ImageBuffer::ImageBuffer(const ImageInfo& info, std::span<uint8_t> memory)
    : Image(info), data_(memory.data()) {
  if (memory.size() < DataSize()) ERR_RaiseMsg(Error::RangeCheck, "image memory too small");
}

void ImageBuffer::Clear() {
  pending_.End();
  ForgetFilledRows();
  std::fill_n(data_, DataSize(), 0);
}

// A fill still pending is dropped, not written to the old or the new memory. The empty storage_
// then tells FillLater that the rows are not its own.
void ImageBuffer::SetData(uint8_t* memory) {
  pending_.End();
  ForgetFilledRows();
  storage_ = {};
  data_ = memory;
}

const uint8_t* ImageBuffer::ReadRowPart(int row, ImageSource::RowPart& part) const {
  RT_ASSERT(row >= 0 && row < Height());
  const PendingFill::Stretch stored =
      pending_.IsActive() ? pending_.StoredPart(row) : PendingFill::Stretch{0, Width()};
  // In a row 100 wide with 20 to 60 stored, part becomes {20, 60, ValueRow()} and the result
  // points at the stored row; with nothing stored, the value row serves as both.
  const bool whole = stored.x1 - stored.x0 == Width();
  part = {stored.x0, stored.x1, whole ? nullptr : pending_.ValueRow()};
  return stored.IsEmpty() ? pending_.ValueRow() : data_ + Stride() * static_cast<size_t>(row);
}

void ImageBuffer::FillLater(std::span<const uint8_t> pixel) {
  // The value must take whole bytes: four 8-bit components make 4 bytes, and 4 * Width() is the
  // row size.
  RT_ASSERT(pixel.size() * static_cast<size_t>(Width()) == RowSize());
  pending_.Begin(pixel, Width(), Height());
  const bool own_rows = !storage_.empty() && storage_.data() == data_;
  if (!own_rows) return StorePending();
  if (shown_) StoreFillAtOnce(pixel);
}

// A host reads the rows that it was shown, and changes none of them: only the library does, and
// says where. So a row that holds the value still needs no storing, which spares a band that
// nothing painted, or rows of one, from being erased again and again.
void ImageBuffer::StoreFillAtOnce(std::span<const uint8_t> pixel) {
  if (!std::ranges::equal(pixel, filled_value_) || still_filled_.empty()) {
    filled_value_.assign(pixel.begin(), pixel.end());
    still_filled_.assign(static_cast<size_t>(Height()), 0);
  }
  // Stores the runs of changed rows: marks 1, 1, 0, 0, 1 lead to one Store, for rows 2 up to 4.
  for (int y = 0; y < Height();) {
    const int first = y;
    while (y < Height() && still_filled_[y] == 0) ++y;
    if (first < y) pending_.Store(data_, Stride(), {0, first, Width(), y});
    while (y < Height() && still_filled_[y] != 0) ++y;
  }
  pending_.End();
  std::ranges::fill(still_filled_, 1);
}

void ImageBuffer::ForgetFilledRows() const {
  filled_value_.clear();
  still_filled_.clear();
}

void ImageBuffer::ForgetFilledRows(int y0, int y1) const {
  // The area may reach outside the buffer or be empty: -3 to 20 in ten rows becomes 0 to 10, and a
  // y1 below y0 clears nothing. The marks must exist, which Change checks before it calls.
  y0 = std::clamp(y0, 0, Height());
  y1 = std::clamp(y1, y0, Height());
  std::fill(still_filled_.begin() + y0, still_filled_.begin() + y1, 0);
}

uint8_t* ImageBuffer::ShowData() {
  shown_ = true;
  StorePending();
  return data_;
}

uint8_t* ImageBuffer::ShowRow(int row) {
  RT_ASSERT(row >= 0 && row < Height());
  shown_ = true;
  StorePending();
  return data_ + Stride() * static_cast<size_t>(row);
}

void ImageBuffer::FlipHorizontal() {
  // The copy keeps MirrorRow from reading pixels that it has already overwritten.
  Buffer<uint8_t> original(RowSize());
  for (int y = 0; y < Height(); ++y) {
    std::copy_n(Row(y), RowSize(), original.data());
    MirrorRow(original.data(), Row(y), Width(), NComponents(), BitsPerComponent());
  }
}

void ImageBuffer::FlipVertical() {
  for (int upper = 0, lower = Height() - 1; upper < lower; ++upper, --lower) {
    std::swap_ranges(Row(upper), Row(upper) + RowSize(), Row(lower));
  }
}

void ImageBuffer::Rotate180() {
  FlipVertical();
  FlipHorizontal();
}

Ref<ImageBuffer> ImageBuffer::NewTransposed() const { return New(Transposed(GetInfo())); }

Ref<ImageBuffer> ImageBuffer::Rotate90Into(ImageBuffer* target) const {
  return TurnInto(target, true);
}

Ref<ImageBuffer> ImageBuffer::Rotate90BackInto(ImageBuffer* target) const {
  return TurnInto(target, false);
}

Ref<ImageBuffer> ImageBuffer::TurnInto(ImageBuffer* target, bool anticlockwise) const {
  Ref<ImageBuffer> turned = target ? Ref<ImageBuffer>(target) : NewTransposed();
  if (turned->Width() != Height() || turned->Height() != Width() ||
      turned->NComponents() != NComponents() || turned->BitsPerComponent() != BitsPerComponent()) {
    ERR_Raise(Error::RangeCheck);
  }
  // The writer goes by the flag of the buffer it writes, but here this buffer's flag counts.
  const bool flags_differ = (GetInfo().Flipped == 1) != (turned->GetInfo().Flipped == 1);
  // Equal flags turn the way the caller asked; different flags reverse the direction given to the
  // writer.
  const auto writer = Make<RotImageBufferTarget>(*turned, anticlockwise != flags_differ, false);
  for (int y = 0; y < Height(); ++y) writer->WriteRows(Row(y), 1);
  return turned;
}

ImageInfo Transposed(const ImageInfo& info) {
  ImageInfo turned = info;
  std::swap(turned.Width, turned.Height);
  // A negative alignment would keep the old BytesPerRow, which belongs to the old width; 0 has it
  // computed anew.
  turned.RowAlign = std::max(info.RowAlign, 0);
  return turned;
}

Ref<ImageBuffer> ImageBuffer_NewOfSize(std::span<uint8_t> memory, int height, int width,
                                       int components, int bits_per_component, int row_align,
                                       bool flipped) {
  ImageInfo info = MakeImageInfo(width, height, components, bits_per_component);
  info.RowAlign = row_align;
  info.Flipped = flipped ? 1 : 0;
  return memory.empty() ? ImageBuffer::New(info) : ImageBuffer::Over(info, memory);
}

Ref<ImageBufferSource> ImageBufferSource::New(ImageBuffer& buffer) {
  return Make<ImageBufferSource>(buffer);
}

ImageBufferSource::ImageBufferSource(ImageBuffer& buffer)
    : ImageSource(buffer.GetInfo()), buffer_(&buffer) {}

int ImageBufferSource::ReadRows(uint8_t* rows, int count) {
  // SkipRows moves rows_read_ and cuts count to what is left, so the first row must be noted
  // before the call.
  const int first = rows_read_;
  count = SkipRows(count);
  for (int i = 0; i < count; ++i) {
    uint8_t* const row = rows + i * RowSize();
    const uint8_t* const read = buffer_->ReadRow(first + i, row);
    // ReadRow may answer with a pointer into the buffer instead of filling row, and then the bytes
    // still have to be copied.
    if (read != row) std::copy_n(read, RowSize(), row);
  }
  FFS_CountWork(uint64_t{static_cast<uint32_t>(Width())} * count);  // drawing rows takes as long
  return count;
}

const uint8_t* ImageBufferSource::BorrowRow(uint8_t* scratch) {
  if (rows_read_ >= Height()) return nullptr;
  FFS_CountWork(static_cast<uint32_t>(Width()));
  return buffer_->ReadRow(rows_read_++, scratch);
}

const uint8_t* ImageBufferSource::BorrowRowPart(uint8_t* /*scratch*/, RowPart& part) {
  if (rows_read_ >= Height()) return nullptr;
  FFS_CountWork(static_cast<uint32_t>(Width()));
  return buffer_->ReadRowPart(rows_read_++, part);
}

int ImageBufferSource::SkipRows(int count) {
  // rows_read_ does not pass Height(), so the upper bound is not negative, as clamp requires.
  count = std::clamp(count, 0, Height() - rows_read_);
  rows_read_ += count;
  return count;
}

}  // namespace veltrip
