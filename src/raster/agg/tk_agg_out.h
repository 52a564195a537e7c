// The canvas that draws into an image buffer: the base canvas with the raster back end and its
// plug-ins for images, transparency, patterns and gradients.
#pragma once

#include "raster/canvas/tk_base_canvas.h"

namespace veltrip {

struct DvProgress;
class ImageBuffer;
class tk_AggVAL;

class tk_AggOut final : public tk_BaseCanvas {
 public:
  // The buffer's pixels are colour channels and alpha, of 8 or 16 bits; others raise RangeCheck.
  // Without a buffer the canvas makes an 8-bit RGB one of the page's size.
  tk_AggOut(Ref<ImageBuffer> target, int x_resolution, int y_resolution);

  ImageBuffer* GetImageBuffer() const;
  // Turns anti-aliasing off. Open sets this from the settings.
  void SetDraftMode(bool draft);
  // Where the rows of large shapes are counted as they are drawn; borrowed, null for none.
  void SetProgress(DvProgress* progress);
  // Says where the page lies, in the raster's pixels, when the raster is only a part of it.
  void SetPageBox(const GxIRect& page);
  // Where the origin of device space lies, y upward from the raster's bottom, from the next
  // SetPageSize on.
  void SetDeviceOrigin(GxIPt origin);

 private:
  tk_AggVAL& val() const;
};

}  // namespace veltrip
