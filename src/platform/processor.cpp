#include "platform/processor.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace veltrip::platform {

#if defined(__x86_64__)

namespace {

// Asked by hand, because the compiler's own test runs code when the library is loaded.
bool AskSsse3() {
  unsigned unused = 0;
  unsigned features = 0;
  return __get_cpuid(1, &unused, &unused, &features, &unused) && (features & bit_SSSE3) != 0;
}

bool AskAvx2() {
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

}  // namespace

bool HasSsse3() {
  static const bool answer = AskSsse3();
  return answer;
}

bool HasAvx2() {
  static const bool answer = AskAvx2();
  return answer;
}

#else

bool HasSsse3() { return false; }
bool HasAvx2() { return false; }

#endif

}  // namespace veltrip::platform
