#include "image/opaque_pixels.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace veltrip {

#if defined(__x86_64__)

namespace {

using CopyKernel = int (*)(const uint8_t* rgba, uint8_t* rgb, int count);

// Asked by hand, because the compiler's own test runs code when the library is loaded.
bool HasSsse3() {
  unsigned unused = 0;
  unsigned features = 0;
  return __get_cpuid(1, &unused, &unused, &features, &unused) && (features & bit_SSSE3) != 0;
}

// The processor must have the instructions, and the system must keep the wide registers.
bool HasAvx2() {
  constexpr unsigned kWideRegisters = 0x6;  // the SSE and AVX states
  unsigned unused = 0;
  unsigned features = 0;
  if (!__get_cpuid(1, &unused, &unused, &features, &unused)) return false;
  if ((features & bit_OSXSAVE) == 0 || (features & bit_AVX) == 0) return false;
  unsigned saved = 0;
  unsigned saved_high = 0;
  __asm__("xgetbv" : "=a"(saved), "=d"(saved_high) : "c"(0));
  if ((saved & kWideRegisters) != kWideRegisters) return false;
  unsigned extended = 0;
  return __get_cpuid_count(7, 0, &unused, &extended, &unused, &unused) &&
         (extended & bit_AVX2) != 0;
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

// Twice the groups at once. Each vector packs its 24 bytes of colour at its start, and is stored
// over the 8 bytes that the previous one left over; the last is stored in two parts.
[[gnu::target("avx2")]] int CopyOpaqueWideGroups(const uint8_t* rgba, uint8_t* rgb, int count) {
  constexpr int kGroupSize = 32;
  constexpr unsigned kAlphaBytes = 0x88888888;
  constexpr int kColorBytes = 24;
  const __m256i colors = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const auto* in = reinterpret_cast<const __m256i*>(rgba);
  int done = 0;
  for (; done + kGroupSize <= count; done += kGroupSize, in += 4, rgb += 4 * kColorBytes) {
    __m256i a = _mm256_loadu_si256(in);
    __m256i b = _mm256_loadu_si256(in + 1);
    __m256i c = _mm256_loadu_si256(in + 2);
    __m256i d = _mm256_loadu_si256(in + 3);
    const auto full_bytes = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(a & b & c & d, _mm256_set1_epi8(-1))));
    if ((full_bytes & kAlphaBytes) != kAlphaBytes) break;
    a = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(a, colors), together);
    b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(b, colors), together);
    c = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(c, colors), together);
    d = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(d, colors), together);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb + kColorBytes), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb + 2 * kColorBytes), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * kColorBytes), _mm256_castsi256_si128(d));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 3 * kColorBytes + 16),
                     _mm256_extracti128_si256(d, 1));
  }
  return done;
}

// The narrow groups finish what the wide ones leave.
[[gnu::target("avx2")]] int CopyOpaqueWide(const uint8_t* rgba, uint8_t* rgb, int count) {
  const int wide = CopyOpaqueWideGroups(rgba, rgb, count);
  return wide + CopyOpaqueGroups(rgba + 4 * wide, rgb + 3 * wide, count - wide);
}

int CopyNone(const uint8_t* /*rgba*/, uint8_t* /*rgb*/, int /*count*/) { return 0; }

CopyKernel ChooseKernel() {
  if (HasAvx2()) return CopyOpaqueWide;
  return HasSsse3() ? CopyOpaqueGroups : CopyNone;
}

}  // namespace

int CopyOpaqueRgb(const uint8_t* rgba, uint8_t* rgb, int count) {
  static const CopyKernel kernel = ChooseKernel();
  return kernel(rgba, rgb, count);
}

#else

int CopyOpaqueRgb(const uint8_t* /*rgba*/, uint8_t* /*rgb*/, int /*count*/) { return 0; }

#endif

}  // namespace veltrip
