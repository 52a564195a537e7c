/*
 * Converts the numbers under a key to int one by one; an absent key gives none.
 */
#include "function/uni_dict.h"

#include "runtime/numeric.h"

namespace veltrip {

std::vector<int> UniDict::GetInts(std::string_view key) {
  std::vector<int> integers;
  for (const double number : GetNumbers(key)) integers.push_back(SaturateCast<int>(number));
  return integers;
}

}  // namespace veltrip
