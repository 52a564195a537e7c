/*
 * Answers the painters' questions about a shading: its numbers, its colours and the area left to
 * paint. Colours are evaluated from the functions into a fixed array, then converted in place
 * through the colour space. The extent starts at the BBox, or unbounded, and clips only narrow it;
 * once empty, it stays so until it is reset or put back.
 */
#include "shading/shader_spec.h"

#include <algorithm>
#include <utility>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

// A key without a default gives an empty list, which GetNumbersOr turns into an error, so a mesh
// has to bring its own Decode.
std::vector<double> DefaultNumbers(ShadingType type, std::string_view key) {
  if (type == ShadingType::kFunctional) {
    if (key == "Domain") return {0, 1, 0, 1};
    if (key == "Matrix") return {1, 0, 0, 1, 0, 0};
  } else if (type == ShadingType::kAxial || type == ShadingType::kRadial) {
    if (key == "Domain") return {0, 1};
    if (key == "Extend") return {0, 0};
  }
  return {};
}

}  // namespace

ShaderSpec::ShaderSpec(ShadingType type, Ref<Clr> color_space, const GxRect& bbox,
                       std::vector<Ref<Function>> functions)
    : type_(type),
      color_space_(CLR_Unshared(std::move(color_space))),
      functions_(std::move(functions)) {
  // Several functions write one value each into a ShadeColor, so there may not be more of them
  // than it has room for.
  if (type < ShadingType::kFunctional || type > ShadingType::kTensor ||
      functions_.size() > kMaxFunctionOutputs) {
    ERR_Raise(ShaderError::SyntaxError);
  }
  if (bbox != GxRect{}) bbox_ = bbox.Normalized();
  ResetExtent();
}

std::vector<double> ShaderSpec::GetNumbersOr(std::string_view key, size_t count) {
  std::optional<std::vector<double>> given = GetNumbers(key);
  std::vector<double> numbers = given ? std::move(*given) : DefaultNumbers(type_, key);
  // A given array that is too short is an error and is not filled up from the defaults; surplus
  // numbers are dropped.
  if (numbers.size() < count) ERR_Raise(ShaderError::SyntaxError);
  numbers.resize(count);
  return numbers;
}

uint64_t ShaderSpec::FunctionWork() const {
  uint64_t work = color_space_->FunctionWork();
  for (const Ref<Function>& function : functions_) work += function->WorkDone();
  return work;
}

// One function fills as many values as it has outputs, while function i of several fills value i
// alone. Values that no function writes stay 0.
ShadeColor ShaderSpec::EvaluateColor(std::span<const double> inputs) const {
  ShadeColor color = {};
  for (size_t i = 0; i < functions_.size(); ++i) {
    Function& function = *functions_[i];
    function.Evaluate(inputs,
                      std::span(color).subspan(i, functions_.size() == 1 ? function.NOutput() : 1));
  }
  return color;
}

int ShaderSpec::ConvertColor(ShadeColor& color, ColorModel model) const {
  // The alpha is saved first because the conversion writes over the array. From RGB to CMYK, index
  // 3 holds the alpha before and K after, and the alpha moves to index 4.
  const double alpha = color[GetNComponents()];
  // This changes the state of the colour space, although the method is const.
  color_space_->SetColorMode(ColorMode::kFill);
  color_space_->SetValues(std::span(color).first(GetNComponents()));
  int count = color_space_->GetColor(model, color);
  if (HasAlpha()) color[count++] = alpha;
  for (double& value : std::span(color).first(count)) value = ClampUnit(value);
  return count;
}

void ShaderSpec::ResetExtent() {
  extent_ = {};
  if (bbox_) ClipExtent(*bbox_);
}

bool ShaderSpec::ClipExtent(const GxRect& rect) {
  if (extent_.IsEmpty()) return false;
  // An unbounded extent takes the rectangle whole. The device area is carried over while something
  // is left, and dropped once the extent is empty.
  const GxRect left =
      extent_.IsBounded() ? extent_.rect.Intersect(rect.Normalized()) : rect.Normalized();
  extent_ = left.IsEmpty() ? ShadeExtent{ShadeExtent::State::kEmpty, {}}
                           : ShadeExtent{ShadeExtent::State::kBounded, left, extent_.device};
  return extent_.IsBounded();
}

bool ShaderSpec::ClipExtentDevice(const GxRect& device_rect) {
  const std::optional<GxMatrix> from_device = GetMatrix().TryInverse();
  // The box round a turned or slanted device rectangle covers more than can be seen, so the
  // rectangle itself is kept too. That comes after the clip, since NoteDeviceArea ignores an
  // extent that is not bounded.
  if (!ClipExtent(from_device ? from_device->TransformBBox(device_rect) : GxRect{})) return false;
  NoteDeviceArea(device_rect);
  return true;
}

void ShaderSpec::NoteDeviceArea(const GxRect& device_rect) {
  if (!extent_.IsBounded()) return;
  const GxRect rect = device_rect.Normalized();
  extent_.device = extent_.device ? extent_.device->Intersect(rect) : rect;
}

// Each corner goes through the matrix by itself, so the four points may form a slanted shape where
// a box would lose the slant.
std::optional<std::array<GxPoint, 4>> ShaderSpec::GetDeviceCorners() const {
  if (!extent_.IsBounded()) return std::nullopt;
  std::array<GxPoint, 4> corners = extent_.rect.Corners();
  GetMatrix().TransformPoints(corners);
  return corners;
}

}  // namespace veltrip
