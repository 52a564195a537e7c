// A raster in memory, and the source that reads one row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/rect.h"
#include "image/image.h"
#include "image/pending_fill.h"
#include "runtime/memory.h"

namespace veltrip {

class ImageBuffer : public Image {
  GCO_CLASS(ImageBuffer, Image);

 public:
  static constexpr SlotCounts kSlots{10, 21};

  // With rows of its own, all zeros.
  static Ref<ImageBuffer> New(const ImageInfo& info);
  // With the caller's rows, which must outlive it. Too little memory raises RangeCheck.
  static Ref<ImageBuffer> Over(const ImageInfo& info, std::span<uint8_t> memory);
  static Ref<ImageBuffer> CopyOf(const ImageInfo& info, std::span<const uint8_t> data);
  // Rows that the source does not deliver are zeros.
  static Ref<ImageBuffer> FromSource(ImageSource& source);

  explicit ImageBuffer(const ImageInfo& info);
  ImageBuffer(const ImageInfo& info, std::span<uint8_t> memory);

  ImageBuffer* AsBuffer() final { return this; }

  // The rows, with every pixel stored, for a caller that may change them.
  uint8_t* Data() const {
    StorePending();
    ForgetFilledRows();
    return data_;
  }
  size_t Stride() const { return static_cast<size_t>(GetInfo().BytesPerRow); }
  size_t DataSize() const { return Stride() * static_cast<size_t>(Height()); }
  uint8_t* Row(int row) const {
    RT_ASSERT(row >= 0 && row < Height());
    StorePending();
    Change({0, row, Width(), row + 1});
    return data_ + Stride() * static_cast<size_t>(row);
  }
  void Clear();

  // Gives every pixel the value `pixel`, which has the bytes of one. A buffer with rows of its own
  // that no host has been shown only notes the value, and stores it where Reveal asks or when its
  // rows are asked for; any other stores it at once, but for rows of its own that nothing has
  // changed since they were given the same value. Either way, what reads the buffer sees it.
  void FillLater(std::span<const uint8_t> pixel);
  // Stores what FillLater left within the area, which may reach outside the buffer, for a painter
  // that is to change it.
  void Reveal(const GxIRect& area) {
    if (pending_.IsActive()) pending_.Store(data_, Stride(), area);
    Change(area);
  }
  // Lets a painter that stores every pixel of the area itself, before anything reads it, leave
  // the value of FillLater unstored there.
  void Claim(const GxIRect& area) {
    if (pending_.IsActive()) pending_.Claim(data_, Stride(), area);
    Change(area);
  }
  // Says that pixels of the area that are stored already change, where no Reveal said so.
  void Change(const GxIRect& area) const {
    if (!still_filled_.empty()) ForgetFilledRows(area.y0, area.y1);
  }
  // The rows where FillLater may have left pixels unstored, for a painter that reveals each area
  // before it paints there, and for one that asks which pixels are stored.
  uint8_t* Unrevealed() const { return data_; }
  PendingFill& Pending() { return pending_; }
  // A row as it reads, without storing anything; `scratch` holds RowSize() bytes.
  const uint8_t* ReadRow(int row, uint8_t* scratch) const {
    RT_ASSERT(row >= 0 && row < Height());
    return pending_.Read(data_ + Stride() * static_cast<size_t>(row), row, scratch);
  }
  // The same in parts, where the part that is not stored reads as `part.plain`.
  const uint8_t* ReadRowPart(int row, ImageSource::RowPart& part) const;
  // Frees any rows of its own and uses the caller's DataSize() bytes from now on.
  void SetData(uint8_t* memory);

  void FlipHorizontal();
  void FlipVertical();
  void Rotate180();
  // A cleared buffer with width and height exchanged.
  Ref<ImageBuffer> NewTransposed() const;
  // A quarter turn anticlockwise, or clockwise, into `target` or a new buffer; a flipped buffer
  // turns the other way. A target of the wrong shape raises RangeCheck.
  Ref<ImageBuffer> Rotate90Into(ImageBuffer* target = nullptr) const;
  Ref<ImageBuffer> Rotate90BackInto(ImageBuffer* target = nullptr) const;

 private:
  static void FillTables(MethodTables& tables);

  Ref<ImageBuffer> TurnInto(ImageBuffer* target, bool anticlockwise) const;
  void StorePending() const {
    if (pending_.IsActive()) pending_.StoreAll(data_, Stride());
  }
  void StoreFillAtOnce(std::span<const uint8_t> pixel);
  void ForgetFilledRows() const;
  void ForgetFilledRows(int y0, int y1) const;
  // A host that is given the memory may keep it, and look again without asking.
  uint8_t* ShowData();
  uint8_t* ShowRow(int row);

  Buffer<uint8_t> storage_;
  uint8_t* data_ = nullptr;
  mutable PendingFill pending_;
  bool shown_ = false;
  // Where the last fill was stored at once in rows of this buffer's own: its value, and for each
  // row whether nothing has changed it since. Empty where that is not known.
  mutable std::vector<uint8_t> filled_value_;
  mutable std::vector<uint8_t> still_filled_;
};

// `info` with width and height exchanged, and no row size of its own.
ImageInfo Transposed(const ImageInfo& info);

// A buffer over `memory`, or with rows of its own when that is empty.
Ref<ImageBuffer> ImageBuffer_NewOfSize(std::span<uint8_t> memory, int height, int width,
                                       int components, int bits_per_component, int row_align,
                                       bool flipped);

class ImageBufferSource final : public ImageSource {
  GCO_CLASS(ImageBufferSource, ImageSource);

 public:
  static constexpr SlotCounts kSlots{7, 9};

  static Ref<ImageBufferSource> New(ImageBuffer& buffer);
  explicit ImageBufferSource(ImageBuffer& buffer);

  int ReadRows(uint8_t* rows, int count) override;
  const uint8_t* BorrowRow(uint8_t* scratch) override;
  int SkipRows(int count) override;
  // What FillLater left unstored reads as one plain row.
  const uint8_t* BorrowRowPart(uint8_t* scratch, RowPart& part) override;

 private:
  static void FillTables(MethodTables& tables);

  Ref<ImageBuffer> buffer_;
  int rows_read_ = 0;
};

}  // namespace veltrip
