/*
 * Turns the packed bits of a mesh into a flat list of numbers. Unpack builds a decoder whose
 * constructor reads the widths and the Decode ranges, so bad ones raise an error before any data
 * is read. The decoder then takes one element after another, moving a shared bit position and
 * appending to one list, until an element does not fit.
 */
#include "shading/shader_data.h"

#include "function/bit_field.h"
#include "runtime/numeric.h"
#include "shading/mesh_layout.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// Decoding a value of a mesh costs about as much as decoding this many bytes: a mesh of two million
// values is heard of as it is read.
constexpr uint64_t kWorkPerValue = 8;

int ReadWidth(ShaderSpec& spec, std::string_view key) {
  const int bits = spec.GetInt(key);
  if (!IsFieldWidth(bits)) ERR_Raise(ShaderError::SyntaxError);
  return bits;
}

class MeshDecoder {
 public:
  // Members are initialised in the order of their declaration, and this depends on it: the flag
  // width needs type_, and decode_ needs values_per_color_. With functions a colour is the single
  // value they are given. Without them, three components need 2 * (2 + 3) = 10 Decode numbers.
  MeshDecoder(ShaderSpec& spec, std::span<const uint8_t> packed)
      : type_(spec.GetType()),
        packed_(packed),
        flag_bits_(type_ == ShadingType::kLattice ? 0 : ReadWidth(spec, "BitsPerFlag")),
        coordinate_bits_(ReadWidth(spec, "BitsPerCoordinate")),
        component_bits_(ReadWidth(spec, "BitsPerComponent")),
        values_per_color_(spec.NFunctions() > 0 ? 1 : spec.GetNComponents()),
        decode_(spec.GetNumbersOr("Decode", 2 * (kFirstColorRange + values_per_color_))) {}

  std::vector<double> Decode() {
    while (values_.size() < ShaderData::kMaxValues && DecodeElement()) {
      // Each element starts on a whole byte: after one that ends at bit 83, the next starts at bit
      // 88.
      position_ = DivideRoundingUp(position_, 8) * 8;
    }
    return std::move(values_);
  }

 private:
  static constexpr size_t kFirstColorRange = 2;  // after those of x and y

  bool DecodeElement() {
    if (!Has(flag_bits_)) return false;
    // The flag decides how many points and colours follow, so it is read before the rest can be
    // measured.
    const int flag = static_cast<int>(Read(flag_bits_) & kMeshFlagMask);
    const MeshLayout layout = MeshLayout::Of(type_, flag);
    // The size is checked in bits against the data left, then in values against the limit, so an
    // element is appended whole or not at all. The 1 leaves room for a flag, even where the type
    // has none.
    if (!Has(layout.Size(coordinate_bits_, values_per_color_ * component_bits_)) ||
        values_.size() + 1 + layout.Size(1, values_per_color_) > ShaderData::kMaxValues) {
      return false;
    }

    const size_t before = values_.size();
    if (flag_bits_ > 0) values_.push_back(flag);
    for (size_t i = 0; i < 2 * layout.n_points; ++i) DecodeValue(coordinate_bits_, i % 2);
    // Colour ranges repeat for each colour: with three values per colour, i = 3 goes back to range
    // 2.
    for (size_t i = 0; i < layout.n_colors * values_per_color_; ++i) {
      DecodeValue(component_bits_, kFirstColorRange + i % values_per_color_);
    }
    FFS_CountWork((values_.size() - before) * kWorkPerValue);
    return true;
  }

  void DecodeValue(int bits, size_t range) {
    // The largest field maps to the upper end of the range. An 8-bit 51 is 51 / 255 = 0.2, which a
    // range of -10 to 10 turns into -6.
    const double fraction = Read(bits) / static_cast<double>(LargestField(bits));
    values_.push_back(Interval{decode_[2 * range], decode_[2 * range + 1]}.At(fraction));
  }

  bool Has(size_t bits) const { return position_ + bits <= packed_.size() * 8; }

  // Moves past the field without a bounds check, so Has must have covered it first.
  uint32_t Read(int bits) {
    return ReadBitField(packed_.data(), std::exchange(position_, position_ + bits), bits);
  }

  ShadingType type_;
  std::span<const uint8_t> packed_;
  int flag_bits_ = 0;
  int coordinate_bits_ = 0;
  int component_bits_ = 0;
  size_t values_per_color_ = 0;
  std::vector<double> decode_;
  size_t position_ = 0;  // in bits
  std::vector<double> values_;
};

}  // namespace

ShaderData ShaderData::Unpack(ShaderSpec& spec, std::span<const uint8_t> packed) {
  // Relies on the mesh types being the last in the enum.
  if (spec.GetType() < ShadingType::kFreeForm) return {};
  return ShaderData(MeshDecoder(spec, packed).Decode());
}

}  // namespace veltrip
