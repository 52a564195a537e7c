// The base of every raster, and the two ends of the row pipeline: sources deliver rows and targets
// take them, once each, from the top. Rows that pass between them are packed, without padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/object.h"
#include "veltrip/image.h"

namespace veltrip {

class Clr;
class ImageBuffer;
class ImageSource;
class ImageTarget;

// A description with these four values, packed rows and nothing else set.
ImageInfo MakeImageInfo(int width, int height, int components, int bits_per_component);

// The bytes of one packed row. Raises RangeCheck for an illegal size, depth or component count,
// and LimitCheck for a row that is too long.
size_t PackedRowSize(const ImageInfo& info);

// An image holds a reference to the colour space and the mask that its description names.
class Image : public Generic {
  GCO_CLASS(Image, Generic);

 public:
  static constexpr SlotCounts kSlots{6, 8};

  // Completes `info.BytesPerRow` as `info.RowAlign` asks, and returns it. Raises as PackedRowSize
  // does, and RangeCheck when a given BytesPerRow is too small.
  static int BytesPerRow(ImageInfo& info);

  const ImageInfo& GetInfo() const { return info_; }
  int Width() const { return info_.Width; }
  int Height() const { return info_.Height; }
  int NComponents() const { return info_.NComponents; }
  int BitsPerComponent() const { return info_.BitsPerComponent; }
  int BitsPerPixel() const { return NComponents() * BitsPerComponent(); }
  // The bytes of one packed row.
  size_t RowSize() const { return row_size_; }
  Clr* GetColorSpace() const;
  Image* GetMask() const;
  // One pair for each component, or empty.
  std::span<const double> GetDecode() const;
  // Whether the decode array runs downward in the first component.
  bool IsDecodeInverted() const { return info_.NDecode > 0 && info_.Decode[0] > info_.Decode[1]; }

  void SetFlipped(bool flipped) { info_.Flipped = flipped ? 1 : 0; }
  void SetColorSpace(Clr* space);
  void SetMask(int mask_type, Image* mask);

  virtual ImageSource* AsSource() { return nullptr; }
  virtual ImageTarget* AsTarget() { return nullptr; }
  virtual ImageBuffer* AsBuffer() { return nullptr; }
  // The image itself when it is a source, a new source over it when it is a buffer, else null.
  Ref<ImageSource> OpenSource();

 protected:
  Image() = default;  // for a subclass that calls SetInfo later
  explicit Image(const ImageInfo& info);
  // Completes BytesPerRow, and raises as that does.
  void SetInfo(const ImageInfo& info);

 private:
  static void FillTables(MethodTables& tables);

  ImageInfo info_{};
  size_t row_size_ = 0;
  Ref<Clr> color_space_;
  Ref<Image> mask_;
};

class ImageSource : public Image {
  GCO_CLASS(ImageSource, Image);

 public:
  static constexpr SlotCounts kSlots{6, 9};

  ImageSource* AsSource() final { return this; }

  // Fills up to `count` packed rows. Answers fewer only at the end of the image or of its data.
  virtual int ReadRows(uint8_t* rows, int count) = 0;
  // The next row, where it already lies if it does and otherwise read into `scratch`; null at the
  // end.
  virtual const uint8_t* BorrowRow(uint8_t* scratch) {
    return ReadRows(scratch, 1) == 1 ? scratch : nullptr;
  }
  // Passes over rows with as little work as the source can, and answers how many there were.
  virtual int SkipRows(int count);
  // Of a row that a source borrows in parts: the pixels from x0 up to x1 are its own, and all
  // others are those of `plain`, a row that stays the same while the source is read.
  struct RowPart {
    int x0 = 0;
    int x1 = 0;
    const uint8_t* plain = nullptr;  // null where the whole row is its own
  };
  // The next row as BorrowRow gives it, except that only its own pixels need be there. A filter
  // that converts each pixel alone then converts a plain row only once.
  virtual const uint8_t* BorrowRowPart(uint8_t* scratch, RowPart& part) {
    part = {0, Width(), nullptr};
    return BorrowRow(scratch);
  }

 protected:
  using Image::Image;

 private:
  static void FillTables(MethodTables& tables);
};

class ImageTarget : public Image {
  GCO_CLASS(ImageTarget, Image);

 public:
  ImageTarget* AsTarget() final { return this; }

  // Takes `count` packed rows and answers how many were stored.
  virtual int WriteRows(const uint8_t* rows, int count) = 0;

 protected:
  using Image::Image;
};

}  // namespace veltrip
