#include "pdf/file/pdf_layer_tracker.h"

#include "pdf/file/pdf_doc.h"
#include "pdf/file/pdf_layers.h"

namespace veltrip {
namespace {

constexpr size_t kMaxSavedLevels = 1024;

}  // namespace

void PdfLayerTracker::Push() {
  if (depth_++ < kMaxSavedLevels) saved_.push_back(current_);
}

PdfLayerTracker::Answer PdfLayerTracker::QueryLayer(PdfDictionary* properties) {
  PdfLayer* layer = doc_ && properties ? doc_->GetLayers().FindLayer(*properties) : nullptr;
  return layer ? Answer{layer->GetName(), layer->IsVisible(), layer->GetFlags(), layer} : Answer{};
}

// Every name that is answered here is answered again by the matching EndMarkedContent.
PdfLayerTracker::Answer PdfLayerTracker::BeginMarkedContent(std::string_view tag,
                                                            PdfDictionary* properties) {
  Push();
  Answer answer = QueryLayer(tag == "/OC" || tag == "/Layer" ? properties : nullptr);
  if (answer.layer && depth_ <= kMaxSavedLevels) {
    if (std::exchange(current_.name, answer.name) == answer.name) answer.name.reset();
    current_.visible = current_.visible && answer.visible;
  } else {
    answer.name.reset();
  }
  answer.visible = current_.visible;
  return answer;
}

PdfLayerTracker::Answer PdfLayerTracker::EndMarkedContent() {
  Answer answer;
  if (depth_ > 0 && --depth_ < kMaxSavedLevels) {
    if (current_.name != saved_.back().name) answer.name = current_.name;
    current_ = saved_.back();
    saved_.pop_back();
  }
  answer.visible = current_.visible;
  return answer;
}

}  // namespace veltrip
