# Precompiled headers: most of the time of a translation unit here goes to parsing the standard
# library (and, in the tool, nlohmann/json) again. Each target gets its own precompiled header,
# made with its own flags, so it stays valid for g++ and clang alike. ccache caches such compiles
# only with `sloppiness = pch_defines,time_macros` (CCACHE_SLOPPINESS); without it, it compiles.
# clang's precompiled header names the files it was made from by their absolute paths: one that
# a shared ccache restores from another build folder fails once that folder changes or is gone.
# The clang builds here are the sanitizer and fuzzer builds of the tests, so clang goes without,
# and builds the same way with and without a launcher.
set(DDC_PCH_DEFAULT ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(DDC_PCH_DEFAULT OFF)
endif()
option(DDC_PCH "Precompile the standard library headers (and nlohmann/json in the tool)" ${DDC_PCH_DEFAULT})

set(DDC_PCH_STD_HEADERS <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional>
                        <stdexcept> <string> <string_view> <variant> <vector>)

# ddc_precompile(TARGET [HEADER...]): the standard headers and the extra ones named.
function(ddc_precompile target)
  if(DDC_PCH)
    target_precompile_headers(${target} PRIVATE ${DDC_PCH_STD_HEADERS} ${ARGN})
  endif()
endfunction()
