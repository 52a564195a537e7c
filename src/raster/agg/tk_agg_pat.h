// The pattern plug-in of the raster back end. One period of a tiling is rendered on whole pixels,
// and fills repeat that cell as an image.
#pragma once

#include <optional>
#include <vector>

#include "raster/agg/tk_agg_val.h"

namespace veltrip {

// All that the pixels of a cell depend on, besides the pattern itself.
struct CellRecipe {
  PixelFormat format;
  GxIPt size;
  GxMatrix to_cell;           // from pattern space
  std::vector<double> color;  // of an uncoloured pattern

  bool Equal(const CellRecipe& other) const;
};

class tk_AggPatternDesc final : public tk_PatternDesc {
  GCO_CLASS(tk_AggPatternDesc, tk_PatternDesc);

 public:
  tk_AggPatternDesc(Ref<ImageBuffer> cell, CellRecipe recipe)
      : cell_(std::move(cell)), recipe_(std::move(recipe)) {}

  RasterView Pixels() const;
  const CellRecipe& recipe() const { return recipe_; }

 private:
  Ref<ImageBuffer> cell_;
  CellRecipe recipe_;
};

class tk_AggPAT final : public tk_PAT {
 public:
  explicit tk_AggPAT(tk_AggVAL& val) : val_(val) {}

  bool IsValidFor(const tk_PatternDesc& cell, const tk_Tiling& tiling) const override;
  // Refuses a cell within a cell, and one too large for the page or for the memory of a band.
  std::optional<tk_CellPlace> BeginCell(const tk_Tiling& tiling) override;
  Ref<tk_PatternDesc> EndCell() override;
  void Fill(const tk_GState& state, const tk_Path& path, const tk_PatternDesc& cell,
            const tk_Tiling& tiling) override;

  // A cell that is an image in a raster of a device model, stretched over each step of a tiling.
  Ref<tk_PatternDesc> MakeImagePattern(const Ref<ImageSource>& image) const;

 private:
  std::optional<CellRecipe> RecipeFor(const tk_Tiling& tiling) const;

  tk_AggVAL& val_;
  std::optional<CellRecipe> open_;
};

}  // namespace veltrip
