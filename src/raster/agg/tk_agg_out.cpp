/*
 * Builds one tk_AggVAL and the plug-ins that borrow it, then forwards the canvas's settings to it.
 */
#include "raster/agg/tk_agg_out.h"

#include "raster/agg/tk_agg_grd.h"
#include "raster/agg/tk_agg_img.h"
#include "raster/agg/tk_agg_pat.h"
#include "raster/agg/tk_agg_xpc.h"

namespace veltrip {
namespace {

tk_Plugins NewPlugins(Ref<ImageBuffer> target) {
  auto owned = std::make_unique<tk_AggVAL>(std::move(target));
  // Taken before the move below, which leaves `owned` null. The object itself stays where it is on
  // the heap, so the plug-ins' references hold for as long as `val` lives.
  tk_AggVAL& val = *owned;
  return {.val = std::move(owned),
          .img = std::make_unique<tk_AggIMG>(val),
          .xpc = std::make_unique<tk_AggXPC>(val),
          .pat = std::make_unique<tk_AggPAT>(val),
          .grd = std::make_unique<tk_AggGRD>(val)};
}

}  // namespace

tk_AggOut::tk_AggOut(Ref<ImageBuffer> target, int x_resolution, int y_resolution)
    : tk_BaseCanvas(NewPlugins(std::move(target))) {
  val().SetDeviceResolution(x_resolution, y_resolution);
}

// The cast is unchecked. It holds because NewPlugins puts a tk_AggVAL, and nothing else, in `val`.
tk_AggVAL& tk_AggOut::val() const { return static_cast<tk_AggVAL&>(back_end()); }
ImageBuffer* tk_AggOut::GetImageBuffer() const { return val().GetImageBuffer(); }
void tk_AggOut::SetDraftMode(bool draft) { val().SetDraftMode(draft); }
void tk_AggOut::SetProgress(DvProgress* progress) { val().SetProgress(progress); }
void tk_AggOut::SetPageBox(const GxIRect& page) { val().SetPageBox(page); }
void tk_AggOut::SetDeviceOrigin(GxIPt origin) { val().SetDeviceOrigin(origin); }

}  // namespace veltrip
