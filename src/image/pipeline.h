// The standard chain of filters from any image to device colours, and the functions that pump rows
// from a source into a target.
#pragma once

#include <optional>

#include "image/color_filters.h"
#include "image/image.h"

namespace veltrip {

// The source at that depth, with its decode array applied within the ranges of its colour space.
// Indexes stay indexes. The source itself when there is nothing to do.
Ref<ImageSource> ImageSource_Decode(const Ref<ImageSource>& source, int bits_per_component);

// Resolves indirect colour spaces, in their image mode, until a direct one is left. With a device
// model, a space whose colorants that model has goes straight onto its plates instead.
Ref<ImageSource> ImageSource_Resolve(Ref<ImageSource> source,
                                     std::optional<ColorModel> onto = std::nullopt);

// Decodes to 8 or 16 bits (big-endian), resolves, and converts to the layout, if one is given. A
// source without a colour space is taken as gray, RGB or CMYK by its component count.
Ref<ImageSource> ImageSource_BuildPipeline(const Ref<ImageSource>& source, int bits_per_component,
                                           std::optional<ColorLayout> layout);

// Answers the rows copied: 0 when the target has another size or pixel format, and the height plus
// one when `pad` made up missing rows in white. Without a target the rows are dropped.
int ImageSource_CopyRows(ImageSource& source, ImageTarget* target, bool pad);
inline int ImageSource_CopyTo(ImageSource& source, ImageTarget* target) {
  return ImageSource_CopyRows(source, target, false);
}
inline int ImageSource_CopyToPadded(ImageSource& source, ImageTarget* target) {
  return ImageSource_CopyRows(source, target, true);
}

// Copies an image and its mask in lock step. Missing rows are white in the image and zeros in the
// mask. False when a target does not match its source.
bool ImageSource_CopyPairTo(ImageSource& source, ImageSource& second_source, ImageTarget* target,
                            ImageTarget* second_target);

}  // namespace veltrip
