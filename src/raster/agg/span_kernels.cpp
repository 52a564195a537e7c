#include "raster/agg/span_kernels.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace veltrip {
namespace {

constexpr int kAnyCount = 0;

// Plain loops. With a fixed count of values the compiler unrolls and vectorises them.
template <typename Channel, int kValues>
struct PlainKernels {
  static int Values(int values) { return kValues == kAnyCount ? values : kValues; }
  static size_t Bytes(int values) { return Values(values) * sizeof(Channel); }
  static bool IsOpaque(const uint8_t* pixel, int values) {
    return reinterpret_cast<const Channel*>(pixel)[Values(values) - 1] == kChannelMax<Channel>;
  }

  static void Over(uint8_t* pixel, const uint8_t* source, uint32_t cover, int values) {
    auto* dst = reinterpret_cast<Channel*>(pixel);
    const auto* src = reinterpret_cast<const Channel*>(source);
    const uint32_t rest = kChannelMax<Channel> - ApplyCover(src[Values(values) - 1], cover);
    for (int i = 0; i < Values(values); ++i)
      dst[i] = static_cast<Channel>(ApplyCover(src[i], cover) + MulChannels<Channel>(dst[i], rest));
  }

  static void Paint(uint8_t* pixel, const uint8_t* source, uint32_t cover, int values) {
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
    for (; done < size; done *= 2) std::memcpy(pixels + done, pixels, std::min(done, size - done));
  }

  static void PaintRuns(uint8_t* pixels, int x0, std::span<const CoverRun> runs,
                        const uint8_t* color, int values) {
    const bool opaque = IsOpaque(color, values);
    for (const CoverRun run : runs) {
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
      Paint(pixels + at, source + at, covers ? covers[i] : kFullCover, values);
    }
  }
};

#ifdef __SSE2__

// Four bytes to a pixel, four pixels at a time.
struct RgbaKernels {
  static constexpr int kBytes = 4;
  static constexpr int kBlock = 4;
  static constexpr uint32_t kFullBlock = UINT32_MAX;
  static constexpr uint32_t kAlphaBits = 0xFF000000;

  static uint32_t LoadWord(const uint8_t* bytes) {
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  static __m128i LoadOne(const uint8_t* p) {
    return _mm_cvtsi32_si128(static_cast<int>(LoadWord(p)));
  }
  static __m128i Repeat(const uint8_t* p) { return _mm_set1_epi32(static_cast<int>(LoadWord(p))); }
  static __m128i LoadBlock(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void StoreOne(uint8_t* p, __m128i v) {
    const int word = _mm_cvtsi128_si32(v);
    std::memcpy(p, &word, sizeof word);
  }
  static void StoreBlock(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }

  // Two pixels with sixteen bits for each value.
  static __m128i Low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static __m128i High(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static __m128i Mul(__m128i a, __m128i b) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128)),
                           _mm_set1_epi16(257));
  }
  static __m128i Transparency(__m128i pair) {
    constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, kAlphaLane), kAlphaLane);
    return _mm_xor_si128(alpha, _mm_set1_epi16(kFullCover));
  }
  static __m128i Over(__m128i src, __m128i dst) {
    return _mm_add_epi16(src, Mul(dst, Transparency(src)));
  }

  static void OverOne(uint8_t* pixel, __m128i source, uint8_t cover) {
    const __m128i result = Over(Mul(Low(source), _mm_set1_epi16(cover)), Low(LoadOne(pixel)));
    StoreOne(pixel, _mm_packus_epi16(result, result));
  }
  static void OverBlock(uint8_t* pixels, __m128i low, __m128i high) {
    const __m128i dst = LoadBlock(pixels);
    StoreBlock(pixels, _mm_packus_epi16(Over(low, Low(dst)), Over(high, High(dst))));
  }
  static void OverCoveredBlock(uint8_t* pixels, __m128i source, const uint8_t* covers) {
    __m128i spread = LoadOne(covers);
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread);
    OverBlock(pixels, Mul(Low(source), Low(spread)), Mul(High(source), High(spread)));
  }

  static void Store(uint8_t* pixels, int count, const uint8_t* color, int) {
    const __m128i block = Repeat(color);
    if (count < kBlock) {
      for (int i = 0; i < count; ++i) StoreOne(pixels + i * kBytes, block);
      return;
    }
    uint8_t* const last = pixels + static_cast<size_t>(count - kBlock) * kBytes;
    for (; pixels < last; pixels += kBlock * kBytes) StoreBlock(pixels, block);
    StoreBlock(last, block);
  }

  static void PaintRuns(uint8_t* pixels, int x0, std::span<const CoverRun> runs,
                        const uint8_t* color, int) {
    const __m128i source = Repeat(color);
    const bool opaque = LoadWord(color) >= kAlphaBits;
    for (const CoverRun run : runs) {
      uint8_t* pixel = pixels + static_cast<size_t>(run.x0 - x0) * kBytes;
      int left = run.x1 - run.x0;
      if (left == 1) {
        OverOne(pixel, source, run.cover);
      } else if (opaque && run.cover == kFullCover) {
        Store(pixel, left, color, kBytes);
      } else {
        const __m128i covered = Mul(Low(source), _mm_set1_epi16(run.cover));
        for (; left >= kBlock; left -= kBlock, pixel += kBlock * kBytes)
          OverBlock(pixel, covered, covered);
        for (; left > 0; --left, pixel += kBytes) OverOne(pixel, source, run.cover);
      }
    }
  }

  // Glyph rows are short and uneven, so only empty blocks are worth a branch.
  static void PaintCovers(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color,
                          int) {
    const __m128i source = Repeat(color);
    int i = 0;
    for (; i + kBlock <= count; i += kBlock, pixels += kBlock * kBytes)
      if (LoadWord(covers + i) != 0) OverCoveredBlock(pixels, source, covers + i);
    for (; i < count; ++i, pixels += kBytes) OverOne(pixels, source, covers[i]);
  }

  static bool AllEqual(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == UINT16_MAX;
  }

  static void PaintPixels(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* source,
                          int) {
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(kAlphaBits));
    int i = 0;
    for (; i + kBlock <= count; i += kBlock, pixels += kBlock * kBytes, source += kBlock * kBytes) {
      const uint32_t block_covers = covers ? LoadWord(covers + i) : kFullBlock;
      const __m128i block = LoadBlock(source);
      if (block_covers == 0 || AllEqual(block, _mm_setzero_si128())) continue;
      if (block_covers != kFullBlock)
        OverCoveredBlock(pixels, block, covers + i);
      else if (AllEqual(_mm_and_si128(block, alphas), alphas))
        StoreBlock(pixels, block);
      else
        OverBlock(pixels, Low(block), High(block));
    }
    for (; i < count; ++i, pixels += kBytes, source += kBytes)
      OverOne(pixels, LoadOne(source), covers ? covers[i] : kFullCover);
  }
};

#else
using RgbaKernels = PlainKernels<uint8_t, 4>;
#endif

template <typename Kernels>
constexpr SpanKernels kKernels = {Kernels::Store, Kernels::PaintRuns, Kernels::PaintCovers,
                                  Kernels::PaintPixels};

template <typename Channel, int kChannels>
void AppendAlphaTo(const Channel* source, int count, int channels, Channel* out) {
  if (kChannels != kAnyCount) channels = kChannels;
  for (int i = 0; i < count; ++i, source += channels, out += channels + 1) {
    std::memcpy(out, source, channels * sizeof(Channel));
    out[channels] = kChannelMax<Channel>;
  }
}

// Copies four bytes for three; the one too many is then overwritten by alpha.
void AppendAlphaToRgb(const uint8_t* source, int count, uint8_t* out) {
  constexpr uint8_t kOpaqueBlack[] = {0, 0, 0, UINT8_MAX};
  uint32_t alpha = 0;
  std::memcpy(&alpha, kOpaqueBlack, sizeof alpha);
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
  if (format.IsWide()) return kKernels<PlainKernels<uint16_t, kAnyCount>>;
  switch (format.channels) {
    case 1:
      return kKernels<PlainKernels<uint8_t, 2>>;
    case 3:
      return kKernels<RgbaKernels>;
    case 4:
      return kKernels<PlainKernels<uint8_t, 5>>;
    default:
      return kKernels<PlainKernels<uint8_t, kAnyCount>>;
  }
}

void ScalePixels(const PixelFormat& format, const uint8_t* source, int count, uint32_t alpha,
                 uint8_t* out) {
  const size_t values = static_cast<size_t>(count) * format.Values();
  WithChannelType(format, [=]<typename Channel>(Channel) {
    const auto* from = reinterpret_cast<const Channel*>(source);
    auto* to = reinterpret_cast<Channel*>(out);
    const uint32_t factor = static_cast<Channel>(alpha);
    for (size_t i = 0; i < values; ++i)
      to[i] =
          static_cast<Channel>((from[i] * factor + kChannelMax<Channel>) >> kChannelBits<Channel>);
  });
}

void AppendAlpha(const PixelFormat& format, const uint8_t* source, int count, uint8_t* out) {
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
