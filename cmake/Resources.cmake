# Assembles the resource directory, share/veltrip, from resources/ and three Debian data packages.
# The library finds it relative to itself, so the build tree and an install have the same shape.

set(VELTRIP_TYPE1_FONT_DIR "/usr/share/fonts/type1/urw-base35" CACHE PATH
    "The folder of the 35 standard fonts")
set(VELTRIP_CJK_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" CACHE FILEPATH
    "The stand-in for Chinese, Japanese and Korean fonts")
set(VELTRIP_CMAP_DIR "/usr/share/poppler/cMap" CACHE PATH "The folder of the predefined CMaps")

set(resource_dir "${PROJECT_BINARY_DIR}/share/veltrip")

# Copies the files that match a pattern, at any depth, into one folder of the resource directory.
function(veltrip_copy_package_data package pattern folder)
  file(GLOB_RECURSE files "${pattern}")
  if(NOT files)
    message(FATAL_ERROR "Nothing matches ${pattern}: install the package ${package}.")
  endif()
  file(COPY ${files} DESTINATION "${resource_dir}/${folder}")
endfunction()

veltrip_copy_package_data(fonts-urw-base35 "${VELTRIP_TYPE1_FONT_DIR}/*.t1" fonts)
veltrip_copy_package_data(fonts-wqy-microhei "${VELTRIP_CJK_FONT}" fonts)
veltrip_copy_package_data(poppler-data "${VELTRIP_CMAP_DIR}/*" encoding)

# The maps from Unicode to a character collection are asked for without a writing direction.
foreach(name UniJIS-UCS2 UniKS-UCS2 UniCNS-UCS2 UniGB-UCS2)
  configure_file("${resource_dir}/encoding/${name}-H" "${resource_dir}/encoding/${name}" COPYONLY)
endforeach()

file(GLOB_RECURSE own_files CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/resources"
     "${PROJECT_SOURCE_DIR}/resources/*")
foreach(name IN LISTS own_files)
  configure_file("${PROJECT_SOURCE_DIR}/resources/${name}" "${resource_dir}/${name}" COPYONLY)
endforeach()

install(DIRECTORY "${resource_dir}" DESTINATION share)
