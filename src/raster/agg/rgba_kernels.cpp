/*
 * Paints and composites pixels of four 8-bit values, alpha last, with SSE2 four at a time and with
 * AVX2 eight at a time where the processor has it. Painting goes through the kRgbaKernels table,
 * while the functions after it serve group backdrops, alphas, luminosity, colour ramps and RGB
 * rows. Those, and the blend loops, answer how many pixels they did from the left, and the caller
 * has to finish the rest. Functions marked for avx2 or ssse3 may run only after the platform
 * check. Colours are premultiplied, and the additions rely on no value exceeding its alpha.
 */
#include "raster/agg/rgba_kernels.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <climits>
#include <cstring>
#include <utility>

#include "platform/processor.h"
#include "raster/agg/vector_formulas.h"

namespace veltrip {

#ifdef __SSE2__

namespace {

using namespace lanes;

constexpr int kBytes = 4;
constexpr int kBlock = 4;
constexpr int kBlockBytes = kBlock * kBytes;
// In a pixel loaded as a little-endian word the fourth byte is the topmost, so a word of at least
// kAlphaBits means an alpha of 255.
constexpr int kAlphaShift = 24;
constexpr uint32_t kAlphaBits = uint32_t{kFullCover} << kAlphaShift;
// Four covers of 255 read as one word.
constexpr uint32_t kFullBlock = UINT32_MAX;

// Four pixels as they lie in memory.
using Block = __m128i;
// Two pixels with sixteen bits for each value.
using Pair = Lanes;

Block Repeat(const uint8_t* p) { return _mm_set1_epi32(static_cast<int>(LoadWord(p))); }
Block Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Block*>(p)); }
void Store(uint8_t* p, Block block) { _mm_storeu_si128(reinterpret_cast<Block*>(p), block); }

// Four bytes, each repeated for all values of a pixel.
Block Spread(const uint8_t* bytes) {
  // Bytes a b c d become aabbccdd and then aaaabbbbccccdddd, one group for each pixel.
  const Block doubled = _mm_unpacklo_epi8(LoadFour(bytes), LoadFour(bytes));
  return _mm_unpacklo_epi16(doubled, doubled);
}

// Four small numbers of 32 bits as four bytes.
void StoreNarrowed(uint8_t* bytes, __m128i numbers) {
  const __m128i halves = _mm_packs_epi32(numbers, numbers);
  StoreFour(bytes, Pack(halves, halves));
}

Block AlphaBits() { return _mm_set1_epi32(static_cast<int>(kAlphaBits)); }
bool AllEqual(Block a, Block b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == UINT16_MAX; }
bool IsClear(Block block) { return AllEqual(block, _mm_setzero_si128()); }
bool IsOpaque(Block block) { return AllEqual(_mm_and_si128(block, AlphaBits()), AlphaBits()); }

// Copies the fourth lane of each pixel over all four, so that a formula can multiply every value
// by its own pixel's alpha.
Pair Alpha(Pair pair) {
  constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, kAlphaLane), kAlphaLane);
}

template <Formula kFormula>
Pair Blend(Pair source, Pair target) {
  return kFormula(source, target, Alpha(source), Alpha(target));
}

template <Formula kFormula>
void BlendBlock(uint8_t* pixels, Pair low, Pair high) {
  const Block target = Load(pixels);
  Store(pixels, Pack(Blend<kFormula>(low, Low(target)), Blend<kFormula>(high, High(target))));
}

template <Formula kFormula>
void BlendCoveredBlock(uint8_t* pixels, Block source, const uint8_t* covers) {
  // The cover scales alpha together with the colour, so the source stays premultiplied: a value of
  // 255 with alpha 255 under a cover of 128 becomes 128 with alpha 128, and the formula needs to
  // know nothing of covers.
  const Block spread = Spread(covers);
  BlendBlock<kFormula>(pixels, Mul(Low(source), Low(spread)), Mul(High(source), High(spread)));
}

// Loads and stores just four bytes of the target, so it can finish a row without touching what
// follows the last pixel. Of the source it uses the lowest pixel.
void OverOne(uint8_t* pixel, Block source, uint8_t cover) {
  const Pair result = Blend<Over>(Mul(Low(source), All(cover)), Low(LoadFour(pixel)));
  StoreFour(pixel, Pack(result, result));
}

Block SourceBlock(const SourceSpan& source, int index) {
  // A solid source has one pixel in memory, so the index must not move the pointer.
  return source.solid ? Repeat(source.pixels) : Load(source.pixels + size_t{kBytes} * index);
}

template <Formula kFormula>
struct BlockLoop {
  // Handles whole blocks of four and returns how many pixels they hold, leaving up to three to the
  // caller. The source comes by value: stores through a byte pointer may alias other objects, but
  // a local copy is out of their reach.
  static int Run(uint8_t* pixels, const SourceSpan source, int count) {
    int i = 0;
    for (; i + kBlock <= count; i += kBlock, pixels += kBlockBytes) {
      const uint32_t covers = source.covers ? LoadWord(source.covers + i) : kFullBlock;
      const Block block = SourceBlock(source, i);
      if (covers == 0 || IsClear(block)) continue;
      // Replacing the target outright is right only for Over with all four pixels opaque and
      // covered whole; other formulas need the target's colour even then.
      if (covers != kFullBlock)
        BlendCoveredBlock<kFormula>(pixels, block, source.covers + i);
      else if (kFormula == Over && IsOpaque(block))
        Store(pixels, block);
      else
        BlendBlock<kFormula>(pixels, Low(block), High(block));
    }
    return i;
  }
};

inline void StoreColor(uint8_t* pixels, int count, const uint8_t* color, int) {
  const Block block = Repeat(color);
  if (count < kBlock) {
    for (int i = 0; i < count; ++i) StoreFour(pixels + i * kBytes, block);
    return;
  }
  // From four pixels up, the last store is placed to end with the row and may overlap the one
  // before, which does no harm with a single colour. For six pixels the loop writes 0 to 3 and the
  // last store writes 2 to 5.
  uint8_t* const last = pixels + size_t{kBytes} * (count - kBlock);
#pragma GCC unroll 4
  for (; pixels < last; pixels += kBlockBytes) Store(pixels, block);
  Store(last, block);
}

void PaintRuns(uint8_t* pixels, int x0, std::span<const CoverRun> runs, const uint8_t* color, int) {
  const Block source = Repeat(color);
  const bool opaque = LoadWord(color) >= kAlphaBits;
  for (const CoverRun& run : runs) {
    // Runs are in the same coordinates as x0, the place of the first pixel in `pixels`, so the
    // difference is the offset.
    uint8_t* pixel = pixels + size_t{kBytes} * (run.x0 - x0);
    int left = run.x1 - run.x0;
    if (left == 1) {
      OverOne(pixel, source, run.cover);
    } else if (opaque && run.cover == kFullCover) {
      StoreColor(pixel, left, color, kBytes);
    } else {
      // One cover holds for the whole run, so the covered colour is computed once and used for
      // both halves of each block. The single pixels at the end start again from the uncovered
      // source, because OverOne applies the cover itself.
      const Pair covered = Mul(Low(source), All(run.cover));
      for (; left >= kBlock; left -= kBlock, pixel += kBlockBytes)
        BlendBlock<Over>(pixel, covered, covered);
      for (; left > 0; --left, pixel += kBytes) OverOne(pixel, source, run.cover);
    }
  }
}

// The rows of glyphs are short and uneven, so only empty blocks are worth a branch.
void PaintNarrowCovers(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color,
                       int) {
  const Block source = Repeat(color);
  int i = 0;
  for (; i + kBlock <= count; i += kBlock, pixels += kBlockBytes)
    if (LoadWord(covers + i) != 0) BlendCoveredBlock<Over>(pixels, source, covers + i);
  // Up to three pixels remain after the blocks and go one by one, even with a cover of 0, which
  // leaves them unchanged.
  for (; i < count; ++i, pixels += kBytes) OverOne(pixels, source, covers[i]);
}

using Wide = __m256i;

// The rounding and the scale that divide a product of two values by the largest value.
[[gnu::target("avx2")]] Wide MulWide(Wide a, Wide b, Wide round, Wide scale) {
  // Adding 128 and keeping the high half of a product with 257 equals division by 255 rounded to
  // nearest: a product of 127 gives 255 * 257 = 65535 and so 0, while 128 gives 256 * 257 = 65792
  // and so 1. The largest sum, 65025 + 128, still fits an unsigned lane of 16 bits.
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), round), scale);
}

[[gnu::target("avx2")]] Wide MulWide(Wide a, Wide b) {
  return MulWide(a, b, _mm256_set1_epi16(128), _mm256_set1_epi16(257));
}

// A value that the compiler can no longer see as a constant, so that it keeps it in a register
// through a loop in place of making it again on each round.
[[gnu::target("avx2")]] Wide Opaque(Wide value) {
  asm("" : "+x"(value));
  return value;
}

[[gnu::target("avx2")]] Wide OverWide(Wide s, Wide d) {
  constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
  const Wide alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, kAlphaLane), kAlphaLane);
  // For values up to 255 the exclusive or with 255 is 255 minus the value. With s no larger than
  // its alpha the sum stays within 255: s and alpha of 128 over 255 give 128 + 127.
  return _mm256_add_epi16(s, MulWide(d, _mm256_xor_si256(alpha, _mm256_set1_epi16(kFullCover))));
}

constexpr int kWideBlock = 2 * kBlock;

// What a colour lets the painting of covers leave out.
enum class ColorKind {
  kAny,
  kOpaque,  // the covered colour's alpha is its cover
  kBlack,   // and its colour values are nothing
};

// One colour painted on eight pixels at a time through their covers, with the arithmetic of the
// narrow blocks in each half.
template <ColorKind kKind>
class WideCoverPainter {
 public:
  // The colour is unpacked to 16-bit lanes here once, because it is the same for all the blocks
  // painted later.
  [[gnu::target("avx2")]] explicit WideCoverPainter(const uint8_t* color)
      : source_(_mm256_set1_epi32(static_cast<int>(LoadWord(color)))),
        source_low_(_mm256_unpacklo_epi8(source_, _mm256_setzero_si256())),
        source_high_(_mm256_unpackhi_epi8(source_, _mm256_setzero_si256())),
        round_(Opaque(_mm256_set1_epi16(128))),
        scale_(Opaque(_mm256_set1_epi16(257))) {}

  // The inside of a glyph is covered whole, and an opaque colour simply replaces what lies there.
  [[gnu::target("avx2")]] void PaintBlocks(uint8_t* pixels, const uint8_t* covers,
                                           int count) const {
    constexpr uint64_t kFullWideBlock = UINT64_MAX;
    // `count` must be a multiple of eight, since a round reads eight covers and may touch 32 bytes
    // of pixels; PaintWideCoverBox passes a row without its tail.
    for (int i = 0; i < count; i += kWideBlock, pixels += kWideBlock * kBytes) {
      uint64_t word = 0;
      std::memcpy(&word, covers + i, sizeof word);
      if (word == 0) continue;
      auto* target = reinterpret_cast<Wide*>(pixels);
      // Even under full cover a colour of kAny has to be blended, as what lies below may show
      // through it.
      if (word == kFullWideBlock && kKind != ColorKind::kAny) {
        _mm256_storeu_si256(target, source_);
        continue;
      }
      _mm256_storeu_si256(target, Painted(_mm256_loadu_si256(target), word));
    }
  }

  // The last pixels of a row, fewer than eight, chosen by `mask`; nothing beyond them is touched.
  [[gnu::target("avx2")]] void PaintTail(uint8_t* pixels, const uint8_t* covers, int count,
                                         Wide mask) const {
    const uint64_t word = TailCovers(covers, count);
    if (word == 0) return;
    auto* target = reinterpret_cast<int*>(pixels);
    // The masked load gives zeros for pixels that are not chosen; these are blended like the
    // others and then dropped by the masked store.
    _mm256_maskstore_epi32(target, mask, Painted(_mm256_maskload_epi32(target, mask), word));
  }

 private:
  // Reads no byte past the last.
  static uint64_t TailCovers(const uint8_t* covers, int count) {
    const auto at = [covers]<typename Word>(Word, int offset) {
      Word word = 0;
      std::memcpy(&word, covers + offset, sizeof word);
      return uint64_t{word} << (CHAR_BIT * offset);
    };
    // Two overlapping reads serve any count from four to seven. For six covers the second read
    // starts at byte 2 and is shifted by 16 bits, so bytes 2 and 3 arrive twice with the same
    // value in the same place, and the or leaves them as they are. Bytes past the count stay 0.
    if (count >= 4) return at(uint32_t{}, 0) | at(uint32_t{}, count - 4);
    if (count >= 2) return at(uint16_t{}, 0) | at(uint16_t{}, count - 2);
    return covers[0];
  }

  // Eight pixels under the colour, seen through eight covers.
  [[gnu::target("avx2")]] Wide Painted(Wide below, uint64_t covers) const {
    const Wide spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                         5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const Wide zero = _mm256_setzero_si256();
    // The shuffle picks bytes within each half of the register separately, so all eight covers are
    // repeated in both halves; otherwise the upper half could not reach covers 4 to 7.
    const Wide cover =
        _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<int64_t>(covers)), spread);
    // Unpacking works in halves too: `low` gets pixels 0, 1, 4 and 5, and `high` gets 2, 3, 6 and
    // 7. The packing at the end joins them in the same way, which puts the pixels back in order.
    const Wide low =
        Blended(source_low_, _mm256_unpacklo_epi8(cover, zero), _mm256_unpacklo_epi8(below, zero));
    const Wide high =
        Blended(source_high_, _mm256_unpackhi_epi8(cover, zero), _mm256_unpackhi_epi8(below, zero));
    return _mm256_packus_epi16(low, high);
  }

  // Four pixels, each value in a lane of sixteen bits, with each pixel's cover in all its lanes.
  // An opaque colour times a cover has that cover for alpha, and black has no more than that.
  [[gnu::target("avx2")]] Wide Blended(Wide source, Wide cover, Wide below) const {
    if constexpr (kKind == ColorKind::kAny) return OverWide(MulWide(source, cover), below);
    // The mask keeps the fourth 16-bit lane of each pixel, its alpha. Opaque black times a cover
    // is that cover in alpha and 0 elsewhere, so masking gives the product without a
    // multiplication.
    const Wide alpha_lanes = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFFULL << 48));
    const Wide covered = kKind == ColorKind::kBlack ? _mm256_and_si256(cover, alpha_lanes)
                                                    : MulWide(source, cover, round_, scale_);
    // The covered alpha equals the cover here, so 255 minus the cover is the share of what lies
    // below: a cover of 64 leaves it 191 of 255.
    const Wide rest = _mm256_xor_si256(cover, _mm256_set1_epi16(kFullCover));
    return _mm256_add_epi16(covered, MulWide(below, rest, round_, scale_));
  }

  const Wide source_;
  const Wide source_low_;
  const Wide source_high_;
  const Wide round_;
  const Wide scale_;
};

// Selects the first `count` pixels of eight.
[[gnu::target("avx2")]] Wide FirstPixels(int count) {
  // For a count of 3, lanes 0 to 2 become all ones and the others 0. The masked load and store go
  // by the top bit of each lane.
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The constants are set up once for the whole box, and each row ends in one masked block.
template <ColorKind kKind>
[[gnu::target("avx2")]] void PaintWideCoverBox(uint8_t* pixels, size_t stride,
                                               const uint8_t* covers, size_t cover_stride,
                                               int count, int rows, const uint8_t* color) {
  const WideCoverPainter<kKind> painter(color);
  // A count of 21 gives 16 pixels in whole blocks and a tail of 5.
  const int tail = count % kWideBlock, whole = count - tail;
  const Wide tail_mask = FirstPixels(tail);
  for (int y = 0; y < rows; ++y, pixels += stride, covers += cover_stride) {
    painter.PaintBlocks(pixels, covers, whole);
    if (tail) painter.PaintTail(pixels + size_t{kBytes} * whole, covers + whole, tail, tail_mask);
  }
}

// Text is mostly black.
[[gnu::target("avx2")]] void PaintWideCoverBox(uint8_t* pixels, size_t stride,
                                               const uint8_t* covers, size_t cover_stride,
                                               int count, int rows, const uint8_t* color) {
  const uint32_t word = LoadWord(color);
  // The order of the tests matters: opaque black is itself at least kAlphaBits, so equality has to
  // be tried first.
  const auto paint = word == kAlphaBits   ? PaintWideCoverBox<ColorKind::kBlack>
                     : word >= kAlphaBits ? PaintWideCoverBox<ColorKind::kOpaque>
                                          : PaintWideCoverBox<ColorKind::kAny>;
  paint(pixels, stride, covers, cover_stride, count, rows, color);
}

void PaintCoverBox(uint8_t* pixels, size_t stride, const uint8_t* covers, size_t cover_stride,
                   int count, int rows, const uint8_t* color, int values) {
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool kWide = platform::HasAvx2();
  if (kWide) return PaintWideCoverBox(pixels, stride, covers, cover_stride, count, rows, color);
  PaintCoverRows<PaintNarrowCovers>(pixels, stride, covers, cover_stride, count, rows, color,
                                    values);
}

void PaintCovers(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color,
                 int values) {
  // With a single row the strides lead to no pixel that is used, so 0 will do.
  PaintCoverBox(pixels, 0, covers, 0, count, 1, color, values);
}

// Eight pixels at a time, as the narrow blocks do four: what is clear is passed over, and what is
// opaque and covered whole is stored.
[[gnu::target("avx2")]] int PaintWidePixels(uint8_t* pixels, const uint8_t* covers, int count,
                                            const uint8_t* source) {
  constexpr uint64_t kFullWideBlock = UINT64_MAX;
  const Wide zero = _mm256_setzero_si256();
  const Wide alpha_bits = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  const Wide spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                       5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  int i = 0;
  for (; i + kWideBlock <= count; i += kWideBlock) {
    // Without covers the word stays full, so a null pointer counts as full coverage and is not
    // read.
    uint64_t word = kFullWideBlock;
    if (covers) std::memcpy(&word, covers + i, sizeof word);
    const Wide block = _mm256_loadu_si256(reinterpret_cast<const Wide*>(source + kBytes * i));
    if (word == 0 || _mm256_testz_si256(block, block)) continue;
    auto* target = reinterpret_cast<Wide*>(pixels + kBytes * i);
    Wide low = _mm256_unpacklo_epi8(block, zero), high = _mm256_unpackhi_epi8(block, zero);
    if (word != kFullWideBlock) {
      const Wide cover =
          _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<int64_t>(word)), spread);
      low = MulWide(low, _mm256_unpacklo_epi8(cover, zero));
      high = MulWide(high, _mm256_unpackhi_epi8(cover, zero));
    } else if (_mm256_testc_si256(block, alpha_bits)) {
      // The test above holds when no bit of alpha_bits is missing from the block, that is, when
      // all eight alphas are 255.
      _mm256_storeu_si256(target, block);
      continue;
    }
    const Wide below = _mm256_loadu_si256(target);
    _mm256_storeu_si256(target,
                        _mm256_packus_epi16(OverWide(low, _mm256_unpacklo_epi8(below, zero)),
                                            OverWide(high, _mm256_unpackhi_epi8(below, zero))));
  }
  return i;
}

void PaintPixels(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* source, int) {
  static const bool kWide = platform::HasAvx2();
  // Three stages share the row: eight at a time, then four, then singles. Fifteen pixels with AVX2
  // go as 8 + 4 + 3; without it the first stage does none. The pointers and the remaining count
  // have to move on by the same number.
  size_t i = kWide ? PaintWidePixels(pixels, covers, count, source) : 0;
  const SourceSpan rest = {source + kBytes * i, false, covers ? covers + i : nullptr};
  i += BlockLoop<Over>::Run(pixels + kBytes * i, rest, count - static_cast<int>(i));
  for (; std::cmp_less(i, count); ++i)
    OverOne(pixels + i * kBytes, LoadFour(source + i * kBytes), covers ? covers[i] : kFullCover);
}

// The blend modes of vector_formulas.h on sixteen values at a time, each in a lane of 16 bits.
namespace wide {

[[gnu::target("avx2")]] Wide All(int16_t value) { return _mm256_set1_epi16(value); }
[[gnu::target("avx2")]] Wide Add(Wide a, Wide b) { return _mm256_add_epi16(a, b); }
[[gnu::target("avx2")]] Wide Sub(Wide a, Wide b) { return _mm256_sub_epi16(a, b); }
[[gnu::target("avx2")]] Wide Times(Wide a, Wide b) { return _mm256_mullo_epi16(a, b); }
// Takes sums of products up to 255 * 255; beyond 65407 the added 128 would wrap. Multiply, Darken,
// Lighten and Overlay add their products first and divide once, so they round once.
[[gnu::target("avx2")]] Wide Div(Wide x) { return _mm256_mulhi_epu16(Add(x, All(128)), All(257)); }
[[gnu::target("avx2")]] Wide Mul(Wide a, Wide b) { return MulWide(a, b); }
[[gnu::target("avx2")]] Wide Rest(Wide x) { return _mm256_xor_si256(x, All(kFullCover)); }
// Stops at 0 instead of wrapping, which makes a - Excess(a, b) the smaller of two values and a +
// Excess(b, a) the larger.
[[gnu::target("avx2")]] Wide Excess(Wide a, Wide b) { return _mm256_subs_epu16(a, b); }
// Wants all ones or all zeros in each lane of the condition, as the comparisons give.
[[gnu::target("avx2")]] Wide Choose(Wide condition, Wide yes, Wide no) {
  return _mm256_or_si256(_mm256_and_si256(condition, yes), _mm256_andnot_si256(condition, no));
}
// The share, not yet divided, of the places where just one layer lies: the source outside the
// target's alpha plus the target outside the source's.
[[gnu::target("avx2")]] Wide Apart(Wide s, Wide d, Wide sa, Wide da) {
  return Add(Times(s, Rest(da)), Times(d, Rest(sa)));
}
[[gnu::target("avx2")]] Wide Union(Wide a, Wide b) { return Sub(Add(a, b), Mul(a, b)); }

// Left without a definition, so a formula that has no specialisation below fails to compile when
// WideLoop is used with it.
template <lanes::Formula kFormula>
struct WideFormula;

template <>
struct WideFormula<lanes::Screen> {
  [[gnu::target("avx2")]] static Wide Apply(Wide s, Wide d, Wide, Wide) { return Union(s, d); }
};

template <>
struct WideFormula<lanes::Multiply> {
  [[gnu::target("avx2")]] static Wide Apply(Wide s, Wide d, Wide sa, Wide da) {
    // The sum cannot exceed 255 * 255, as s and d are bounded by their alphas. With s 100, sa 200,
    // d 50 and da 255 it is 5000 + 0 + 2750 = 7750, which divides to 30.
    return Div(Add(Times(s, d), Apart(s, d, sa, da)));
  }
};

template <>
struct WideFormula<lanes::Darken> {
  [[gnu::target("avx2")]] static Wide Apply(Wide s, Wide d, Wide sa, Wide da) {
    const Wide source = Times(s, da);
    // Compares s * da with d * sa, which puts both colours on one scale before the smaller is
    // taken. With both alphas 255, s 100 and d 50 give 25500 and 12750, and the result is 50.
    return Div(Add(Sub(source, Excess(source, Times(d, sa))), Apart(s, d, sa, da)));
  }
};

template <>
struct WideFormula<lanes::Lighten> {
  [[gnu::target("avx2")]] static Wide Apply(Wide s, Wide d, Wide sa, Wide da) {
    const Wide source = Times(s, da);
    // Adding what the target's product has above the source's leaves the larger of the two.
    return Div(Add(Add(source, Excess(Times(d, sa), source)), Apart(s, d, sa, da)));
  }
};

template <>
struct WideFormula<lanes::Overlay> {
  [[gnu::target("avx2")]] static Wide Apply(Wide s, Wide d, Wide sa, Wide da) {
    const Wide twice = Add(d, d);
    // Both branches are computed for all lanes and the one not wanted may wrap: with d 0 and da
    // 255, the product here can reach 510 * 255. Choose drops this branch when twice d is below
    // da; otherwise 2 * (da - d) is at most da and the product fits. In the same way s * twice is
    // kept only where twice is below da.
    const Wide screened = Sub(Times(sa, da), Times(Sub(Add(da, da), twice), Sub(sa, s)));
    const Wide below_half = _mm256_cmpgt_epi16(da, twice);
    return Div(Add(Choose(below_half, Times(s, twice), screened), Apart(s, d, sa, da)));
  }
};

[[gnu::target("avx2")]] Wide Alpha(Wide pixels) {
  constexpr int kAlphaLane = _MM_SHUFFLE(3, 3, 3, 3);
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels, kAlphaLane), kAlphaLane);
}

template <lanes::Formula kFormula>
[[gnu::target("avx2")]] Wide Blend(Wide source, Wide target) {
  return WideFormula<kFormula>::Apply(source, target, Alpha(source), Alpha(target));
}

// Eight pixels at a time, as the narrow blocks do four. A clear source leaves what lies beneath
// it under every one of these modes, so a wide block is passed over only when all of it is clear.
template <lanes::Formula kFormula>
[[gnu::target("avx2")]] int Run(uint8_t* pixels, const SourceSpan& source, int count) {
  constexpr uint64_t kFullWideBlock = UINT64_MAX;
  const Wide zero = _mm256_setzero_si256();
  const Wide spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                       5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  const Wide color = _mm256_set1_epi32(static_cast<int>(LoadWord(source.pixels)));
  int i = 0;
  for (; i + kWideBlock <= count; i += kWideBlock) {
    uint64_t word = kFullWideBlock;
    if (source.covers) std::memcpy(&word, source.covers + i, sizeof word);
    const Wide block =
        source.solid
            ? color
            : _mm256_loadu_si256(reinterpret_cast<const Wide*>(source.pixels + kBytes * i));
    if (word == 0 || _mm256_testz_si256(block, block)) continue;
    Wide low = _mm256_unpacklo_epi8(block, zero), high = _mm256_unpackhi_epi8(block, zero);
    if (word != kFullWideBlock) {
      const Wide cover =
          _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<int64_t>(word)), spread);
      // The cover goes into the source before the formula, alpha included, as in
      // BlendCoveredBlock.
      low = MulWide(low, _mm256_unpacklo_epi8(cover, zero));
      high = MulWide(high, _mm256_unpackhi_epi8(cover, zero));
    }
    auto* target = reinterpret_cast<Wide*>(pixels + kBytes * i);
    const Wide below = _mm256_loadu_si256(target);
    _mm256_storeu_si256(
        target, _mm256_packus_epi16(Blend<kFormula>(low, _mm256_unpacklo_epi8(below, zero)),
                                    Blend<kFormula>(high, _mm256_unpackhi_epi8(below, zero))));
  }
  return i;
}

}  // namespace wide

// The pixels of a group, eight at a time; each answers how many it has done.

[[gnu::target("avx2")]] Wide SpreadWide(const uint8_t* bytes) {
  const Wide spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                       5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<int64_t>(word)), spread);
}

// Eight numbers of 32 bits, each below 256, as eight bytes.
[[gnu::target("avx2")]] void StoreNarrowedWide(uint8_t* bytes, Wide numbers) {
  // Packing works in halves, so the first four bytes end up at the bottom of the lower half and
  // the other four at the bottom of the upper one, which takes two stores.
  const Wide halves = _mm256_packs_epi32(numbers, numbers);
  const Wide packed = _mm256_packus_epi16(halves, halves);
  StoreFour(bytes, _mm256_castsi256_si128(packed));
  StoreFour(bytes + kBlock, _mm256_extracti128_si256(packed, 1));
}

[[gnu::target("avx2")]] int WideLuminosities(const uint8_t* pixels, int count, uint8_t* out) {
  const Wide red_and_blue = _mm256_set1_epi32(kBlueWeight << 16 | kRedWeight);
  const Wide green = _mm256_set1_epi32(kGreenWeight);
  int i = 0;
  for (; i + kWideBlock <= count; i += kWideBlock, pixels += kWideBlock * kBytes) {
    const Wide block = _mm256_loadu_si256(reinterpret_cast<const Wide*>(pixels));
    // Even bytes are red and blue, odd ones green and alpha. The multiply-and-add gives alpha a
    // weight of 0, so it has no part in the sum. The weights add up to 32768, so white gives 255 *
    // 32768 >> 15 = 255, and pure red gives 76, as the shift cuts off the fraction.
    const Wide even = _mm256_and_si256(block, _mm256_set1_epi16(UINT8_MAX));
    const Wide odd = _mm256_srli_epi16(block, 8);
    const Wide sum =
        _mm256_add_epi32(_mm256_madd_epi16(even, red_and_blue), _mm256_madd_epi16(odd, green));
    StoreNarrowedWide(out + i, _mm256_srli_epi32(sum, kLuminosityShift));
  }
  return i;
}

[[gnu::target("avx2")]] int RemoveWideBackdrop(uint8_t* pixels, const uint8_t* backdrop,
                                               const uint8_t* alphas, int count) {
  const Wide zero = _mm256_setzero_si256();
  const Wide alpha_bits = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  int i = 0;
  for (; i + kWideBlock <= count; i += kWideBlock) {
    uint64_t word = 0;
    std::memcpy(&word, alphas + i, sizeof word);
    // Where all eight alphas are 255 nothing of the backdrop shows, so the pixels are the group's
    // own already.
    if (word == UINT64_MAX) continue;
    const Wide alpha = SpreadWide(alphas + i);
    const Wide beneath =
        _mm256_loadu_si256(reinterpret_cast<const Wide*>(backdrop + size_t{kBytes} * i));
    // This is the part of the backdrop that Over let through. With a backdrop of 200 and a group
    // alpha of 128, 200 * 127 / 255 rounds to 100, and a pixel of 160 then gives back 60.
    const Wide showing = _mm256_packus_epi16(
        MulWide(_mm256_unpacklo_epi8(beneath, zero), wide::Rest(_mm256_unpacklo_epi8(alpha, zero))),
        MulWide(_mm256_unpackhi_epi8(beneath, zero),
                wide::Rest(_mm256_unpackhi_epi8(alpha, zero))));
    auto* target = reinterpret_cast<Wide*>(pixels + size_t{kBytes} * i);
    const Wide left = _mm256_subs_epu8(_mm256_loadu_si256(target), showing);
    // Setting alpha to 255 and then taking the smaller of each value and the group's alpha does
    // two things at once: alpha becomes exactly the group's, and a colour left too large by
    // rounding is held to it.
    _mm256_storeu_si256(target, _mm256_min_epu8(_mm256_or_si256(left, alpha_bits), alpha));
  }
  return i;
}

[[gnu::target("avx2")]] int UniteWideAlphas(uint8_t* alphas, const SourceSpan& source, int count) {
  const Wide color = _mm256_set1_epi32(static_cast<int>(LoadWord(source.pixels)));
  const auto load_eight = [](const uint8_t* bytes) {
    return Low(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
  };
  int i = 0;
  for (; i + kWideBlock <= count; i += kWideBlock) {
    const Wide block =
        source.solid
            ? color
            : _mm256_loadu_si256(reinterpret_cast<const Wide*>(source.pixels + kBytes * i));
    const Wide halves =
        _mm256_packs_epi32(_mm256_srli_epi32(block, kAlphaShift), _mm256_setzero_si256());
    // The first four alphas lie in the low half, the next four in the high one.
    Pair painted =
        _mm256_castsi256_si128(_mm256_permute4x64_epi64(halves, _MM_SHUFFLE(3, 1, 2, 0)));
    if (source.covers) painted = Mul(painted, load_eight(source.covers + i));
    // Two alphas unite as a + b - a * b / 255: 128 with 128 gives 256 - 64 = 192, and 255 with
    // anything stays 255.
    const Pair united = Union(painted, load_eight(alphas + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(alphas + i), Pack(united, united));
  }
  return i;
}

template <Formula kFormula>
struct WideLoop {
  static int Run(uint8_t* pixels, const SourceSpan source, int count) {
    static const bool kWide = platform::HasAvx2();
    const int done = kWide ? wide::Run<kFormula>(pixels, source, count) : 0;
    SourceSpan rest = source;
    // A solid source keeps its single pixel in place and null covers stay null; the other pointers
    // move past what the wide loop did. The result counts both loops, so up to three pixels remain
    // for the caller.
    if (!rest.solid) rest.pixels += size_t{kBytes} * done;
    if (rest.covers) rest.covers += done;
    return done + BlockLoop<kFormula>::Run(pixels + size_t{kBytes} * done, rest, count - done);
  }
};

}  // namespace

constexpr SpanKernels kRgbaKernels = {StoreColor,    PaintRuns,   PaintCovers,
                                      PaintCoverBox, PaintPixels, RunBlendMode<WideLoop>};

namespace {

// Each group of three bytes spread over four, the fourth cleared for alpha.
[[gnu::target("ssse3")]] __m128i SpreadColors(__m128i colors) {
  // An index of -1 makes the shuffle write 0, so the alpha can be put in with an or. The last four
  // of the sixteen loaded bytes go unused.
  return _mm_shuffle_epi8(colors,
                          _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
}

// A load of sixteen bytes takes the colours of four pixels, and reads no further than the colours
// of the row's last pixel.
[[gnu::target("ssse3")]] int OpaqueFromRgbGroups(const uint8_t* rgb, int count, uint8_t* rgba) {
  constexpr int kLoadPixels = 6;  // the pixels that a load of sixteen bytes reaches into
  int i = 0;
  // With ten pixels, rounds run at 0 and 4, and the second reads bytes 12 to 27 of 30. At 8 the
  // test fails, and the last two pixels are left over.
  for (; i + kLoadPixels <= count; i += kBlock, rgb += 3 * kBlock, rgba += kBlockBytes)
    Store(rgba, _mm_or_si128(SpreadColors(Load(rgb)), AlphaBits()));
  return i;
}

[[gnu::target("avx2")]] int OpaqueFromRgbWide(const uint8_t* rgb, int count, uint8_t* rgba) {
  constexpr int kLoadPixels = 10;  // the pixels that the second load reaches into
  const Wide spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1,
                                       2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const Wide alpha = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  int i = 0;
  for (; i + kLoadPixels <= count;
       i += kWideBlock, rgb += 3 * kWideBlock, rgba += 2 * kBlockBytes) {
    // Two loads twelve bytes apart put the start of a pixel at the start of each half, as the
    // shuffle cannot carry bytes from one half to the other.
    const Wide colors =
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load(rgb)), Load(rgb + 3 * kBlock), 1);
    _mm256_storeu_si256(reinterpret_cast<Wide*>(rgba),
                        _mm256_or_si256(_mm256_shuffle_epi8(colors, spread), alpha));
  }
  // The pointers already stand behind the wide blocks, and the narrow loop may still take four
  // pixels more.
  return i + OpaqueFromRgbGroups(rgb, count - i, rgba);
}

int OpaqueFromRgbNone(const uint8_t*, int, uint8_t*) { return 0; }

}  // namespace

int OpaqueFromRgb(const uint8_t* rgb, int count, uint8_t* rgba) {
  // Chosen once, on the first call. As the kernels keep their loads within the row, some pixels at
  // its end are left to the caller even when the count is a multiple of four.
  static const auto kKernel = platform::HasAvx2()    ? OpaqueFromRgbWide
                              : platform::HasSsse3() ? OpaqueFromRgbGroups
                                                     : OpaqueFromRgbNone;
  return kKernel(rgb, count, rgba);
}

int RgbaLuminosities(const uint8_t* pixels, int count, uint8_t* out) {
  const __m128i red_and_blue = _mm_set1_epi32(kBlueWeight << 16 | kRedWeight);
  const __m128i green = _mm_set1_epi32(kGreenWeight);
  static const bool kWide = platform::HasAvx2();
  int i = kWide ? WideLuminosities(pixels, count, out) : 0;
  // Goes on where the wide loop stopped; `i` already serves as the index into `out`, so only
  // `pixels` has to be moved.
  for (pixels += size_t{kBytes} * i; i + kBlock <= count; i += kBlock, pixels += kBlockBytes) {
    const Block block = Load(pixels);
    const __m128i even = _mm_and_si128(block, All(UINT8_MAX)), odd = _mm_srli_epi16(block, 8);
    const __m128i sum =
        _mm_add_epi32(_mm_madd_epi16(even, red_and_blue), _mm_madd_epi16(odd, green));
    StoreNarrowed(out + i, _mm_srli_epi32(sum, kLuminosityShift));
  }
  return i;
}

int AddRgbaBackdrop(uint8_t* pixels, const uint8_t* backdrop, uint8_t* alphas, int count) {
  int i = 0;
  for (; i + kBlock <= count; i += kBlock, pixels += kBlockBytes, backdrop += kBlockBytes) {
    // The group's pixels are held in `own`, and their alphas saved, before the backdrop overwrites
    // them in memory; BlendBlock then paints them over it. The alphas are stored ahead of the test
    // for opaque blocks, so those blocks report theirs too.
    const Block own = Load(pixels);
    StoreNarrowed(alphas + i, _mm_srli_epi32(own, kAlphaShift));
    if (IsOpaque(own)) continue;
    Store(pixels, Load(backdrop));
    BlendBlock<Over>(pixels, Low(own), High(own));
  }
  return i;
}

// Undoes AddRgbaBackdrop with the alphas that it saved, by the steps of RemoveWideBackdrop. Both
// pointers move past the wide blocks first, while `alphas` is indexed by `i`.
int RemoveRgbaBackdrop(uint8_t* pixels, const uint8_t* backdrop, const uint8_t* alphas, int count) {
  static const bool kWide = platform::HasAvx2();
  int i = kWide ? RemoveWideBackdrop(pixels, backdrop, alphas, count) : 0;
  pixels += size_t{kBytes} * i;
  backdrop += size_t{kBytes} * i;
  for (; i + kBlock <= count; i += kBlock, pixels += kBlockBytes, backdrop += kBlockBytes) {
    if (LoadWord(alphas + i) == kFullBlock) continue;
    const Block alpha = Spread(alphas + i), beneath = Load(backdrop);
    const Block showing =
        Pack(Mul(Low(beneath), Rest(Low(alpha))), Mul(High(beneath), Rest(High(alpha))));
    Store(pixels,
          _mm_min_epu8(_mm_or_si128(_mm_subs_epu8(Load(pixels), showing), AlphaBits()), alpha));
  }
  return i;
}

int UniteRgbaAlphas(uint8_t* alphas, const SourceSpan& given, int count) {
  // Stores through `alphas`, a byte pointer, might alias the object behind `given`, but cannot
  // reach this copy.
  const SourceSpan source = given;
  static const bool kWide = platform::HasAvx2();
  int i = kWide ? UniteWideAlphas(alphas, source, count) : 0;
  for (; i + kBlock <= count; i += kBlock) {
    const __m128i wide = _mm_srli_epi32(SourceBlock(source, i), kAlphaShift);
    Pair painted = _mm_packs_epi32(wide, wide);
    if (source.covers) painted = Mul(painted, Low(LoadFour(source.covers + i)));
    const Pair united = Union(painted, Low(LoadFour(alphas + i)));
    StoreFour(alphas + i, Pack(united, united));
  }
  return i;
}

// Takes first + step * index for the places from `start` on, holds it between low and high, and
// dithers it to bytes with one threshold for each pixel, shared by its four values.
int ShadeRgba(const ColorRamp& ramp, int start, const uint8_t* thresholds, int count,
              uint8_t* pixels) {
  const auto load = [](const std::array<float, kMaxPixelValues>& values) {
    return _mm_loadu_ps(values.data());
  };
  const __m128 first = load(ramp.first), step = load(ramp.step);
  const __m128 low = load(ramp.low), high = load(ramp.high);
  const __m128 one = _mm_set1_ps(1), to_fixed = _mm_set1_ps(256);
  __m128 index = _mm_set1_ps(static_cast<float>(start));
  // With eight bits of fraction, less 32768 so that packing does not saturate.
  const auto next = [&] {
    const __m128 value =
        _mm_min_ps(_mm_max_ps(_mm_add_ps(first, _mm_mul_ps(step, index)), low), high);
    index = _mm_add_ps(index, one);
    // A value of 255 becomes 65280 in fixed point, more than the signed packing can hold, so 32768
    // is taken off here and put back in next_pair, where the lanes wrap round to the right
    // unsigned number.
    return _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(value, to_fixed)), _mm_set1_epi32(INT16_MIN));
  };
  const auto next_pair = [&](Pair threshold) {
    const __m128i left = next();
    const Pair fixed = Sub(_mm_packs_epi32(left, next()), All(INT16_MIN));
    // The threshold decides the rounding: 100.5 is 25728 in fixed point, so a threshold of 127
    // gives 25855 and thus 100, and one of 128 gives 25856 and thus 101. For a value of 255 the
    // sum reaches 65535 at most, which still fits.
    return _mm_srli_epi16(Add(fixed, threshold), 8);
  };
  int i = 0;
  for (; i + kBlock <= count; i += kBlock, pixels += kBlockBytes) {
    const Block threshold = Spread(thresholds + i);
    // The left pair has a statement of its own because next_pair advances `index`, and the order
    // in which a call's arguments are evaluated is not fixed.
    const Pair left = next_pair(Low(threshold));
    Store(pixels, Pack(left, next_pair(High(threshold))));
  }
  return i;
}

#else

// Without SSE2 the table is empty and the functions report no pixels done, which leaves whole rows
// to their callers.
constexpr SpanKernels kRgbaKernels = {};
int OpaqueFromRgb(const uint8_t*, int, uint8_t*) { return 0; }
int RgbaLuminosities(const uint8_t*, int, uint8_t*) { return 0; }
int AddRgbaBackdrop(uint8_t*, const uint8_t*, uint8_t*, int) { return 0; }
int RemoveRgbaBackdrop(uint8_t*, const uint8_t*, const uint8_t*, int) { return 0; }
int UniteRgbaAlphas(uint8_t*, const SourceSpan&, int) { return 0; }
int ShadeRgba(const ColorRamp&, int, const uint8_t*, int, uint8_t*) { return 0; }

#endif  // __SSE2__

}  // namespace veltrip
