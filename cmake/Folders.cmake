# One static library for each folder of src/, and the shared library made of them all.

set(VELTRIP_FOLDERS "")
set(VELTRIP_OUTSIDE_LIBRARIES "")

# Makes veltrip_<name> from src/<name>. It sees the folders declared before it.
function(veltrip_folder name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_BINARY_DIR}/empty.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "")
  endif()
  add_library(veltrip_${name} STATIC ${sources})
  target_include_directories(veltrip_${name}
    PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(VELTRIP_FOLDERS)
    list(GET VELTRIP_FOLDERS -1 below)
    target_link_libraries(veltrip_${name} PUBLIC veltrip_${below})
  endif()
  target_link_libraries(veltrip_${name} PUBLIC ${ARGN})
  set_target_properties(veltrip_${name} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ${VELTRIP_LTO})
  set(VELTRIP_FOLDERS ${VELTRIP_FOLDERS} ${name} PARENT_SCOPE)
  set(VELTRIP_OUTSIDE_LIBRARIES ${VELTRIP_OUTSIDE_LIBRARIES} ${ARGN} PARENT_SCOPE)
endfunction()

# Compiles the .ps files of a directory into a target, behind ps/procedures/embedded.h.
function(veltrip_embed_procedures target directory)
  file(GLOB files CONFIGURE_DEPENDS ${directory}/*.ps)
  set(script ${PROJECT_SOURCE_DIR}/cmake/EmbedProcedures.cmake)
  set(output ${PROJECT_BINARY_DIR}/generated/embedded_procedures.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DFILES=${files}" -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Embedding the PostScript procedures"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# Links every folder into the one library that hosts use.
function(veltrip_shared_library target)
  add_library(${target} SHARED)
  foreach(name ${VELTRIP_FOLDERS})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:veltrip_${name}>)
  endforeach()
  target_include_directories(${target}
    INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>)
  target_link_libraries(${target} PRIVATE ${VELTRIP_OUTSIDE_LIBRARIES})

  # nodelete: a host's threads run the library's clean-up when they end, even after dlclose.
  set(exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  target_link_options(${target} PRIVATE
    LINKER:--version-script=${exports} LINKER:-Bsymbolic LINKER:-z,nodelete LINKER:--as-needed)
  set_target_properties(${target} PROPERTIES
    LINKER_LANGUAGE CXX
    LINK_DEPENDS ${exports}
    INTERPROCEDURAL_OPTIMIZATION ${VELTRIP_LTO}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  if(TARGET veltrip_resources)
    add_dependencies(${target} veltrip_resources)
  endif()
endfunction()
