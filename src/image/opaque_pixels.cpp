#include "image/opaque_pixels.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <tmmintrin.h>
#endif

namespace veltrip {

#if defined(__x86_64__)

namespace {

// Asked by hand, because the compiler's own test runs code when the library is loaded.
bool HasSsse3() {
  unsigned unused = 0;
  unsigned features = 0;
  return __get_cpuid(1, &unused, &unused, &features, &unused) && (features & bit_SSSE3) != 0;
}

[[gnu::target("ssse3")]] int CopyOpaqueGroups(const uint8_t* rgba, uint8_t* rgb, int count) {
  constexpr int kGroupSize = 16;
  constexpr int kAlphaBytes = 0x8888;
  const __m128i colors = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const auto* in = reinterpret_cast<const __m128i*>(rgba);
  auto* out = reinterpret_cast<__m128i*>(rgb);
  int done = 0;
  for (; done + kGroupSize <= count; done += kGroupSize, in += 4, out += 3) {
    __m128i a = _mm_loadu_si128(in);
    __m128i b = _mm_loadu_si128(in + 1);
    __m128i c = _mm_loadu_si128(in + 2);
    __m128i d = _mm_loadu_si128(in + 3);
    const int full_bytes = _mm_movemask_epi8(_mm_cmpeq_epi8(a & b & c & d, _mm_set1_epi8(-1)));
    if ((full_bytes & kAlphaBytes) != kAlphaBytes) break;
    // Each vector now holds 12 bytes, and the four are joined into three.
    a = _mm_shuffle_epi8(a, colors);
    b = _mm_shuffle_epi8(b, colors);
    c = _mm_shuffle_epi8(c, colors);
    d = _mm_shuffle_epi8(d, colors);
    _mm_storeu_si128(out, a | _mm_slli_si128(b, 12));
    _mm_storeu_si128(out + 1, _mm_srli_si128(b, 4) | _mm_slli_si128(c, 8));
    _mm_storeu_si128(out + 2, _mm_srli_si128(c, 8) | _mm_slli_si128(d, 4));
  }
  return done;
}

}  // namespace

int CopyOpaqueRgb(const uint8_t* rgba, uint8_t* rgb, int count) {
  static const bool has_ssse3 = HasSsse3();
  return has_ssse3 ? CopyOpaqueGroups(rgba, rgb, count) : 0;
}

#else

int CopyOpaqueRgb(const uint8_t* /*rgba*/, uint8_t* /*rgb*/, int /*count*/) { return 0; }

#endif

}  // namespace veltrip
