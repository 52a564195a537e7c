// The vertices or patches of a mesh shading as plain numbers, in the order of the document:
// a flag where the type has one, then coordinates, then colour values.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace veltrip {

class ShaderSpec;

class ShaderData {
 public:
  // A mesh is cut after so many values, and so much packed data is all that it can use.
  static constexpr size_t kMaxValues = size_t{1} << 21;
  static constexpr size_t kMaxPackedBytes = kMaxValues * sizeof(uint32_t);

  ShaderData() = default;
  explicit ShaderData(std::vector<double> values) : values_(std::move(values)) {}

  // Decodes packed data by the description's bit widths and Decode array, up to the last complete
  // vertex or patch, and at most kMaxValues values. Bad widths or a short Decode raise the
  // shading error "SyntaxError".
  static ShaderData Unpack(ShaderSpec& spec, std::span<const uint8_t> packed);

  std::span<const double> Values() const { return values_; }

 private:
  std::vector<double> values_;
};

}  // namespace veltrip
