// The image operators, and the drawing of an image source in the current graphics state.
#pragma once

#include "geometry/matrix.h"
#include "image/image.h"
#include "ps/core/context.h"

namespace veltrip {

void PSIMAGE_Image(PsiContext& ctx);
void PSIMAGE_ImageMask(PsiContext& ctx);
void PSIMAGE_ColorImage(PsiContext& ctx);

// `image_matrix` maps user space to the image's samples. A stencil is painted in the current
// colour. Rows that are not needed stay unread.
void PSIMAGE_Draw(PsiContext& ctx, Image& image, const GxMatrix& image_matrix);

}  // namespace veltrip
