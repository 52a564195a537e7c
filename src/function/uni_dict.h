// The read-only view of a function dictionary through which one set of function classes reads both
// PDF and PostScript. Keys have no leading slash. A value of the wrong type is the view's error.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/object.h"

namespace veltrip {

class FFs;

class UniDict : public Generic {
  GCO_CLASS(UniDict, Generic);

 public:
  virtual int GetInt(std::string_view key, int fallback) = 0;
  virtual double GetNumber(std::string_view key, double fallback) = 0;
  // Empty when the key is absent.
  virtual std::vector<double> GetNumbers(std::string_view key) = 0;
  // The length of the array under the key; 0 when absent.
  virtual int Count(std::string_view key) = 0;
  // A view of an element of that array; null when it is missing.
  virtual Ref<UniDict> GetDictAt(std::string_view key, int index) = 0;
  // The samples of a sampled function, open for reading; null when there are none.
  virtual Ref<FFs> GetStream() = 0;

  // GetNumbers, truncated.
  std::vector<int> GetInts(std::string_view key);
};

}  // namespace veltrip
