// Exchanges the rows and columns of an image, so that one turned by a quarter is drawn upright.
#pragma once

#include "image/image.h"

namespace veltrip {

// For pixels of one bit or of whole bytes. Reads all of the image into memory; rows that the source
// does not deliver consist of the byte `padding`.
Ref<ImageSource> TransposeImage(ImageSource& rows, uint8_t padding);

}  // namespace veltrip
