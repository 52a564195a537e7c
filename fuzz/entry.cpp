// The functions that libFuzzer calls, the same in every target.
#include <algorithm>
#include <random>

#include "support.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

constexpr std::string_view kEdgeNumbers[] = {
    "0",          "1",           "-1",        "2",     "3",      "4",      "5",      "7",
    "16",         "33",          "255",       "256",   "32768",  "65536",  "-65536", "16777216",
    "2147483647", "-2147483648", "0.0000001", "1.0e9", "1.0e38", "-1.0e38"};

// Documents are mostly text, in which changing single bytes seldom gives a harmful number.
void ReplaceNumber(std::string& text, std::minstd_rand& random) {
  constexpr std::string_view kNumberBytes = "0123456789.-";
  const size_t space = text.find_first_of(" [", random() % text.size());
  const size_t start = text.find_first_of(kNumberBytes, space);
  if (start == std::string::npos) return;
  text.replace(start, text.find_first_not_of(kNumberBytes, start) - start,
               kEdgeNumbers[random() % std::size(kEdgeNumbers)]);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  std::minstd_rand random(seed);
  if (size == 0 || random() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
  std::string text(veltrip::AsText({data, size}));
  ReplaceNumber(text, random);
  return text.copy(reinterpret_cast<char*>(data), max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veltrip;
  fuzz::StartOnce();
  fuzz::Attempt([&] { fuzz::FuzzOne(AsText({data, size})); });
  return 0;
}
