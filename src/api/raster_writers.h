// Writes a target's raster as an image file. Each answers one of the public result codes, and
// raises when the stream fails. A `kind` is a count of colour components.
#pragma once

#include "image/image_buffer.h"
#include "stream/ffs.h"

namespace veltrip {

int WriteDib(ImageBuffer& raster, FFs& file, int kind);
int WriteJpeg(ImageBuffer& raster, FFs& file, int kind);
int WritePpm(ImageBuffer& raster, FFs& file);
int WriteTiff(ImageBuffer& raster, FFs& file, int kind, bool with_alpha);

}  // namespace veltrip
