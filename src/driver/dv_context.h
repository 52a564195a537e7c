// The part of an interpreter's context that senders of requests and page drivers share: the driver
// in force, its capabilities, the state that a request reads, and the progress callback.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "color/clr.h"
#include "driver/dv_caps.h"
#include "driver/dv_request.h"
#include "graphics/dv_progress.h"
#include "graphics/gx_attr.h"
#include "veltrip/veltrip.h"

namespace veltrip {

struct DvContext;

// Transfer functions sampled at each 8-bit value: red, green, blue and gray.
using DvTransferTables = std::array<std::array<uint8_t, 256>, 4>;

// What a driver reads beside a request's record. A PostScript graphics state is one; a sender
// with state of its own points `DvContext::state` at that while its request runs.
struct DvState {
  GxMatrix ctm;
  Ref<Clr> color_space;  // of the colour being painted
  BlendMode blend_mode{};
  float fill_alpha = 1;
  float stroke_alpha = 1;
  bool overprint = false;
  bool overprint_mode = false;
  bool initial_clip = true;                          // the clip is still the device's own
  std::shared_ptr<const DvTransferTables> transfer;  // null while all four are the identity
};

// Whatever takes requests: a page driver, or a filter in front of one.
class PsiDriver : public Generic {
  GCO_CLASS(PsiDriver, Generic);

 public:
  // `args` is the record that `request` names, or null where it names none.
  virtual DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) = 0;
};

struct DvContext {
  DvAnswer Send(DvRequest request, DvArgs& args) { return driver->Handle(request, &args, *this); }
  DvAnswer Send(DvRequest request) { return driver->Handle(request, nullptr, *this); }

  // Says that the driver's clip and soft mask may no longer be those last sent to it.
  void ForgetClip() { ++clip_epoch; }

  Ref<PsiDriver> driver;
  DvCaps caps;
  DvState* state = nullptr;         // null until the device has been opened
  GxMatrix device_matrix;           // the default matrix when the device was opened
  std::optional<GxRect> page_rect;  // the whole page, while `caps.clip_rect` is one band of it
  DvProgress progress;
  bool pdf_input = false;   // the sender counts progress, so the dispatcher does not
  int page_marks = 0;       // painting requests accepted on this page
  bool in_shading = false;  // fills are the pieces of a smooth shading
  uint32_t clip_epoch = 0;  // raised by `ForgetClip`
  FFs* program = nullptr;   // the top-level file that PostScript is being read from
};

}  // namespace veltrip
