// The current path of a graphics state, in device space. Copies share their elements until one of
// them is changed, so `gsave` and `clip` copy no points.
#pragma once

#include <utility>

#include "geometry/pth.h"

namespace veltrip {

// The tag of a path that `strokepath` made: overlapping pieces, one for each segment.
inline constexpr int32_t kStrokeOutlineTag = 1;

class Path {
 public:
  const Pth& operator*() const { return *elements_; }
  const Pth* operator->() const { return elements_.get(); }
  // The elements, to be kept: they will not change.
  const Ref<Pth>& Share() const { return elements_; }

  // The elements, to be changed. Do not hold the reference while PostScript runs.
  Pth& Edit() {
    if (IsShared()) elements_ = elements_->Copy();
    return *elements_;
  }
  void Assign(Ref<Pth> elements) { elements_ = std::move(elements); }
  void Clear() {
    if (IsShared()) {
      elements_ = Pth::New();
    } else {
      elements_->Clear();
    }
  }

  // In device space; raises nocurrentpoint on an empty path.
  GxPoint CurrentPoint() const;

 private:
  bool IsShared() const { return elements_->RefCount() > 1; }

  Ref<Pth> elements_ = Pth::New();
};

// The memory that a copy of the path's elements takes.
inline size_t PATH_Bytes(const Pth& path) {
  return path.Count() * (sizeof(GxPoint) + sizeof(PthKind));
}

// The bounding box of a path in the user space of `ctm`; undefinedresult when that is singular.
GxRect PATH_UserBBox(const Pth& path, const GxMatrix& ctm);
// Appends a user-space rectangle as one closed subpath.
void PATH_Rectangle(Pth& path, const GxMatrix& ctm, const GxRect& rect);

}  // namespace veltrip
