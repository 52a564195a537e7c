# Language level, warnings, optimisation and where the build puts its products.

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()

set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

foreach(language C CXX)
  set(CMAKE_${language}_FLAGS_RELEASE "-O2 -ftree-vectorize -DNDEBUG")
  set(CMAKE_${language}_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer")
endforeach()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# The library's errors are C++ exceptions, and they unwind through C code that it calls back.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fexceptions -fno-math-errno
                    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports overlaps that cannot happen inside std::string's own code.
  add_compile_options(-Wno-restrict -fvect-cost-model=dynamic)
endif()
if(VELTRIP_WERROR AND NOT VELTRIP_SANITIZE)
  add_compile_options(-Werror)
endif()

if(VELTRIP_SANITIZE)
  add_compile_definitions(VELTRIP_SANITIZE _GLIBCXX_ASSERTIONS)
  add_compile_options(-fsanitize=${VELTRIP_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELTRIP_SANITIZE})
endif()
