# Fails when a file under engine/core/ includes a header from a layer above
# it. core/ is the base every manager builds on; it may use the math and
# platform layers and itself, nothing else.
file(GLOB_RECURSE core_files ${ENGINE_DIR}/core/*.h ${ENGINE_DIR}/core/*.cpp)
set(allowed "^(Api\\.h|core/|math/|platform/)")
set(violations "")
foreach(file ${core_files})
  file(STRINGS ${file} includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "${allowed}")
      string(APPEND violations "  ${file}: ${header}\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "core/ includes layers above it:\n${violations}")
endif()
