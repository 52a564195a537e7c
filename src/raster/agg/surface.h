// The pixels that a target paints: the page's, or those of a group, soft mask or pattern cell with
// the planes that transparency needs. Only the part that is touched is ever initialised or read,
// and a surface with pixels of its own holds memory only for about that part.
#pragma once

#include "image/image_buffer.h"
#include "raster/agg/pixel.h"
#include "raster/agg/raster_storage.h"

namespace veltrip {

class Surface {
 public:
  // Over the caller's pixels, which count as touched.
  Surface(const PixelFormat& format, const RasterView& pixels);
  // Over a page's buffer, which a fill leaves to be stored where it is touched.
  Surface(const PixelFormat& format, ImageBuffer& page);
  // With pixels of its own, which start as `background`, and are stored as they are touched.
  Surface(const PixelFormat& format, const GxIRect& box, const PackedColor& background);

  // Makes a new surface that of a transparency group on `parent`, whose box holds its own. A group
  // in another colour model blends with `converted`, what lies beneath taken into its model.
  void BecomeGroup(Surface& parent, bool isolated, bool knockout, Surface* converted = nullptr);
  // What a group on this surface blends with; null for nothing.
  Surface* BackdropOfGroups() { return knockout_ ? backdrop_ : this; }
  // Makes this the result of a group, `group` taken into the model of this surface's pixels by
  // `convert` (a row of pixels of the one, a row of the other, a count).
  template <typename Convert>
  void TakeConverted(const Surface& group, Convert convert) {
    Touch(group.touched());
    for (int y = touched_.y0; y < touched_.y1; ++y)
      convert(group.pixels().At(touched_.x0, y), pixels_.At(touched_.x0, y), touched_.Width());
    shape_ = group.shape_;
  }

  // Makes the area ready to be painted or read.
  void Touch(const GxIRect& area) {
    if (page_) {
      if (!area.IsEmpty()) painted_ = painted_.IsEmpty() ? area : painted_.Union(area);
      return page_->Reveal(area);
    }
    if (!touched_.Contains(area)) Grow(area);
  }

  // The same for a painter that replaces each pixel of the area with an opaque one, a row at a
  // time, and calls ReplaceRow before it paints there. A page's fill is then not stored first.
  void TouchToReplace(const GxIRect& area) {
    if (!page_) return Touch(area);
    if (!area.IsEmpty()) painted_ = painted_.IsEmpty() ? area : painted_.Union(area);
  }
  void ReplaceRow(int y, int x0, int x1) {
    if (page_) page_->Claim({x0, y, x1, y + 1});
  }
  // Whether a page would store the value of its fill in much of the area before it is painted,
  // judged by the row in the middle.
  bool WouldStoreMuchOf(const GxIRect& area) const {
    constexpr int64_t kMuch = 1 << 16;  // pixels
    if (area.IsEmpty() || int64_t{area.Width()} * area.Height() < kMuch || !page_ ||
        !page_->Pending().IsActive())
      return false;
    const int middle = std::clamp((area.y0 + area.y1) / 2, 0, page_->Height() - 1);
    const PendingFill::Stretch stored = page_->Pending().StoredPart(middle);
    return stored.IsEmpty() || stored.x0 > area.x0 || stored.x1 < area.x1;
  }

  // A group that is not isolated paints as though it were, which gives the same result, until an
  // operation has to see what lies beneath. This puts that backdrop under the pixels.
  void NeedBackdrop();
  // Takes it out again, leaving what the group itself painted.
  void RemoveBackdrop();

  // Stores a colour in all pixels.
  void FillAll(const PackedColor& color);
  // On a page, the box of what has been touched since the last FillAll, which was `background`;
  // all of it before the first.
  const GxIRect& painted() const { return painted_; }
  const PackedColor& background() const { return background_; }
  // For a caller that has made `color` of every pixel that nothing painted since FillAll.
  void ChangeBackground(const PackedColor& color) { background_ = color; }
  // The pixels of row `y` that hold what they show, where a page's buffer may hold only the value
  // of a fill in the others.
  PendingFill::Stretch StoredPart(int y) const {
    if (!page_ || !page_->Pending().IsActive()) return {box_.x0, box_.x1};
    return page_->Pending().StoredPart(y);
  }
  // The pixels that a fill left unstored, if they are `from`, become `to`; any others are stored.
  void RefillUnstored(const PackedColor& from, const PackedColor& to);
  // Takes the pixels of a group that are to be composited onto the area, where this surface has
  // nothing yet that it would lose. They are then to be composited onto the background in place.
  bool TakePixels(Surface& group, const GxIRect& area);
  // Stores a colour in a stored area.
  void Fill(const GxIRect& area, const PackedColor& color);
  // Composites all pixels over white.
  void FlattenOnWhite();

  const PixelFormat& format() const { return format_; }
  const GxIRect& box() const { return box_; }
  const GxIRect& touched() const { return touched_; }
  // The planes hold at least the touched part of the box; read them only there.
  const RasterView& pixels() const { return pixels_; }
  // The alpha of the group alone; there while the pixels include the backdrop.
  const RasterView& group_alpha() const { return group_alpha_; }
  // The largest coverage painted at each pixel, a byte; there within knockout groups.
  const RasterView& shape() const { return shape_; }
  bool IsKnockout() const { return knockout_; }
  // What each object of a knockout group is painted on; null for transparency.
  const RasterView* KnockoutBackdrop() const {
    return knockout_ && backdrop_ ? &backdrop_->pixels_ : nullptr;
  }

 private:
  void Grow(const GxIRect& area);
  // `zeroed`: the planes are new, and all zeros.
  void Store(const GxIRect& area, bool zeroed);
  bool IsZero(const PackedColor& color) const;
  void Initialize(const GxIRect& area);

  PixelFormat format_;
  GxIRect box_;
  ImageBuffer* page_ = nullptr;  // the buffer that holds the pixels
  bool stores_ = false;          // the pixels are this surface's own
  bool keeps_alpha_ = false;
  bool keeps_shape_ = false;
  PackedColor background_;
  Surface* backdrop_ = nullptr;  // of a group that is not isolated
  bool knockout_ = false;
  GxIRect touched_;
  GxIRect painted_;
  RasterStorage pixel_storage_;
  RasterStorage alpha_storage_;
  RasterStorage shape_storage_;
  RasterView pixels_;
  RasterView group_alpha_;
  RasterView shape_;
};

}  // namespace veltrip
