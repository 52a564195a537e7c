// The description of one smooth shading, which the PDF and PostScript sides fill from their
// dictionaries and the painters read. It also holds the extent: the area left to paint.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "color/clr.h"
#include "function/function.h"
#include "geometry/matrix.h"
#include "shading/shader_data.h"

namespace veltrip {

class MeshRows;

struct ShaderError {
  static constexpr ErrorCode SyntaxError{"SyntaxError"};
};

enum class ShadingType : int32_t {
  kFunctional = 1,
  kAxial = 2,
  kRadial = 3,
  kFreeForm = 4,
  kLattice = 5,
  kCoons = 6,
  kTensor = 7,
};

// The components of a colour, followed by its alpha where the shading has one.
using ShadeColor = std::array<double, kMaxFunctionOutputs>;

// In shading space.
struct ShadeExtent {
  enum class State : uint8_t { kUnbounded, kEmpty, kBounded };

  State state = State::kUnbounded;
  GxRect rect;  // normalised when bounded, otherwise zeros
  // What can be seen in device space, where that is known: under a matrix that all but folds
  // shading space, far less than `rect` shows.
  std::optional<GxRect> device;

  bool IsEmpty() const { return state == State::kEmpty; }
  bool IsBounded() const { return state == State::kBounded; }
};

class ShaderSpec : public Generic {
  GCO_CLASS(ShaderSpec, Generic);

 public:
  // The array under a key (no slash), with booleans as 1 and 0; none when the key is absent.
  virtual std::optional<std::vector<double>> GetNumbers(std::string_view key) = 0;
  // "BitsPerFlag", "BitsPerCoordinate", "BitsPerComponent" or "VerticesPerRow".
  virtual int GetInt(std::string_view key) = 0;
  // From shading space to device space, for the painting under way.
  virtual GxMatrix GetMatrix() const = 0;
  // Whether colours carry an alpha value after their components.
  virtual bool HasAlpha() const { return false; }
  // For a triangle mesh that is painted again and again under the same matrix, as in each band of
  // a page, where its triangles lie; made once, on the first call. Null for the others.
  virtual const MeshRows* GetMeshRows() { return nullptr; }

  ShadingType GetType() const { return type_; }
  Clr& GetColorSpace() const { return *color_space_; }
  int GetNComponents() const { return color_space_->GetNComponents(); }
  // The components and, where there is one, the alpha.
  int NColorValues() const { return GetNComponents() + (HasAlpha() ? 1 : 0); }
  // Normalised.
  const std::optional<GxRect>& GetBBox() const { return bbox_; }
  int NFunctions() const { return static_cast<int>(functions_.size()); }
  std::span<const Ref<Function>> GetFunctions() const { return functions_; }
  // The numbers of a mesh; empty for the other types.
  const ShaderData& GetData() const { return data_; }

  // The first `count` numbers under the key, or the type's default for Domain, Matrix and Extend.
  // Too few raise the shading error "SyntaxError".
  std::vector<double> GetNumbersOr(std::string_view key, size_t count);

  // What the functions' evaluations have taken so far, with those that convert the colour space's
  // colours, as Function::WorkDone.
  uint64_t FunctionWork() const;
  // Runs the one function, or each of several for one value apiece.
  ShadeColor EvaluateColor(std::span<const double> inputs) const;
  ShadeColor EvaluateColor(double t) const { return EvaluateColor(std::span(&t, 1)); }
  // Converts in place to a device model, or for any other to the resolved values of the space. The
  // alpha moves behind the new components. Answers the number of values, the alpha included.
  int ConvertColor(ShadeColor& color, ColorModel model) const;

  // Back to the BBox, or to unbounded without one.
  void ResetExtent();
  // These narrow the extent, and answer whether anything is left of it.
  bool ClipExtent(const GxRect& rect);
  // Also keeps the device rectangle, as NoteDeviceArea does.
  bool ClipExtentDevice(const GxRect& device_rect);
  // Keeps a rectangle in device space outside which nothing can be seen, for painters that can
  // make use of it.
  void NoteDeviceArea(const GxRect& device_rect);
  const ShadeExtent& GetExtent() const { return extent_; }
  // Puts back what GetExtent answered.
  void SetExtent(const ShadeExtent& extent) { extent_ = extent; }
  // None unless the extent is bounded.
  std::optional<std::array<GxPoint, 4>> GetDeviceCorners() const;

 protected:
  // A BBox of four zeros counts as none.
  ShaderSpec(ShadingType type, Ref<Clr> color_space, const GxRect& bbox,
             std::vector<Ref<Function>> functions);

  void SetData(ShaderData data) { data_ = std::move(data); }

 private:
  ShadingType type_ = ShadingType::kFunctional;
  Ref<Clr> color_space_;
  std::optional<GxRect> bbox_;
  std::vector<Ref<Function>> functions_;
  ShaderData data_;
  ShadeExtent extent_;
};

}  // namespace veltrip
