// The transparency plug-in of the raster back end. A group or soft mask is drawn on a target of its
// own, which in the end is composited, or turned into the values of the mask.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "color/color_mgr.h"
#include "raster/agg/tk_agg_val.h"

namespace veltrip {

// While a mask is drawn, the rasters are RGB or CMYK whatever the page is, and the thread has a
// colour manager without the host's profiles.
class tk_AggXPC final : public tk_XPC {
 public:
  // Of groups and masks together; one more is not begun.
  static constexpr size_t kMaxDepth = 32;
  // About what the rasters of the open groups and masks may hold together, judged by their boxes
  // on the page, so that every band judges alike: so much, or on a page of more pixels than a
  // letter at 300 dpi so much for each, as a printer's page drawn finely in bands needs. A group
  // that would take more is not begun.
  static constexpr uint64_t kLayerBudget = uint64_t{96} << 20;
  static constexpr uint64_t kLayerBytesPerPagePixel = 11;

  explicit tk_AggXPC(tk_AggVAL& val);
  ~tk_AggXPC() override;

  // A group that misses the raster is not begun. A mask is, and has its outside value everywhere.
  bool BeginGroup(const tk_GroupSpec& spec) override;
  void EndGroup(const tk_GState& state) override;
  bool BeginSoftMask(const tk_SoftMaskSpec& spec) override;
  Ref<tk_SoftMask> EndSoftMask() override;

 private:
  // A group that blends in a colour model other than that of the raster below: its colours, what
  // lies beneath it in them, and the space in which its result is read.
  struct ForeignGroup {
    std::unique_ptr<RasterColors> colors;
    std::unique_ptr<Surface> backdrop;
    Ref<Clr> space;
  };

  struct OpenMask {
    bool luminosity = false;
    PackedColor backdrop;
    SoftMaskMap map{};
    uint64_t bytes = 0;  // counted against the budget
  };

  // An open group: one in another colour model, or one painted on the page itself, which was
  // `paper` before.
  struct OpenGroup {
    std::optional<ForeignGroup> foreign;
    std::optional<PackedColor> paper;
    uint64_t bytes = 0;  // counted against the budget
  };

  bool IsFull() const { return groups_.size() + masks_.size() >= kMaxDepth; }
  bool IsPageGroup(const tk_GroupSpec& spec, bool foreign) const;
  // The pixels of the page within a box.
  uint64_t PagePixels(const GxRect& box) const;
  uint64_t GroupBytes(const tk_GroupSpec& spec, const ForeignGroup* foreign) const;
  // Counts a layer against the budget, or answers false, with a warning, where it would exceed it.
  uint64_t LayerBudget() const;
  bool Reserve(uint64_t bytes);
  void Release(uint64_t bytes);
  bool PaintsOnPage(const tk_GroupSpec& spec, const GxIRect& box) const;
  std::optional<ForeignGroup> ForeignModelOf(const tk_GroupSpec& spec);
  void ConvertBackdrop(ForeignGroup& group, Surface& below, const GxIRect& box);
  RasterColors& MaskColors();
  PackedColor MaskBackdrop(const tk_SoftMaskSpec& spec);
  SoftMaskMap MaskMap(Function* transfer) const;
  void InstallMaskColorMgr();

  tk_AggVAL& val_;
  const double gamma_;  // of every soft mask
  const SoftMaskMap gamma_map_;
  std::vector<OpenGroup> groups_;
  std::vector<OpenMask> masks_;
  uint64_t layer_bytes_ = 0;  // of the open groups and masks
  bool warned_ = false;       // of a group refused since the layers were last all closed
  std::optional<RasterColors> mask_colors_;
  Ref<ColorMgr> mask_color_mgr_;
  Ref<ColorMgr> page_color_mgr_;  // while masks are open
};

}  // namespace veltrip
