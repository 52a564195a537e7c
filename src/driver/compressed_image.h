// Finds the compressed data behind an image, for a driver that decodes it itself.
#pragma once

#include <optional>

#include "driver/dv_request.h"
#include "image/image.h"

namespace veltrip {

// Nothing unless the rows come straight out of a JPEG, fax or JPEG 2000 decoder. The record's
// `image` and `in_program` are left for the caller to fill.
std::optional<DvCompressedImageArgs> FindCompressedData(ImageSource& source, bool jpeg_only);

}  // namespace veltrip
