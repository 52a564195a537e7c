// The layers that a host has chosen to draw, and the filter that carries out that choice.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "driver/ps_dv_layer.h"

namespace veltrip {

class LayerSelection {
 public:
  LayerSelection() = default;
  LayerSelection(const LayerSelection&) = delete;
  LayerSelection& operator=(const LayerSelection&) = delete;

  // The empty name stands for content outside any layer, and once selected stays so.
  void Select(std::string_view name) {
    if (name.empty()) unnamed_ = true;
    names_.emplace(name);
    if (filter_) return;
    filter_ = PsDvLayer::New();
    filter_->SetCallback([this](std::string_view layer) { return IsVisible(layer); });
  }

  void SelectAll() {
    all_ = true;
    Select("");
  }

  // Leaves the choice to the document again.
  void Clear() {
    filter_ = nullptr;
    names_.clear();
    all_ = false;
  }

  // Null while nothing is selected.
  const Ref<PsDvLayer>& Filter() const { return filter_; }

 private:
  bool IsVisible(std::string_view name) const {
    return all_ || (name.empty() ? unnamed_ : names_.contains(name));
  }

  Ref<PsDvLayer> filter_;
  std::set<std::string, std::less<>> names_;
  bool all_ = false;
  bool unnamed_ = false;
};

}  // namespace veltrip
