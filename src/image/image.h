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
  // Whether the row read last holds what the one before it held, where that is known without
  // comparing them. A filter that makes each row from one row alone may then copy its last.
  virtual bool LastRowRepeats() const { return false; }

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
