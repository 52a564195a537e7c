// Follows the nesting of marked content while one page is drawn, and says whether what comes next
// is visible and when the current layer changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/file/pdf_layer.h"

namespace veltrip {

class PdfLayerTracker {
 public:
  struct Answer {
    // The layer being entered or left, in the form of PdfLayer::GetName. Absent for an unnamed
    // layer and when the current name does not change; `visible` holds even then.
    std::optional<std::string_view> name;
    bool visible = true;
    uint32_t flags = 0;
    PdfLayer* layer = nullptr;
  };

  // Without a document nothing is optional.
  explicit PdfLayerTracker(PdfDoc* doc) : doc_(doc) {}

  // Opens a level. The tags "/OC" and "/Layer" with a property list enter a layer.
  Answer BeginMarkedContent(std::string_view tag, PdfDictionary* properties);
  // Closes a level, if one is open. Only `name` and `visible` are filled in.
  Answer EndMarkedContent();
  // Opens a level that changes nothing.
  void Push();
  // For the /OC entry of an XObject or annotation; opens no level.
  Answer QueryLayer(PdfDictionary* properties);

  bool IsVisible() const { return current_.visible; }
  void SetVisible(bool visible) { current_.visible = visible; }
  size_t GetDepth() const { return depth_; }

 private:
  struct Level {
    bool visible = true;
    std::optional<std::string_view> name;
  };

  PdfDoc* doc_ = nullptr;
  Level current_;
  std::vector<Level> saved_;  // the outer levels only: deeper ones are just counted
  size_t depth_ = 0;
};

}  // namespace veltrip
