# What `cmake --install` ships beside the resource directory: the library, its headers, a CMake
# package and a pkg-config file. The library goes in lib/ on every system, because it finds its
# resources at ../share/veltrip.

include(CMakePackageConfigHelpers)

set(package_dir lib/cmake/Veltrip)
set_target_properties(veltrip64 PROPERTIES EXPORT_NAME veltrip)
install(TARGETS veltrip64 EXPORT Veltrip LIBRARY DESTINATION lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/veltrip DESTINATION include)
install(EXPORT Veltrip NAMESPACE Veltrip:: FILE VeltripConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(VeltripConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VeltripConfigVersion.cmake DESTINATION ${package_dir})

configure_file(${CMAKE_CURRENT_LIST_DIR}/veltrip.pc.in veltrip.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/veltrip.pc DESTINATION lib/pkgconfig)

add_library(Veltrip::veltrip ALIAS veltrip64)
