// Function dictionaries written in place, for the tests of functions, colour spaces and shadings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "function/calculator_function.h"
#include "support/test_support.h"

namespace veltrip {

using Numbers = std::vector<double>;
using Keys = std::map<std::string, Numbers, std::less<>>;

// Each value is a list of numbers, and a scalar is the first of its list. Count and GetDictAt
// ignore the key they are given, so `functions` answers whichever array is asked for.
class TestDict final : public UniDict {
  GCO_CLASS(TestDict, UniDict);

 public:
  explicit TestDict(Keys keys) : keys(std::move(keys)) {}

  int GetInt(std::string_view key, int fallback) override {
    return static_cast<int>(GetNumber(key, fallback));
  }
  double GetNumber(std::string_view key, double fallback) override {
    // A key that is present must have at least one number, because the fallback serves only for an
    // absent key.
    return keys.contains(key) ? GetNumbers(key)[0] : fallback;
  }
  Numbers GetNumbers(std::string_view key) override {
    return keys.contains(key) ? keys.find(key)->second : Numbers();
  }
  int Count(std::string_view) override { return static_cast<int>(functions.size()); }
  Ref<UniDict> GetDictAt(std::string_view, int index) override { return functions[index]; }
  Ref<FFs> GetStream() override { return StreamOf(samples); }

  Keys keys;
  std::vector<Ref<TestDict>> functions;
  std::string samples;
};

// In each of these, `keys` wins over what the helper fills in.
inline Ref<TestDict> Power(Numbers c0, Numbers c1, double exponent = 1, Keys keys = {}) {
  // Insert leaves a key that is already there untouched, which is how the caller's entries win:
  // passing Domain {0, 2} keeps it over {0, 1}.
  keys.insert(
      {{"FunctionType", {2}}, {"Domain", {0, 1}}, {"C0", c0}, {"C1", c1}, {"N", {exponent}}});
  return Make<TestDict>(keys);
}

inline Ref<TestDict> Sampled(std::string samples, Keys keys = {}) {
  // Size counts bytes, which equals samples only at 8 bits each with one input and one output; for
  // other layouts pass Size in `keys`. It is taken before the string is moved away below.
  keys.insert({{"FunctionType", {0}},
               {"Domain", {0, 1}},
               {"Range", {0, 1}},
               {"BitsPerSample", {8}},
               {"Size", {static_cast<double>(samples.size())}}});
  Ref<TestDict> dict = Make<TestDict>(keys);
  dict->samples = std::move(samples);
  return dict;
}

inline Ref<TestDict> Stitched(std::vector<Ref<TestDict>> functions, Numbers bounds,
                              Keys keys = {}) {
  Numbers encode;
  // One pair for each function, so two functions give 0 1 0 1. The count has to be read before
  // `functions` is moved from.
  for (size_t i = 0; i < functions.size(); ++i) encode.insert(encode.end(), {0, 1});
  keys.insert({{"FunctionType", {3}}, {"Domain", {0, 1}}, {"Bounds", bounds}, {"Encode", encode}});
  Ref<TestDict> dict = Make<TestDict>(keys);
  dict->functions = std::move(functions);
  return dict;
}

inline Ref<Function> FunctionOf(const Ref<TestDict>& dict) { return UniFunc::New(*dict); }

// With inputs and outputs in 0..1.
inline Ref<Function> Calculator(int n_inputs, int n_outputs, std::string_view program) {
  Keys keys;
  // Even places get 0 and odd ones 1, so two inputs give 0 1 0 1. With no inputs the key is never
  // created.
  for (int i = 0; i < 2 * n_inputs; ++i) keys["Domain"].push_back(i % 2);
  for (int i = 0; i < 2 * n_outputs; ++i) keys["Range"].push_back(i % 2);
  return UniFunc4::New(*Make<TestDict>(keys), program);
}

}  // namespace veltrip
