/*
 * Paints premultiplied colours and pixels onto rows of a surface, and converts rows by scaling
 * them or adding alpha. KernelsFor picks a table of functions by pixel format: special ones for
 * the formats that have them, otherwise the plain loops here. In the plain kernels the painting
 * functions come down to Over, which blends one pixel, or to a straight copy where the source
 * hides what is below. The functions keep no state, so each call depends only on its arguments.
 */
#include "raster/agg/span_kernels.h"

#include <algorithm>
#include <cstring>

#include "raster/agg/cmyka_kernels.h"
#include "raster/agg/rgba_kernels.h"

namespace veltrip {
namespace {

// As a template argument, says that the count is known only at run time and is taken from the
// parameter.
constexpr int kAnyCount = 0;

// Plain loops. With a fixed count of values the compiler unrolls and vectorises them.
template <typename Channel, int kValues>
struct PlainKernels {
  static int Values(int values) { return kValues == kAnyCount ? values : kValues; }
  static size_t Bytes(int values) { return Values(values) * sizeof(Channel); }
  // Alpha is the last value of a pixel.
  static bool IsOpaque(const uint8_t* pixel, int values) {
    return reinterpret_cast<const Channel*>(pixel)[Values(values) - 1] == kChannelMax<Channel>;
  }

  static void Over(uint8_t* pixel, const uint8_t* source, uint32_t cover, int values) {
    auto* dst = reinterpret_cast<Channel*>(pixel);
    const auto* src = reinterpret_cast<const Channel*>(source);
    // What shows through is whatever the covered alpha leaves: an opaque byte source at cover 128
    // leaves about 127 of 255 for the old pixel. The sum below stays in range because
    // premultiplied colours do not exceed their alpha; a larger colour could wrap in the cast.
    const uint32_t rest = kChannelMax<Channel> - ApplyCover(src[Values(values) - 1], cover);
    for (int i = 0; i < Values(values); ++i)
      dst[i] = static_cast<Channel>(ApplyCover(src[i], cover) + MulChannels<Channel>(dst[i], rest));
  }

  static void Paint(uint8_t* pixel, const uint8_t* source, uint32_t cover, int values) {
    // With full cover and full alpha nothing of the old pixel is left, so a copy does. Cover 0
    // leaves the pixel untouched.
    if (cover == kFullCover && IsOpaque(source, values))
      std::memcpy(pixel, source, Bytes(values));
    else if (cover != 0)
      Over(pixel, source, cover, values);
  }

  // Each copy doubles what has been stored.
  static void Store(uint8_t* pixels, int count, const uint8_t* color, int values) {
    constexpr int kSingleStores = 8;
    const size_t step = Bytes(values), size = step * count;
    size_t done = 0;
    for (int i = 0; i < std::min(count, kSingleStores); ++i, done += step)
      std::memcpy(pixels + done, color, step);
    // Source and target never overlap, as a copy is no longer than what is already stored. For 20
    // pixels of 4 bytes, 32 bytes are stored singly, then 32 more, then the last 16. Up to 8
    // pixels, `done` already equals `size` and the loop is skipped.
    for (; done < size; done *= 2) std::memcpy(pixels + done, pixels, std::min(done, size - done));
  }

  static void PaintRuns(uint8_t* pixels, int x0, std::span<const CoverRun> runs,
                        const uint8_t* color, int values) {
    // One colour serves all runs, so its alpha is tested once.
    const bool opaque = IsOpaque(color, values);
    for (const CoverRun& run : runs) {
      // `pixels` points at column `x0`, so runs must not start left of it.
      uint8_t* pixel = pixels + (run.x0 - x0) * Bytes(values);
      if (opaque && run.cover == kFullCover) {
        Store(pixel, run.x1 - run.x0, color, values);
        continue;
      }
      for (int x = run.x0; x < run.x1; ++x, pixel += Bytes(values))
        Over(pixel, color, run.cover, values);
    }
  }

  static void PaintCovers(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color,
                          int values) {
    for (int i = 0; i < count; ++i) Paint(pixels + i * Bytes(values), color, covers[i], values);
  }

  static void PaintPixels(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* source,
                          int values) {
    for (int i = 0; i < count; ++i) {
      const size_t at = i * Bytes(values);
      // Null covers mean that every pixel is fully covered.
      Paint(pixels + at, source + at, covers ? covers[i] : kFullCover, values);
    }
  }
};

// Touches no pixel; it fills the blend entry for formats that have only plain kernels.
int BlendNone(BlendOp, uint8_t*, const SourceSpan&, int) { return 0; }

// The entries are matched by position, so their order must follow the members of SpanKernels.
// There is one constant table for each kernel type, so the reference that KernelsFor returns stays
// valid.
template <typename Kernels>
constexpr SpanKernels kKernels = {Kernels::Store,       Kernels::PaintRuns,
                                  Kernels::PaintCovers, PaintCoverRows<Kernels::PaintCovers>,
                                  Kernels::PaintPixels, BlendNone};

template <typename Channel, int kChannels>
void AppendAlphaTo(const Channel* source, int count, int channels, Channel* out) {
  // Replaces the argument by a constant, which gives the copy below a fixed size.
  if (kChannels != kAnyCount) channels = kChannels;
  for (int i = 0; i < count; ++i, source += channels, out += channels + 1) {
    std::memcpy(out, source, channels * sizeof(Channel));
    out[channels] = kChannelMax<Channel>;
  }
}

// Copies four bytes for three; the one too many is then overwritten by alpha.
void AppendAlphaToRgb(const uint8_t* source, int count, uint8_t* out) {
  const int done = OpaqueFromRgb(source, count, out);
  source += 3 * done;
  out += 4 * done;
  count -= done;
  constexpr uint8_t kOpaqueBlack[] = {0, 0, 0, UINT8_MAX};
  uint32_t alpha = 0;
  // Copying the bytes puts the mask's 255 on the fourth byte in memory, whatever the processor's
  // byte order.
  std::memcpy(&alpha, kOpaqueBlack, sizeof alpha);
  // Stops one pixel early, because a read of four bytes at the last pixel would pass the end of
  // the source. Of 5 pixels, 4 are done here, the last read taking bytes 9 to 12; the exact copy
  // below does the fifth.
  for (; count > 1; --count, source += 3, out += sizeof alpha) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, source, sizeof pixel);
    pixel |= alpha;
    std::memcpy(out, &pixel, sizeof pixel);
  }
  AppendAlphaTo<uint8_t, 3>(source, count, 3, out);
}

}  // namespace

const SpanKernels& KernelsFor(const PixelFormat& format) {
  if (UsesRgbaKernels(format)) return kRgbaKernels;
  if (UsesCmykaKernels(format)) return kCmykaKernels;
  // Must come before the test for one channel, or wide grey pixels would get the byte kernels.
  if (format.IsWide()) return kKernels<PlainKernels<uint16_t, kAnyCount>>;
  // Grey and alpha make two values.
  if (format.channels == 1) return kKernels<PlainKernels<uint8_t, 2>>;
  return kKernels<PlainKernels<uint8_t, kAnyCount>>;
}

void ScalePixels(const PixelFormat& format, const uint8_t* source, int count, uint32_t alpha,
                 uint8_t* out) {
  const size_t values = static_cast<size_t>(count) * format.Values();
  WithChannelType(format, [=]<typename Channel>(Channel) {
    const auto* from = reinterpret_cast<const Channel*>(source);
    auto* to = reinterpret_cast<Channel*>(out);
    const uint32_t factor = static_cast<Channel>(alpha);
    // Adding the channel's maximum before the shift makes both ends exact: for bytes, a factor of
    // 255 leaves each value as it is and 0 gives 0. 200 at 128 becomes 25855 >> 8 = 100. Even for
    // sixteen bits the largest sum, 65535 * 65536, fits in 32 bits.
    for (size_t i = 0; i < values; ++i)
      to[i] =
          static_cast<Channel>((from[i] * factor + kChannelMax<Channel>) >> kChannelBits<Channel>);
  });
}

void AppendAlpha(const PixelFormat& format, const uint8_t* source, int count, uint8_t* out) {
  // The output needs room for one value more per pixel than the source, so it cannot be the same
  // buffer.
  if (format.IsWide()) {
    return AppendAlphaTo<uint16_t, kAnyCount>(reinterpret_cast<const uint16_t*>(source), count,
                                              format.channels, reinterpret_cast<uint16_t*>(out));
  }
  switch (format.channels) {
    case 1:
      return AppendAlphaTo<uint8_t, 1>(source, count, 1, out);
    case 3:
      return AppendAlphaToRgb(source, count, out);
    case 4:
      return AppendAlphaTo<uint8_t, 4>(source, count, 4, out);
    default:
      return AppendAlphaTo<uint8_t, kAnyCount>(source, count, format.channels, out);
  }
}

}  // namespace veltrip
