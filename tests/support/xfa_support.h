// XFA forms for tests, and the stand-in for the script plug-in.
#pragma once

#include <dlfcn.h>

#include "pdf/xfa/js_vm.h"
#include "support/pdf_builder.h"

namespace veltrip {

// While it lives the library can find the plug-in.
class ScriptPlugin {
 public:
  explicit ScriptPlugin(const char* path = STAND_IN_JSVM) : module_(dlopen(path, RTLD_NOW)) {
    RT_ASSERT(module_);
  }
  ~ScriptPlugin() {
    JsVM_Unload();
    dlclose(module_);
  }

 private:
  void* module_;
};

inline constexpr std::string_view kDynamicConfig =
    "<config><acrobat><acrobat7><dynamicRender>required</dynamicRender></acrobat7></acrobat></"
    "config>";

// `content` is that of the root subform, "form", and `data` that of its data record.
inline std::string XfaText(std::string_view content, std::string_view data = "",
                           std::string_view config = "") {
  return Format(
      "<xdp:xdp>%s<template><subform name='form'>%s</subform></template>"
      "<xfa:datasets><xfa:data><form>%s</form></xfa:data></xfa:datasets></xdp:xdp>",
      config, content, data);
}

// One page of 40 by 30 points. The form comes in two packets; `more` objects follow from 6 on.
inline std::string XfaFileText(std::string_view xml, std::string page_entries = "",
                               std::vector<std::string> more = {}) {
  const size_t cut = xml.find('>') + 1;
  more.insert(more.begin(),
              {PdfStreamText("", xml.substr(0, cut)), PdfStreamText("", xml.substr(cut))});
  return PdfOnePageText("/MediaBox [0 0 40 30] " + page_entries, more,
                        "/AcroForm <</Fields [] /XFA [(preamble) 4 0 R (rest) 5 0 R]>>");
}

}  // namespace veltrip
