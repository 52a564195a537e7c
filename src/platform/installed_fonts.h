// The scalable fonts that are installed on the system, as fontconfig knows them.
#pragma once

#include <string>
#include <vector>

namespace veltrip::platform {

struct InstalledFont {
  std::string family;
  std::string style;
  std::string path;
  int face_index = 0;  // within a collection file
};

// In the order of their paths. It reads the system's configuration, which takes milliseconds.
std::vector<InstalledFont> ListInstalledFonts();

}  // namespace veltrip::platform
