/*
 * Builds functions from their dictionaries and keeps what the kinds have in common: domain, range
 * and the piecewise-linear form. New runs a fresh FunctionFactory, which picks a class by
 * FunctionType and builds the parts of a stitching function by recursion, while its counters bound
 * the whole tree. The constructor reads Domain and Range, and SettleRange can set the outputs
 * afterwards. GetFuncDig makes the linear form on first use and files it under the bytes of
 * Definition, so that equal functions can share one.
 */
#include "function/uni_func.h"

#include <utility>

#include "function/exponential_function.h"
#include "function/func_dig.h"
#include "function/sampled_function.h"
#include "function/stitching_function.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "runtime/recent_cache.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

// A stitching function may name itself, or name the same functions over and over.
constexpr int kMaxNesting = 32;
// The nesting limit alone is not enough: a function that names itself twice doubles at each level,
// which makes 2^31 functions at level 32.
constexpr int kMaxFunctions = 65536;
constexpr size_t kMaxSampleBytes = size_t{1} << 26;

// Documents repeat one gradient in many shadings, each with a function of its own, so the forms of
// recent functions are kept by their definitions. A long definition is not worth keeping, and it
// bounds the size of its form.
constexpr size_t kSharedForms = 8;
constexpr size_t kLongestSharedDefinition = 16 * 1024;
using SharedForms = RecentCache<std::string, std::shared_ptr<const FuncDig>, kSharedForms>;
// constinit demands static initialisation, so nothing here depends on the order in which source
// files are initialised.
constinit ThreadVar<SharedForms> shared_forms;

void AppendIntervals(std::span<const Interval> intervals, std::string& out) {
  out.append(reinterpret_cast<const char*>(intervals.data()), intervals.size_bytes());
}

class FunctionFactory {
 public:
  Ref<UniFunc> Build(UniDict& dict, int depth) {
    if (depth > kMaxNesting || ++n_built_ > kMaxFunctions) ERR_Raise(FunctionError::invalidobject);
    // A missing type reads as -1 and, like kCalculator, ends in the default case.
    switch (static_cast<FunctionType>(dict.GetInt("FunctionType", -1))) {
      case FunctionType::kSampled:
        return BuildSampled(dict);
      case FunctionType::kExponential:
        return Make<UniFunc2>(dict);
      case FunctionType::kStitching:
        return Make<UniFunc3>(dict, BuildParts(dict, depth));
      default:
        ERR_Raise(FunctionError::invalidobject);
    }
  }

 private:
  Ref<UniFunc> BuildSampled(UniDict& dict) {
    Ref<UniFunc0> function = Make<UniFunc0>(dict);
    // The total covers the sampled functions of one tree together, so many small tables count like
    // one large one.
    sample_bytes_ += function->GetDataSize();
    if (sample_bytes_ > kMaxSampleBytes) ERR_Raise(FunctionError::invalidobject);
    return function;
  }

  std::vector<Ref<UniFunc>> BuildParts(UniDict& dict, int depth) {
    std::vector<Ref<UniFunc>> parts;
    const int count = dict.Count("Functions");
    for (int i = 0; i < count; ++i) {
      const Ref<UniDict> part = dict.GetDictAt("Functions", i);
      if (!part) ERR_Raise(Error::SyntaxError);
      parts.push_back(Build(*part, depth + 1));
    }
    return parts;
  }

  int n_built_ = 0;
  size_t sample_bytes_ = 0;
};

}  // namespace

Ref<UniFunc> UniFunc::New(UniDict& dict) { return FunctionFactory().Build(dict, 1); }

UniFunc::UniFunc(UniDict& dict, FunctionType type)
    : UniFunc(type, ReadIntervals(dict, "Domain"), ReadIntervals(dict, "Range")) {}

// The base class is initialised first, so it reads domain.size() before domain is moved into its
// member.
UniFunc::UniFunc(FunctionType type, std::vector<Interval> domain, std::vector<Interval> range)
    : Function(SaturateCast<int>(domain.size()), 0),
      type_(type),
      domain_(std::move(domain)),
      range_(std::move(range)) {
  if (domain_.empty()) ERR_Raise(FunctionError::invalidobject);
  // These kinds take their number of outputs from Range and cannot do without it; for the others
  // it stays 0 until SettleRange sets it.
  if (type == FunctionType::kSampled || type == FunctionType::kCalculator) {
    if (range_.empty()) ERR_Raise(FunctionError::invalidobject);
    SetNOutput(SaturateCast<int>(range_.size()));
  }
}

std::vector<Interval> UniFunc::ReadIntervals(UniDict& dict, std::string_view key) {
  const std::vector<double> ends = dict.GetNumbers(key);
  if (ends.size() % 2 != 0) ERR_Raise(FunctionError::invalidobject);
  std::vector<Interval> intervals(ends.size() / 2);
  // The numbers 0 1 -1 1 become {0, 1} and {-1, 1}.
  for (size_t i = 0; i < intervals.size(); ++i) intervals[i] = {ends[2 * i], ends[2 * i + 1]};
  return intervals;
}

void UniFunc::SettleRange(std::vector<Interval> natural) {
  // The size is read before natural may be moved from. Afterwards range_ has one interval for each
  // output, as ClampToRange needs.
  SetNOutput(SaturateCast<int>(natural.size()));
  if (range_.size() != natural.size()) range_ = std::move(natural);
}

void UniFunc::ClampToRange(double* out) const {
  for (size_t i = 0; i < range_.size(); ++i) out[i] = range_[i].Clamp(out[i]);
}

std::string UniFunc::Definition() const {
  std::string rest;
  DescribeRest(rest);
  if (rest.empty()) return {};
  std::string definition(1, static_cast<char>(type_));
  // Without the counts, one domain and two range intervals could give the same bytes as two and
  // one.
  const size_t counts[] = {domain_.size(), range_.size()};
  definition.append(reinterpret_cast<const char*>(counts), sizeof counts);
  AppendIntervals(domain_, definition);
  AppendIntervals(range_, definition);
  return definition + rest;
}

const std::shared_ptr<const FuncDig>& UniFunc::GetFuncDig() {
  if (digitised_) return digitised_;
  const auto make = [this] { return std::make_shared<const FuncDig>(FuncDig::Of(*this)); };
  const std::string definition = Definition();
  if (definition.empty() || definition.size() > kLongestSharedDefinition) {
    digitised_ = make();
  } else {
    digitised_ = shared_forms.Get().FindOrMake(definition, make);
    digitised_is_shared_ = true;
  }
  return digitised_;
}

}  // namespace veltrip
