// The formulas of blend_formulas.h on eight 8-bit values at a time, each in a lane of 16 bits, with
// the instructions that every x86-64 processor has. Applied to the alphas, each gives their union.
#pragma once

#ifdef __SSE2__

#include <emmintrin.h>

#include <cstring>

#include "raster/agg/blend_ops.h"

namespace veltrip::lanes {

using Lanes = __m128i;

inline uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// These move the first four bytes of a register.
inline __m128i LoadFour(const uint8_t* bytes) {
  return _mm_cvtsi32_si128(static_cast<int>(LoadWord(bytes)));
}
inline void StoreFour(uint8_t* bytes, __m128i packed) {
  const int word = _mm_cvtsi128_si32(packed);
  std::memcpy(bytes, &word, sizeof word);
}

// The two halves of sixteen bytes, and back.
inline Lanes Low(__m128i packed) { return _mm_unpacklo_epi8(packed, _mm_setzero_si128()); }
inline Lanes High(__m128i packed) { return _mm_unpackhi_epi8(packed, _mm_setzero_si128()); }
inline __m128i Pack(Lanes low, Lanes high) { return _mm_packus_epi16(low, high); }

inline Lanes All(int16_t value) { return _mm_set1_epi16(value); }

// Sums and products wrap, which is harmless wherever the final result is in range.
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_epi16(a, b); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_epi16(a, b); }
inline Lanes Times(Lanes a, Lanes b) { return _mm_mullo_epi16(a, b); }
inline Lanes Div(Lanes x) { return _mm_mulhi_epu16(Add(x, All(128)), All(257)); }
inline Lanes Mul(Lanes a, Lanes b) { return Div(Times(a, b)); }
inline Lanes Rest(Lanes x) { return _mm_xor_si128(x, All(kFullCover)); }
inline Lanes Excess(Lanes a, Lanes b) { return _mm_subs_epu16(a, b); }
inline Lanes Choose(Lanes condition, Lanes yes, Lanes no) {
  return _mm_or_si128(_mm_and_si128(condition, yes), _mm_andnot_si128(condition, no));
}

// The values of source and destination, and in each lane the alpha of its pixel.
using Formula = Lanes (*)(Lanes s, Lanes d, Lanes sa, Lanes da);

inline Lanes Apart(Lanes s, Lanes d, Lanes sa, Lanes da) {
  return Add(Times(s, Rest(da)), Times(d, Rest(sa)));
}
inline Lanes Union(Lanes a, Lanes b) { return Sub(Add(a, b), Mul(a, b)); }

inline Lanes Over(Lanes s, Lanes d, Lanes sa, Lanes) { return Add(s, Mul(d, Rest(sa))); }
inline Lanes Screen(Lanes s, Lanes d, Lanes, Lanes) { return Union(s, d); }

inline Lanes Multiply(Lanes s, Lanes d, Lanes sa, Lanes da) {
  return Div(Add(Times(s, d), Apart(s, d, sa, da)));
}

inline Lanes Darken(Lanes s, Lanes d, Lanes sa, Lanes da) {
  const Lanes source = Times(s, da);
  return Div(Add(Sub(source, Excess(source, Times(d, sa))), Apart(s, d, sa, da)));
}

inline Lanes Lighten(Lanes s, Lanes d, Lanes sa, Lanes da) {
  const Lanes source = Times(s, da);
  return Div(Add(Add(source, Excess(Times(d, sa), source)), Apart(s, d, sa, da)));
}

inline Lanes Overlay(Lanes s, Lanes d, Lanes sa, Lanes da) {
  const Lanes twice = Add(d, d);
  const Lanes screened = Sub(Times(sa, da), Times(Sub(Add(da, da), twice), Sub(sa, s)));
  return Div(
      Add(Choose(_mm_cmplt_epi16(twice, da), Times(s, twice), screened), Apart(s, d, sa, da)));
}

// Runs Loop<formula>::Run for a blend mode that has a formula here, and answers what that does;
// 0 for any other operation.
template <template <Formula> typename Loop>
int RunBlendMode(BlendOp op, uint8_t* pixels, const SourceSpan& source, int count) {
  switch (op) {
    case BlendOp::kMultiply:
      return Loop<Multiply>::Run(pixels, source, count);
    case BlendOp::kScreen:
      return Loop<Screen>::Run(pixels, source, count);
    case BlendOp::kOverlay:
      return Loop<Overlay>::Run(pixels, source, count);
    case BlendOp::kDarken:
      return Loop<Darken>::Run(pixels, source, count);
    case BlendOp::kLighten:
      return Loop<Lighten>::Run(pixels, source, count);
    default:
      return 0;
  }
}

}  // namespace veltrip::lanes

#endif  // __SSE2__
