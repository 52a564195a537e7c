// How many points and colours one element of a mesh brings in the data.
// The decoder and the readers both go by it.
#pragma once

#include <cstddef>

#include "shading/shader_spec.h"

namespace veltrip {

// Only these bits of a flag count.
inline constexpr int kMeshFlagMask = 3;

inline constexpr size_t kCoonsPoints = 12;
inline constexpr size_t kTensorPoints = 16;
inline constexpr size_t kPatchCorners = 4;
// What a patch with a flag other than 0 takes from the one before it.
inline constexpr size_t kSharedPoints = 4;
inline constexpr size_t kSharedCorners = 2;

// A vertex, or a patch.
struct MeshLayout {
  size_t n_points = 1;
  size_t n_colors = 1;

  static constexpr MeshLayout Of(ShadingType type, int flag) {
    if (type != ShadingType::kCoons && type != ShadingType::kTensor) return {};
    const size_t n_points = type == ShadingType::kCoons ? kCoonsPoints : kTensorPoints;
    if (flag == 0) return {n_points, kPatchCorners};
    return {n_points - kSharedPoints, kPatchCorners - kSharedCorners};
  }

  // Without the flag.
  constexpr size_t Size(size_t coordinate_size, size_t color_size) const {
    return 2 * n_points * coordinate_size + n_colors * color_size;
  }
};

}  // namespace veltrip
