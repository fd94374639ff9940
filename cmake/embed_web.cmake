# Writes OUTPUT, a C++ source holding every file of WEB_DIR as bytes (see tools/ddc/serve/web_files.h).
# Run as a script: cmake -DWEB_DIR=... -DOUTPUT=... -P embed_web.cmake
file(GLOB names RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(FILTER names EXCLUDE REGEX "^\\.")  # an editor's hidden files are no part of the page
list(SORT names)
set(arrays "")
set(entries "")
set(n 0)
foreach(name IN LISTS names)
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kFile${n}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(kFile${n}), ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from web/ by cmake/embed_web.cmake.\n#include \"tools/ddc/serve/web_files.h\"\n\n"
     "namespace ddc::tool {\n\nnamespace {\n\n${arrays}\nconst WebFile kFiles[] = {\n${entries}};\n\n}  // namespace\n\n"
     "std::span<const WebFile> WebFiles() { return kFiles; }\n\n}  // namespace ddc::tool\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
