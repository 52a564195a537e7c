#include "driver/ps_dv_layer.h"

#include <utility>

#include "runtime/text.h"

namespace veltrip {

Ref<PsDvLayer> PsDvLayer::New(std::string_view layer_name) {
  Ref<PsDvLayer> filter = Make<PsDvLayer>();
  filter->SetCallback(
      [own = NormalName(layer_name)](std::string_view name) { return name == own; });
  return filter;
}

std::string PsDvLayer::NormalName(std::string_view name) {
  if (FindByteOrderMark(name) == ByteOrderMark::kNone) return std::string(name);
  return Utf16ToUtf8(DecodeMarkedUtf16(name));
}

void PsDvLayer::SetCallback(VisibilityRule rule) {
  rule_ = std::move(rule);
  visible_[0] = rule_({});
}

// The filter is pushed for one page at a time, and the selection may have changed since the last.
void PsDvLayer::OnPush(DvContext& context) {
  driver_has_layers_ = std::exchange(context.caps.layers, true);
  depth_ = 0;
  visible_[0] = rule_({});
}

void PsDvLayer::OnPop(DvContext& context) { context.caps.layers = driver_has_layers_; }

void PsDvLayer::Enter(DvLayerArgs& layer) {
  // A hidden layer hides those inside it; hidden content outside any layer hides none.
  const bool enclosed_visible = depth_ == 0 || IsVisible();
  if (++depth_ < kMaxDepth) visible_[depth_] = enclosed_visible && rule_(NormalName(layer.name));
  layer.visible = IsVisible();
}

DvAnswer PsDvLayer::Handle(DvRequest request, DvArgs* args, DvContext& context) {
  switch (request) {
    case DvRequest::kOpen: {
      const DvAnswer answer = Forward(request, args);
      OnPush(context);
      return answer;
    }
    case DvRequest::kLayerEnter:
      Enter(*static_cast<DvLayerArgs*>(args));
      return DvAnswer::kDone;
    case DvRequest::kLayerExit:
      if (depth_ > 0) --depth_;
      return DvAnswer::kDone;
    // These paint nothing, and what they set outlasts the layer.
    case DvRequest::kPage:
    case DvRequest::kClose:
    case DvRequest::kColor:
    case DvRequest::kClip:
    case DvRequest::kFont:
    case DvRequest::kSetSoftMask:
    case DvRequest::kDiscardSoftMask:
      return Forward(request, args);
    default:
      return IsVisible() ? Forward(request, args) : DvAnswer::kDone;
  }
}

}  // namespace veltrip
