/*
 * Paints, stores and blends five-byte pixels in 16-bit lanes, with the colorants in lanes 0 to 3
 * and alpha in lane 4. Colours are premultiplied, so a cover scales all five lanes alike before
 * one pixel is laid over another. Callers reach the loops through the table at the end, which is
 * empty without SSE2.
 */
#include "raster/agg/cmyka_kernels.h"

#include "raster/agg/vector_formulas.h"

namespace veltrip {

#ifdef __SSE2__

namespace {

using namespace lanes;

constexpr int kAlphaLane = 4;
constexpr size_t kBytes = kAlphaLane + 1;

Lanes Load(const uint8_t* pixel) {
  return _mm_insert_epi16(Low(LoadFour(pixel)), pixel[kAlphaLane], kAlphaLane);
}

void Store(uint8_t* pixel, Lanes values) {
  StoreFour(pixel, Pack(values, values));
  pixel[kAlphaLane] = static_cast<uint8_t>(_mm_extract_epi16(values, kAlphaLane));
}

// Spreads lane 4 over all eight lanes: first across the upper half, then from there into the
// lower.
Lanes Alpha(Lanes pixel) {
  const Lanes upper = _mm_shufflehi_epi16(pixel, 0);
  return _mm_unpackhi_epi64(upper, upper);
}

// The light that the colorants leave, or the reverse; alpha stays.
Lanes Complement(Lanes pixel) {
  // The mask selects lanes 0 to 3. Premultiplied colorants are taken from alpha and not from 255:
  // at alpha 200 a colorant of 50 leaves 150, and a second pass gives 50 back.
  return Choose(_mm_set_epi32(0, 0, -1, -1), Excess(Alpha(pixel), pixel), pixel);
}

void PaintOver(uint8_t* pixel, Lanes source) {
  Store(pixel, Over(source, Load(pixel), Alpha(source), All(0)));
}

void StoreColor(uint8_t* pixels, int count, const uint8_t* color, int) {
  // Three pixels and the first byte of a fourth, which the next store writes again.
  constexpr int kPerStore = sizeof(__m128i) / kBytes;
  int i = 0;
  if (count > 2 * kPerStore) {
    uint8_t repeated[(kPerStore + 1) * kBytes];
    for (size_t at = 0; at < sizeof repeated; at += kBytes)
      std::memcpy(repeated + at, color, kBytes);
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(repeated));
    // Strictly less, so that a fourth pixel exists to take the sixteenth byte. Of 7 pixels, the
    // stores at 0 and 3 write six and the first byte of the last, which the loop below then
    // completes.
    for (; i + kPerStore < count; i += kPerStore)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * kBytes), block);
  }
  for (; i < count; ++i) std::memcpy(pixels + i * kBytes, color, kBytes);
}

void PaintRuns(uint8_t* pixels, int x0, std::span<const CoverRun> runs, const uint8_t* color, int) {
  const Lanes source = Load(color);
  for (const CoverRun& run : runs) {
    uint8_t* pixel = pixels + kBytes * (run.x0 - x0);
    // The AND is full only if cover and alpha both are; then nothing beneath shows, and the colour
    // can be stored without mixing.
    if ((run.cover & color[kAlphaLane]) == kFullCover) {
      StoreColor(pixel, run.x1 - run.x0, color, kBytes);
      continue;
    }
    const Lanes covered = Mul(source, All(run.cover));
    for (int x = run.x0; x < run.x1; ++x, pixel += kBytes) PaintOver(pixel, covered);
  }
}

void PaintCovers(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color, int) {
  const Lanes source = Load(color);
  for (int i = 0; i < count; ++i, pixels += kBytes)
    if (covers[i] != 0) PaintOver(pixels, Mul(source, All(covers[i])));
}

void PaintPixels(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* source, int) {
  for (int i = 0; i < count; ++i, pixels += kBytes, source += kBytes) {
    const uint8_t cover = covers ? covers[i] : kFullCover, alpha = source[kAlphaLane];
    if ((cover & alpha) == kFullCover)
      std::memcpy(pixels, source, kBytes);
    else if (cover != 0 && alpha != 0)
      PaintOver(pixels, Mul(Load(source), All(cover)));
  }
}

template <Formula kFormula>
struct ComplementedLoop {
  static int Run(uint8_t* pixels, const SourceSpan span, int count) {
    const uint8_t* source = span.pixels;
    for (int i = 0; i < count; ++i, pixels += kBytes, source += span.solid ? 0 : kBytes) {
      const uint8_t cover = span.covers ? span.covers[i] : kFullCover;
      // The pixel beneath stays as it is, and need not pass through the complements.
      if (cover == 0 || source[kAlphaLane] == 0) continue;
      // The formulas work on light, so both sides are complemented on the way in and the result on
      // the way out. The cover is applied to the complemented source, which scales its light and
      // alpha together.
      const Lanes s = Mul(Complement(Load(source)), All(cover)), d = Complement(Load(pixels));
      Store(pixels, Complement(kFormula(s, d, Alpha(s), Alpha(d))));
    }
    // The whole span is done, with no remainder for another loop.
    return count;
  }
};

}  // namespace

constexpr SpanKernels kCmykaKernels = {StoreColor,  PaintRuns,
                                       PaintCovers, PaintCoverRows<PaintCovers>,
                                       PaintPixels, RunBlendMode<ComplementedLoop>};

#else

constexpr SpanKernels kCmykaKernels = {};

#endif  // __SSE2__

}  // namespace veltrip
