// The device defaults file: the capabilities that a driver starts from when it is opened.
// Its values are positional, one to a line; a line that starts with ';' is a comment.
#pragma once

#include <string>

#include "driver/dv_caps.h"
#include "stream/ffs.h"

namespace veltrip {

// What the file does not give stays zero; so does everything when there is no such file.
DvCaps PSGX_ReadDeviceDefaults(const std::string& file_name);
DvCaps PSGX_ReadDeviceDefaults(FFs& file);

}  // namespace veltrip
