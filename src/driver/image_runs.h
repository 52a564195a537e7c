// Reading a prepared image together with its mask, and breaking it into polygons of one colour for
// a driver that takes no images.
#pragma once

#include "geometry/pth.h"
#include "image/image.h"
#include "runtime/bytes.h"
#include "runtime/function_ref.h"
#include "runtime/memory.h"

namespace veltrip {

// The mask, if the image has one, is a source of the same size.
class MaskedRowReader {
 public:
  explicit MaskedRowReader(ImageSource& source);

  // False at the first row that the image or its mask lacks.
  bool Next();
  const uint8_t* Samples() const { return samples_.data(); }
  // Null without a mask.
  const uint8_t* Mask() const { return mask_row_.data(); }

 private:
  ImageSource& source_;
  Ref<ImageSource> mask_;
  Buffer<uint8_t> samples_;
  Buffer<uint8_t> mask_row_;
};

// Visits each run of equal pixels that is to be painted, with its outline of five points in device
// space. The source is a stencil whose set bits paint, and then `pixel` is empty; or it has 8-bit
// samples and perhaps a mask whose set bits hide.
void ForEachImageRun(ImageSource& source, const GxMatrix& samples_to_device,
                     FunctionRef<void(const Pth& outline, ByteView pixel)> visit);

}  // namespace veltrip
