# Writes the C++ source that carries the docklet's resource script and the
# files it names, and registers them with the platform layer. Run at build
# time by resources/CMakeLists.txt:
#   cmake -DSCRIPT=<dialogs.rc> -DFILE_DIR=<folder> -DFILES=<name,name,...>
#         -DOUTPUT=<docklet_resources.cpp> -P embed_resources.cmake
# Everything goes in as byte arrays, so no character of the script or the
# pictures needs escaping; the script gets a terminating zero.
foreach(var SCRIPT FILE_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_resources.cmake: ${var} is not set")
  endif()
endforeach()

# "0x41, 0x42, ..." for a file, sixteen bytes a line.
function(bytes_of path out_var)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " hex "${hex}")
  # CMake's expressions have no counted repetition.
  string(REPEAT "0x[0-9a-f][0-9a-f], " 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " hex "${hex}")
  string(REPLACE ", \n" ",\n" hex "${hex}")
  string(STRIP "${hex}" hex)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

bytes_of("${SCRIPT}" script_bytes)

string(REPLACE "," ";" file_names "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS file_names)
  bytes_of("${FILE_DIR}/${name}" file_bytes)
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${file_bytes}\n};\n")
  string(APPEND entries "    {\"${name}\", kFile${index}, sizeof kFile${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "embed_resources.cmake: no files given")
endif()

get_filename_component(script_name "${SCRIPT}" NAME)
file(WRITE "${OUTPUT}" "// Generated from resources/${script_name} by resources/embed_resources.cmake: do not edit.
#include \"resources/docklet_resources.h\"

#include <iterator>

#include \"platform/resources.h\"

namespace {

const unsigned char kScript[] = {
    ${script_bytes}
    0x00,
};
${arrays}
const platform::ResourceFile kFiles[] = {
${entries}};

}  // namespace

namespace zandelle {

void RegisterDockletResources(platform::HINSTANCE hInstance) {
    platform::RegisterModuleResources(hInstance, reinterpret_cast<const char*>(kScript), kFiles, std::size(kFiles));
}

}  // namespace zandelle
")
