// The filters that take rows from one colour model or colour space to another.
// They work on 8- and 16-bit samples; the latter are big-endian.
#pragma once

#include <vector>

#include "color/device_conversion.h"
#include "color/plate_map.h"
#include "image/row_filter.h"

namespace veltrip {

class ClrIndirect;
class ColorXform;

// Gray, RGB and CMYK have the numbers of the colour types, which are their component counts.
enum class ColorLayout {
  kGray = 1,
  kGrayAlpha = 2,  // the alpha is ignored
  kRgb = 3,
  kCmyk = 4,
  kBgr = 5,
  kRgbPadded = 6,  // followed by an ignored sample
  kRgba = 7,       // premultiplied
  kCmykPadded = 8,
  kCmyka = 9,  // premultiplied
  kAlpha = 20,
};

// Converts any layout to gray, RGB, BGR or CMYK, or takes the alpha out of one that has it. The
// result has no colour space.
class ImageColorConverter final : public ImageSourceRow {
  GCO_CLASS(ImageColorConverter, ImageSourceRow);

 public:
  static constexpr SlotCounts kSlots{7, 11};

  // Null when the layouts are equal. Raises RangeCheck for a pair that makes no sense, or a source
  // that does not have the layout's component count.
  static Ref<ImageColorConverter> New(const Ref<ImageSource>& source, ColorLayout from,
                                      ColorLayout to);
  ImageColorConverter(const Ref<ImageSource>& source, ColorLayout from, ColorLayout to);

 private:
  static void FillTables(MethodTables& tables);

  void ConvertRow(const uint8_t* in, uint8_t* out) override;
  void ConvertPixels(const uint8_t* in, uint8_t* out, int count) override;

  std::vector<RowConverter> steps_;
  Buffer<uint8_t> between_steps_;
};

// Moves a and b from the ICC encoding to signed values. A fourth sample is copied or dropped.
class IccLabToCieLabConverter final : public ImageSourceRow {
  GCO_CLASS(IccLabToCieLabConverter, ImageSourceRow);

 public:
  IccLabToCieLabConverter(const Ref<ImageSource>& source, bool drop_fourth);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;
};

// Turns samples of an indirect space into samples of its base. The work of the functions that
// the space runs is charged to the page as it goes, and the image ends before the row where the
// page may take no more.
class ImageResolveIndirect final : public ImageSourceRow {
  GCO_CLASS(ImageResolveIndirect, ImageSourceRow);

 public:
  ImageResolveIndirect(const Ref<ImageSource>& source, ClrIndirect& space);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  Ref<ClrIndirect> space_;
  uint64_t function_work_ = 0;  // of the space, charged so far
};

// Takes samples of named colorants straight onto the plates of a device model.
class ImagePlateMapper final : public ImageSourceRow {
  GCO_CLASS(ImagePlateMapper, ImageSourceRow);

 public:
  ImagePlateMapper(const Ref<ImageSource>& source, const PlateMap& plates);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  PlateMap plates_;
};

class ImageTransformSource final : public ImageSourceRow {
  GCO_CLASS(ImageTransformSource, ImageSourceRow);

 public:
  ImageTransformSource(const Ref<ImageSource>& source, ColorXform& transform);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  Ref<ColorXform> transform_;
};

// Describes a 1-bit image of one component, or of four CMYK components, as an indexed image over
// the device space of `base_components`. The rows stay as they are.
class ImageIndexedFromOneBpc final : public ImageSourceFilter {
  GCO_CLASS(ImageIndexedFromOneBpc, ImageSourceFilter);

 public:
  ImageIndexedFromOneBpc(const Ref<ImageSource>& source, int base_components);
};

// Replaces each pixel of at most 8 bits by its entry in a palette: a raster of one row that has a
// pixel for every value.
class ImagePaletteLookup final : public ImageSourceRow {
  GCO_CLASS(ImagePaletteLookup, ImageSourceRow);

 public:
  ImagePaletteLookup(const Ref<ImageSource>& source, ImageBuffer& palette);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  Ref<ImageBuffer> palette_;
};

}  // namespace veltrip
