// The exported functions of veltrip/color.h. No error leaves them: it becomes a warning.
#include "color/color_mgr.h"
#include "veltrip/color.h"

using veltrip::ColorMgr;

ObjectHeader* ColorMgr_GetTheColorMgr() {
  ColorMgr* manager = nullptr;
  veltrip::WarnOnError([&] { manager = &ColorMgr::Current(); });
  return ToHeader(manager);
}

void ColorMgr_Uninstall() {
  if (ColorMgr* manager = ColorMgr::CurrentOrNull()) manager->Uninstall();
}

ObjectHeader* ColorMgr_GetOutputSpace() {
  veltrip::Ref<veltrip::Clr> space;
  veltrip::WarnOnError(
      [&] { space = ColorMgr::Current().GetOutputSpace(veltrip::ColorModel::kCmyk); });
  return ToHeader(space.Leak());
}
