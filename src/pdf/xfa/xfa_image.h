// The images of XFA forms: decodes those that a template holds as base64 text, and places one in a
// rectangle of the layout.
#pragma once

#include <string_view>

#include "geometry/matrix.h"
#include "image/image.h"
#include "veltrip/script.h"

namespace veltrip {

// As 8-bit RGB. Null unless it is a sound PNG, JPEG or BMP image of that MIME type.
Ref<ImageSource> XFA_DecodeImage(std::string_view content_type, std::string_view base64);

// From the unit square onto the rectangle, in a PDF space whose y is `height` at the layout's
// origin.
GxMatrix XFA_ImageMatrix(const Image& image, const XfaRect& rect, double height);

}  // namespace veltrip
