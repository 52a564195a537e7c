// Targets that write rows into an ImageBuffer as they come, mirrored or turned by a quarter, and
// the test that says which of them stands an image upright on a device.
#pragma once

#include <array>
#include <optional>

#include "geometry/point.h"
#include "image/image_buffer.h"

namespace veltrip {

class ImageBufferTarget : public ImageTarget {
  GCO_CLASS(ImageBufferTarget, ImageTarget);

 public:
  explicit ImageBufferTarget(ImageBuffer& buffer);

  int WriteRows(const uint8_t* rows, int count) final;
  ImageBuffer* GetBuffer() const { return buffer_.get(); }

 protected:
  ImageBufferTarget(ImageBuffer& buffer, const ImageInfo& rows_info);
  virtual void StoreRow(const uint8_t* row, int index);

 private:
  Ref<ImageBuffer> buffer_;
  int rows_written_ = 0;
};

class MirrorImageBufferTarget final : public ImageBufferTarget {
  GCO_CLASS(MirrorImageBufferTarget, ImageBufferTarget);

 public:
  MirrorImageBufferTarget(ImageBuffer& buffer, bool hmirror, bool vmirror);

 private:
  void StoreRow(const uint8_t* row, int index) override;

  bool hmirror_ = false;
  bool vmirror_ = false;
};

// Each row written fills one column. Turning anticlockwise, columns go from the left and are
// filled upward; clockwise, from the right and downward. `vmirror` fills them the other way.
class RotImageBufferTarget final : public ImageBufferTarget {
  GCO_CLASS(RotImageBufferTarget, ImageBufferTarget);

 public:
  // A flipped buffer is turned the other way.
  RotImageBufferTarget(ImageBuffer& buffer, bool anticlockwise, bool vmirror);

 private:
  void StoreRow(const uint8_t* row, int index) override;

  bool from_left_ = false;
  bool upward_ = false;
};

struct ImageOrientation {
  bool hmirror = false;  // not used when turning
  bool vmirror = false;
  int angle = 0;  // 0, 90 or -90
};

// A target for rows as `rows_info` describes them, and the buffer it writes: over `memory`, or with
// rows of its own when that is empty.
Ref<ImageBufferTarget> ImageBuffer_NewTarget(const ImageInfo& rows_info,
                                             ImageOrientation orientation,
                                             std::span<uint8_t> memory = {});

// `quad` holds the start and end of the first row, then those of the last. When it is a rectangle
// along the axes, rewrites it as top left, top right, bottom left, bottom right (the top having the
// smaller y) and says how to orient the rows, for a device whose y runs upward or downward.
std::optional<ImageOrientation> ImageBuffer_OrthoQuad(std::array<GxIPt, 4>& quad, bool y_upward);

}  // namespace veltrip
