# Unity builds: each target's sources compiled 16 at a time as one translation unit. The
# standard library, nlohmann/json and Asio are then parsed, and their templates instantiated and
# optimised, once per batch instead of once per file: the first build takes less than half the time.
# Every target made after this file is included is built that way; -DDDC_UNITY=OFF compiles file
# by file (the quicker way to rebuild after editing one file).
option(DDC_UNITY "Compile each target's sources in batches, several files as one" ON)
set(CMAKE_UNITY_BUILD ${DDC_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
# g++ warns of a class with a member of a type from an anonymous namespace only when the class is
# defined in a header; in a batch every source is included, so it would warn of every such pimpl.
if(DDC_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
