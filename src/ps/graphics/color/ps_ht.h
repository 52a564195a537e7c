// A halftone dictionary, checked and copied into one screen for each colorant.
// Rendering is continuous-tone, so no painting operator consults it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ps/core/context.h"

namespace veltrip {

enum class HalftoneType : int32_t {
  kSpot = 1,
  kColorSpot = 2,
  kThreshold = 3,
  kColorThreshold = 4,
  kByColorant = 5,
  kThresholdFile = 6,
  kAngledThreshold = 10,
  kWideThreshold = 16,
};

// Defined either by a spot function or by thresholds.
struct HalftoneScreen {
  std::string colorant;
  double frequency = 0;
  double angle = 0;
  PsObject spot_function;
  int width = 0;  // of the cell in device pixels, or of the threshold array
  int height = 0;
  std::vector<uint8_t> thresholds;
};

// A square of bytes, row after row.
struct HalftoneCell {
  int side = 0;
  std::vector<uint8_t> levels;
};

class PsHt final : public Generic {
  GCO_CLASS(PsHt, Generic);

 public:
  // Cells are sized for the resolution of the current graphics state.
  PsHt(PsiContext& ctx, const PsDict& dict);

  HalftoneType GetType() const { return type_; }
  const PsObject& GetDictionary() const { return dictionary_; }
  const std::string& GetName() const { return name_; }
  std::span<const HalftoneScreen> GetScreens() const { return screens_; }
  // The memory that the screens hold.
  size_t HeldBytes() const {
    size_t bytes = screens_.size() * sizeof(HalftoneScreen);
    for (const HalftoneScreen& screen : screens_) bytes += screen.thresholds.size();
    return bytes;
  }

  // These raise rangecheck for an index without a screen, and typecheck for a screen without a spot
  // function.
  double SpotValue(size_t index, double x, double y) const;
  // The spot function's values over the cell, from 0 to 254.
  HalftoneCell SpotCell(size_t index) const;
  // Thresholds that rise evenly in the order of those values.
  HalftoneCell SortedCell(size_t index) const;

 private:
  HalftoneScreen ReadScreen(const PsDict& dict, HalftoneType type, const std::string& prefix) const;
  void ReadComponents(const PsDict& dict);
  const HalftoneScreen& SpotScreen(size_t index) const;
  std::vector<double> SampleCell(size_t index) const;

  PsiContext& ctx_;
  PsObject dictionary_;
  HalftoneType type_ = HalftoneType::kSpot;
  int x_resolution_ = 0;
  int y_resolution_ = 0;
  std::string name_;
  std::vector<HalftoneScreen> screens_;
};

// Those of the four-screen types, which start their keys with these names.
inline constexpr std::array<const char*, 4> kScreenColorants = {"Red", "Green", "Blue", "Gray"};

}  // namespace veltrip
