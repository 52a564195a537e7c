// A function that a dictionary defines, and the factory for the sampled, exponential and stitching
// kinds. Everything is read at creation; the dictionary is not kept.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "function/function.h"
#include "function/interval.h"
#include "function/uni_dict.h"

namespace veltrip {

class FuncDig;

enum class FunctionType : int32_t {
  kSampled = 0,
  kExponential = 2,
  kStitching = 3,
  kCalculator = 4,
};

class UniFunc : public Function {
  GCO_CLASS(UniFunc, Function);

 public:
  // By FunctionType 0, 2 or 3. Any other, and any fault of the dictionary, raises "invalidobject".
  static Ref<UniFunc> New(UniDict& dict);

  FunctionType GetType() const { return type_; }
  std::span<const Interval> GetDomain() const { return domain_; }
  std::span<const Interval> GetRange() const { return range_; }

  // The piecewise-linear form of a one-input function, made on first use. Functions defined alike
  // share it.
  const std::shared_ptr<const FuncDig>& GetFuncDig();
  // Whether that form is one that functions defined alike share.
  bool SharesFuncDig() {
    GetFuncDig();
    return digitised_is_shared_;
  }

 protected:
  // Reads Domain and Range. A kind that may lack Range calls SettleRange afterwards.
  UniFunc(UniDict& dict, FunctionType type);

  // Sets the number of outputs; `natural` stands in for a Range of another length.
  void SettleRange(std::vector<Interval> natural);
  void ClampToRange(double* out) const;

  // An array of low and high ends; an odd length raises "invalidobject".
  static std::vector<Interval> ReadIntervals(UniDict& dict, std::string_view key);

  // Appends to `out` all that decides the outputs besides the kind, domain and range. A kind that
  // appends nothing is never taken to be defined like another.
  virtual void DescribeRest(std::string& /*out*/) const {}

 private:
  // All that decides the outputs, or nothing where that is unknown.
  std::string Definition() const;

  UniFunc(FunctionType type, std::vector<Interval> domain, std::vector<Interval> range);

  FunctionType type_ = FunctionType::kSampled;
  std::vector<Interval> domain_;
  std::vector<Interval> range_;
  std::shared_ptr<const FuncDig> digitised_;
  bool digitised_is_shared_ = false;
};

}  // namespace veltrip
