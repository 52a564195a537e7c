// A canvas over a small buffer of any format, addressed in pixels with y downward.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "image/image_buffer.h"
#include "raster/agg/tk_agg_out.h"

namespace veltrip {

using Values = std::vector<double>;

class TestCanvas {
 public:
  // Shows the rows of a page from `first_row` on, erased to white.
  explicit TestCanvas(int width = 16, int height = 16, int channels = 3, int bits = 8,
                      int first_row = 0)
      : buffer_(ImageBuffer::New(MakeImageInfo(width, height, channels + 1, bits))),
        canvas_(buffer_, 72, 72) {
    canvas_.Open();
    canvas_.SetPageSize(width, height);
    canvas_.SetMatrix(GxMatrix::Translation(0, -first_row));
    canvas_.SetPageBox({0, -first_row, width, height});
    canvas_.EraseWhite();
  }

  tk_AggOut* operator->() { return &canvas_; }
  tk_AggOut& operator*() { return canvas_; }
  const ImageBuffer& buffer() const { return *buffer_; }

  // The colour is gray, RGB or CMYK by its size.
  void FillRect(const GxRect& rect, const Values& color, double alpha = 1) {
    canvas_.SetFillColorSpace(CLR_NewDeviceSpace(static_cast<int>(color.size())));
    canvas_.SetFillColor(color);
    canvas_.SetFillAlpha(alpha);
    canvas_.GetPath().AddRect(rect);
    canvas_.Fill(FillRule::kNonZero);
  }

  // Colour values and alpha, in 0..1.
  Values At(int x, int y) const {
    Values values(buffer_->NComponents());
    const uint8_t* row = buffer_->Row(y);
    for (size_t i = 0, at = x * values.size(); i < values.size(); ++i, ++at) {
      values[i] = buffer_->BitsPerComponent() == 8
                      ? row[at] / 255.0
                      : reinterpret_cast<const uint16_t*>(row)[at] / 65535.0;
    }
    return values;
  }

  // Compares as many values as are expected.
  testing::AssertionResult Has(int x, int y, const Values& expected,
                               double tolerance = 0.01) const {
    const Values actual = At(x, y);
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::fabs(actual[i] - expected[i]) > tolerance) {
        return testing::AssertionFailure()
               << "pixel " << x << ", " << y << " is " << testing::PrintToString(actual);
      }
    }
    return testing::AssertionSuccess();
  }

  // One character for each pixel of a row, by its first channel: dark, light or in between.
  std::string Row(int y) const {
    std::string text;
    for (int x = 0; x < buffer_->Width(); ++x) {
      const double value = At(x, y)[0];
      text += value < 0.02 ? '#' : value > 0.98 ? '.' : '+';
    }
    return text;
  }

 private:
  Ref<ImageBuffer> buffer_;
  tk_AggOut canvas_;
};

// An image whose first row lies where the unit square's y is 0.
inline Ref<ImageBuffer> ImageOf(int width, int height, int components, int bits,
                                const std::vector<uint8_t>& data, int mask_type = kNoMask) {
  ImageInfo info = MakeImageInfo(width, height, components, bits);
  Image::BytesPerRow(info);
  info.Flipped = 1;
  info.MaskType = mask_type;
  return ImageBuffer::CopyOf(info, data);
}

}  // namespace veltrip
