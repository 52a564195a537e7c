#include "raster/agg/surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "raster/agg/rgba_kernels.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

void Clear(const RasterView& plane, const GxIRect& area) {
  if (!plane) return;
  for (int y = area.y0; y < area.y1; ++y)
    std::memset(plane.At(area.x0, y), 0, area.Width() * plane.pixel_bytes);
}

// Calls visit(pixel, the backdrop's pixel, the group's own alpha) for each touched pixel, except
// those at the start of a row that the vector form of the same work takes.
template <typename VectorForm, typename Visit>
void ForEachGroupPixel(const Surface& group, const Surface& backdrop, VectorForm vector_form,
                       Visit visit) {
  const GxIRect& area = group.touched();
  const int values = group.format().Values();
  WithChannelType(group.format(), [&]<typename Channel>(Channel) {
    for (int y = area.y0; y < area.y1; ++y) {
      int x = area.x0;
      if (UsesRgbaKernels(group.format())) {
        x += vector_form(group.pixels().At(x, y), backdrop.pixels().At(x, y),
                         group.group_alpha().At(x, y), area.Width());
      }
      auto* pixel = reinterpret_cast<Channel*>(group.pixels().At(x, y));
      const auto* beneath = reinterpret_cast<const Channel*>(backdrop.pixels().At(x, y));
      auto* alpha = reinterpret_cast<Channel*>(group.group_alpha().At(x, y));
      for (int left = area.x1 - x; left > 0; --left, pixel += values, beneath += values)
        visit(pixel, beneath, *alpha++);
    }
  });
}

// A plane moved to storage of its own for a larger area, with what was touched in it.
void MovePlane(RasterStorage& storage, RasterView& plane, const GxIRect& area,
               const GxIRect& touched, size_t pixel_bytes, bool zeroed) {
  RasterStorage fresh;
  const RasterView moved = fresh.Allocate(area, pixel_bytes, zeroed);
  for (int y = touched.y0; plane && y < touched.y1; ++y)
    std::memcpy(moved.At(touched.x0, y), plane.At(touched.x0, y), touched.Width() * pixel_bytes);
  storage = std::move(fresh);
  plane = moved;
}

// How far storage reaches beyond what is asked on a side where it grows, so that a surface that
// is touched a little at a time is moved only a few times.
int Reach(int length) { return length / 2; }

// The work of going over the pixels of an area, which a host that asks to stop hears of. It is
// counted before anything changes, so that a stop heard there leaves the surface as it was.
void CountWorkOn(const GxIRect& area) {
  if (!area.IsEmpty()) FFS_CountWork(uint64_t(area.Width()) * uint64_t(area.Height()));
}

}  // namespace

Surface::Surface(const PixelFormat& format, const RasterView& pixels)
    : format_(format),
      box_(pixels.box),
      touched_(pixels.box),
      painted_(pixels.box),
      pixels_(pixels) {}

Surface::Surface(const PixelFormat& format, ImageBuffer& page)
    : Surface(format, {page.Unrevealed(),
                       page.Stride(),
                       format.PixelBytes(),
                       {0, 0, page.Width(), page.Height()}}) {
  page_ = &page;
}

Surface::Surface(const PixelFormat& format, const GxIRect& box, const PackedColor& background)
    : Surface(format, RasterView{}) {
  box_ = box;
  background_ = background;
  stores_ = true;
}

void Surface::BecomeGroup(Surface& parent, bool isolated, bool knockout, Surface* converted) {
  // What a knockout group has painted so far does not show through its next object.
  if (!isolated) backdrop_ = converted ? converted : parent.BackdropOfGroups();
  knockout_ = knockout;
  keeps_shape_ = knockout || parent.keeps_shape_;
  if (keeps_shape_) shape_ = shape_storage_.Allocate(pixels_.box, 1);
  if (knockout) NeedBackdrop();
}

void Surface::Grow(const GxIRect& area) {
  const GxIRect wanted = area.Intersect(box());
  if (wanted.IsEmpty()) return;
  const GxIRect old = touched_;
  const GxIRect needed = old.IsEmpty() ? wanted : old.Union(wanted);
  if (keeps_alpha_) backdrop_->Touch(needed);
  CountWorkOn(needed);
  const bool stored = stores_ && !pixels_.box.Contains(needed);
  // The first storage of planes that start as zeros comes zeroed, which for a large group costs
  // nothing until it is painted.
  const bool zeroed = stored && old.IsEmpty() && !keeps_alpha_ && IsZero(background_);
  if (stored) Store(needed, zeroed);
  touched_ = needed;
  if (old.IsEmpty()) return zeroed ? void() : Initialize(wanted);
  Initialize({touched_.x0, touched_.y0, touched_.x1, old.y0});
  Initialize({touched_.x0, old.y0, old.x0, old.y1});
  Initialize({old.x1, old.y0, touched_.x1, old.y1});
  Initialize({touched_.x0, old.y1, touched_.x1, touched_.y1});
}

// The first storage is just what is asked for: most groups touch one area and are done.
void Surface::Store(const GxIRect& area, bool zeroed) {
  GxIRect stored = area;
  if (const GxIRect& old = pixels_.box; !old.IsEmpty()) {
    if (area.x0 < old.x0) stored.x0 -= Reach(area.Width());
    if (area.y0 < old.y0) stored.y0 -= Reach(area.Height());
    if (area.x1 > old.x1) stored.x1 += Reach(area.Width());
    if (area.y1 > old.y1) stored.y1 += Reach(area.Height());
    stored = stored.Intersect(box_);
  }
  MovePlane(pixel_storage_, pixels_, stored, touched_, format_.PixelBytes(), zeroed);
  if (keeps_alpha_)
    MovePlane(alpha_storage_, group_alpha_, stored, touched_, format_.ValueBytes(), zeroed);
  if (keeps_shape_) MovePlane(shape_storage_, shape_, stored, touched_, 1, zeroed);
}

void Surface::Initialize(const GxIRect& area) {
  if (area.IsEmpty()) return;
  Clear(shape_, area);
  if (!keeps_alpha_) return Fill(area, background_);
  Clear(group_alpha_, area);
  for (int y = area.y0; y < area.y1; ++y) {
    std::memcpy(pixels_.At(area.x0, y), backdrop_->pixels_.At(area.x0, y),
                area.Width() * pixels_.pixel_bytes);
  }
}

void Surface::Fill(const GxIRect& area, const PackedColor& color) {
  if (page_) page_->Change(area);
  const std::span<const uint8_t> bytes(color.bytes(), format_.PixelBytes());
  const bool uniform = std::ranges::count(bytes, bytes[0]) == std::ssize(bytes);
  const auto store = KernelsFor(format_).store;
  for (int y = area.y0; y < area.y1; ++y) {
    if (uniform)
      std::memset(pixels_.At(area.x0, y), bytes[0], area.Width() * bytes.size());
    else
      store(pixels_.At(area.x0, y), area.Width(), bytes.data(), format_.Values());
  }
}

void Surface::FillAll(const PackedColor& color) {
  background_ = color;
  painted_ = {};
  if (page_) return page_->FillLater({color.bytes(), format_.PixelBytes()});
  Fill(touched_, color);
}

bool Surface::IsZero(const PackedColor& color) const {
  const std::span<const uint8_t> bytes(color.bytes(), format_.PixelBytes());
  return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; });
}

bool Surface::TakePixels(Surface& group, const GxIRect& area) {
  if (!stores_ || !touched_.IsEmpty() || keeps_alpha_ || keeps_shape_ || area.IsEmpty() ||
      group.format_ != format_ || !group.stores_ || !group.pixels_.box.Contains(area) ||
      !box_.Contains(area))
    return false;
  pixel_storage_ = std::move(group.pixel_storage_);
  pixels_ = std::exchange(group.pixels_, {});
  group.touched_ = {};
  touched_ = area;
  return true;
}

void Surface::RefillUnstored(const PackedColor& from, const PackedColor& to) {
  if (!page_ || !page_->Pending().IsActive()) return;
  const size_t size = format_.PixelBytes();
  const std::span<const uint8_t> value = page_->Pending().Value();
  if (std::memcmp(value.data(), from.bytes(), size) != 0) return Touch(box());
  page_->Pending().ChangeValue({to.bytes(), size});
}

void Surface::NeedBackdrop() {
  if (!backdrop_ || keeps_alpha_) return;
  backdrop_->NeedBackdrop();
  backdrop_->Touch(touched_);
  CountWorkOn(touched_);
  keeps_alpha_ = true;
  group_alpha_ = alpha_storage_.Allocate(pixels_.box, format_.ValueBytes());
  const int channels = format_.channels;
  ForEachGroupPixel(*this, *backdrop_, AddRgbaBackdrop,
                    [=]<typename Channel>(Channel* pixel, const Channel* beneath, Channel& alpha) {
                      alpha = pixel[channels];
                      const uint32_t rest = kChannelMax<Channel> - alpha;
                      for (int i = 0; rest != 0 && i <= channels; ++i)
                        pixel[i] += MulChannels<Channel>(beneath[i], rest);
                    });
}

// A pixel is the group's own, composited over the backdrop; premultiplied, that is one subtraction.
void Surface::RemoveBackdrop() {
  if (!keeps_alpha_) return;
  CountWorkOn(touched_);
  const int channels = format_.channels;
  ForEachGroupPixel(*this, *backdrop_, RemoveRgbaBackdrop,
                    [=]<typename Channel>(Channel* pixel, const Channel* beneath, Channel& alpha) {
                      const uint32_t rest = kChannelMax<Channel> - alpha;
                      if (rest == 0) return;
                      for (int i = 0; i < channels; ++i) {
                        const int own =
                            pixel[i] - static_cast<int>(MulChannels<Channel>(beneath[i], rest));
                        pixel[i] = static_cast<Channel>(std::clamp<int>(own, 0, alpha));
                      }
                      pixel[channels] = alpha;
                    });
  group_alpha_ = {};
  keeps_alpha_ = false;
  backdrop_ = nullptr;
}

// On a page, what is not yet stored is one value, which is flattened once.
void Surface::FlattenOnWhite() {
  if (page_) page_->Change(box());
  if (!page_) Touch(box());
  const int channels = format_.channels;
  const int first_changed = format_.subtractive ? channels : 0;
  WithChannelType(format_, [&]<typename Channel>(Channel) {
    const auto flatten = [&](Channel* pixel, int count) {
      for (; count > 0; --count, pixel += channels + 1) {
        const uint32_t rest = kChannelMax<Channel> - pixel[channels];
        for (int i = first_changed; rest != 0 && i <= channels; ++i)
          pixel[i] = static_cast<Channel>(std::min(pixel[i] + rest, kChannelMax<Channel>));
      }
    };
    for (int y = box().y0; y < box().y1; ++y) {
      const PendingFill::Stretch stored = StoredPart(y);
      if (!stored.IsEmpty())
        flatten(reinterpret_cast<Channel*>(pixels_.At(stored.x0, y)), stored.x1 - stored.x0);
    }
    if (!page_ || !page_->Pending().IsActive()) return;
    std::array<Channel, kMaxPixelValues> value;
    const std::span<const uint8_t> pending = page_->Pending().Value();
    std::memcpy(value.data(), pending.data(), pending.size());
    flatten(value.data(), 1);
    page_->Pending().ChangeValue({reinterpret_cast<const uint8_t*>(value.data()), pending.size()});
  });
}

}  // namespace veltrip
