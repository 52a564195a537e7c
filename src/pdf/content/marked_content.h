// Follows the marked content of a page and says whether painting is switched on: optional content
// can hide a section, and so can the tag "/Artifact".
#pragma once

#include "pdf/content/pdi.h"
#include "pdf/file/pdf_layer_tracker.h"

namespace veltrip {

class MarkedContent {
 public:
  MarkedContent(PdfDoc* doc, bool skip_artifacts)
      : tracker_(doc), skip_artifacts_(skip_artifacts) {}

  bool IsPainting() const { return artifact_depth_ == 0 && tracker_.IsVisible(); }

  // Each tells `pdi` of the section, and of the layer that is entered or left with it.
  void Begin(PDi& pdi, std::string_view tag, PdfDictionary* properties, std::string_view resource);
  void End(PDi& pdi);
  // Leaves the layers of all the sections that are still open.
  void EndLayers(PDi& pdi);

  // Runs `draw` unless the /OC entry of an XObject or annotation hides it.
  void IfVisible(PDi& pdi, PdfDictionary& object, FunctionRef<void()> draw);

 private:
  void EndLevel(PDi& pdi);

  PdfLayerTracker tracker_;
  bool skip_artifacts_ = false;
  int artifact_depth_ = 0;
};

}  // namespace veltrip
