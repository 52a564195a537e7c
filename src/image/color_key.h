// Turns an image with a colour key into an image with a 1-bit mask.
#pragma once

#include <memory>

#include "image/image.h"

namespace veltrip {

class ColorKeySplitter;

// The rows pass untouched, and the description gets MaskType kLockStepMask and a mask whose set
// bits mark the keyed pixels. Put it before any decoder: the key holds raw samples. Image and mask
// may be read at different paces; what one is ahead by waits in memory.
class ImageExplicitFromChromaKey final : public ImageSource {
  GCO_CLASS(ImageExplicitFromChromaKey, ImageSource);

 public:
  explicit ImageExplicitFromChromaKey(const Ref<ImageSource>& source);

  int ReadRows(uint8_t* rows, int count) override;

 private:
  std::shared_ptr<ColorKeySplitter> splitter_;
};

}  // namespace veltrip
