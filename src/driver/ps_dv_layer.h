// The filter that selects optional content: it follows the layers that a document enters and
// leaves, and lets painting through only while the current one is visible.
#pragma once

#include <bitset>
#include <functional>
#include <string>
#include <string_view>

#include "driver/stacked_driver.h"

namespace veltrip {

class PsDvLayer final : public StackedDriver {
  GCO_CLASS(PsDvLayer, StackedDriver);

 public:
  // Is given a layer's name in UTF-8; the empty name stands for content outside any layer.
  using VisibilityRule = std::function<bool(std::string_view name)>;

  // Shows the layer of that name alone, until a rule is set.
  static Ref<PsDvLayer> New(std::string_view layer_name = {});
  void SetCallback(VisibilityRule rule);

  // A name that is UTF-8, or UTF-16 behind a byte-order mark, in UTF-8.
  static std::string NormalName(std::string_view name);

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override;

 private:
  // Layers nested this deep are always visible.
  static constexpr size_t kMaxDepth = 64;

  void OnPush(DvContext& context) override;
  void OnPop(DvContext& context) override;
  void Enter(DvLayerArgs& layer);
  bool IsVisible() const { return depth_ >= kMaxDepth || visible_[depth_]; }

  VisibilityRule rule_;
  size_t depth_ = 0;
  std::bitset<kMaxDepth> visible_;
  bool driver_has_layers_ = false;
};

}  // namespace veltrip
