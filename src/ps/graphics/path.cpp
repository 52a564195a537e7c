/*
 * Gives the current point, the user-space bounds and the rectangle construction of device-space
 * paths.
 */
#include "ps/graphics/path.h"

#include "ps/graphics/ps_matrix.h"
#include "runtime/pse.h"

namespace veltrip {

GxPoint Path::CurrentPoint() const {
  if (elements_->IsEmpty()) ERR_Raise(PSE::nocurrentpoint);
  return elements_->Points().back();
}

GxRect PATH_UserBBox(const Pth& path, const GxMatrix& ctm) {
  const GxRect device_box = path.GetBBox();
  return PSMATRIX_Invert(ctm).TransformBBox(device_box);
}

// Each corner is transformed by itself, so a rotating or skewing matrix gives a slanted figure,
// not its bounding box.
void PATH_Rectangle(Pth& path, const GxMatrix& ctm, const GxRect& rect) {
  const auto corners = rect.Corners();
  path.MoveTo(ctm.Transform(corners[0]));
  for (const GxPoint corner : std::span(corners).subspan(1)) path.LineTo(ctm.Transform(corner));
  path.ClosePath();
}

}  // namespace veltrip
