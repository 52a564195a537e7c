# The outside libraries. scripts/packages.txt names the Debian packages that provide them.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
foreach(package zlib libpng libjpeg libopenjp2 lcms2 freetype2 libagg fontconfig)
  pkg_check_modules(${package} REQUIRED QUIET IMPORTED_TARGET ${package})
endforeach()
