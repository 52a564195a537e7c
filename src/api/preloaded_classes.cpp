// Starting the runtime also sets up the classes that a host finds by name.
#include "codec/format/ffs_dib.h"
#include "color/color_mgr_alt.h"
#include "color/color_mgr_inks.h"
#include "color/colorant_db.h"
#include "image/image_buffer.h"
#include "pdf/pdf.h"
#include "stream/ffs_buf.h"
#include "stream/ffs_os.h"

namespace veltrip {
namespace {

template <typename... Classes>
void Preload() {
  (Classes::Class(), ...);
}

}  // namespace
}  // namespace veltrip

void GCO_Init() {
  using namespace veltrip;
  StartRuntime(Preload<ColorantDBi, ColorMgrAlt, ColorMgrInks, ColorMgrLab, FFsBase, FFsBuf, FFsDIB,
                       ImageBuffer, Pdf>);
}
