// A transform converts colours, or rows of pixels, from the model of one profile to that of
// another. Colour managers make them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "color/color_types.h"
#include "runtime/object.h"

namespace veltrip {

class ColorProfile;

enum class SampleOrder : int32_t { kLittleEndian = -1, kNative = 0, kBigEndian = 1 };

// What a transform reads or writes.
struct PixelLayout {
  ColorModel model = ColorModel::kUnknown;
  int n_components = 0;

  static PixelLayout Of(const ColorProfile& profile);
};

class ColorXform : public Generic {
  GCO_CLASS(ColorXform, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, XFORM_INSTANCE_SLOTS};

  ColorModel GetModelIn() const { return in_.model; }
  int GetNComponentsIn() const { return in_.n_components; }
  ColorModel GetModelOut() const { return out_.model; }
  int GetNComponentsOut() const { return out_.n_components; }
  PixelLayout In() const { return in_; }
  PixelLayout Out() const { return out_; }
  RenderingIntent GetIntent() const { return intent_; }

  // Convert `count` pixels. The rows must not overlap, and need no alignment.
  virtual void TransformRow8(const uint8_t* in, uint8_t* out, int count) = 0;
  void TransformRow16(const uint8_t* in, SampleOrder in_order, uint8_t* out, SampleOrder out_order,
                      int count);
  // Converts `count` colours whose values lie in 0..1; others are clamped.
  void TransformColors(const double* in, double* out, int count);

  // The 16-bit conversion itself, on samples in the machine's byte order.
  virtual void TransformSamples16(const uint16_t* in, uint16_t* out, int count) = 0;

 protected:
  ColorXform(PixelLayout in, PixelLayout out, RenderingIntent intent);

  // Rows pass through buffers of this kind, so that nothing is allocated.
  static constexpr int kChunkSamples = 2048;
  template <typename Sample>
  using Chunk = std::array<Sample, kChunkSamples>;

  // Calls `convert(first pixel, pixel count)` for runs that fit a chunk.
  template <typename Convert>
  static void ForEachChunk(int count, int samples_per_pixel, Convert convert) {
    const int step = kChunkSamples / samples_per_pixel;
    for (int left = count; left > 0; left -= step) {
      convert(static_cast<size_t>(count - left), std::min(left, step));
    }
  }

 private:
  static void FillTables(MethodTables& tables);

  PixelLayout in_;
  PixelLayout out_;
  RenderingIntent intent_ = RenderingIntent::kPerceptual;
};

}  // namespace veltrip
