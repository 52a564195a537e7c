/*
 * Passes marked-content sections on to the interface and works out with the layer tracker whether
 * they paint. An open section counts in one of two places, the tracker's levels or
 * artifact_depth_, and End takes from the artifact depth first, so calls of Begin and End must
 * pair up.
 */
#include "pdf/content/marked_content.h"

#include "runtime/scope.h"

namespace veltrip {
namespace {

// The interface has the last word on a named layer.
bool DecideVisibility(PDi& pdi, const PdfLayerTracker::Answer& layer) {
  if (!layer.name) return layer.visible;
  const uint32_t flags = (layer.flags & ~kPdfLayerVisible) | (layer.visible ? kPdfLayerVisible : 0);
  return pdi.OCVisible(*layer.name, flags, layer.layer);
}

}  // namespace

void MarkedContent::Begin(PDi& pdi, std::string_view tag, PdfDictionary* properties,
                          std::string_view resource) {
  pdi.BeginMarkedContent(tag, properties, resource);
  // Once an artifact is skipped, whatever nests in it is only counted: /Artifact, /Span, End, End
  // takes the depth through 1, 2, 1, 0, and the tracker's levels stay as they were.
  if (artifact_depth_ > 0 || (skip_artifacts_ && tag == "/Artifact")) {
    ++artifact_depth_;
  } else {
    tracker_.SetVisible(DecideVisibility(pdi, tracker_.BeginMarkedContent(tag, properties)));
  }
}

void MarkedContent::End(PDi& pdi) {
  pdi.EndMarkedContent();
  if (artifact_depth_ > 0) {
    --artifact_depth_;
  } else {
    EndLevel(pdi);
  }
}

void MarkedContent::EndLayers(PDi& pdi) {
  artifact_depth_ = 0;
  while (tracker_.GetDepth() > 0) EndLevel(pdi);
}

void MarkedContent::EndLevel(PDi& pdi) {
  if (const auto name = tracker_.EndMarkedContent().name) pdi.EndOC(*name);
}

void MarkedContent::IfVisible(PDi& pdi, PdfDictionary& object, FunctionRef<void()> draw) {
  PdfDictionary* membership = object.GetDictionary("/OC");
  if (!membership) return draw();
  const PdfLayerTracker::Answer layer = tracker_.QueryLayer(membership);
  const bool visible = DecideVisibility(pdi, layer);
  RunThenFinish(
      [&] {
        if (visible) draw();
      },
      [&] {
        // The layer is closed for a hidden object too, because DecideVisibility has already named
        // it to the interface.
        if (layer.name) pdi.EndOC(*layer.name);
      });
}

}  // namespace veltrip
