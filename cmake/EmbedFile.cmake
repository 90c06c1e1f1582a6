# A file of the page (its style, its script) as a C++ array of its bytes,
# with the Content-Security-Policy source that allows it inline: "sha256-"
# and the base64 of the bytes' SHA-256. Both come from the same bytes as the
# checkout has them, whatever its line ends, so the page always carries the
# hash of what it embeds; the programs themselves need no SHA-256.
#   cmake -DINPUT=page.css -DOUTPUT=page_style.cpp -DNAME=kPageStyle -P EmbedFile.cmake
# writes a .cpp that defines `const PageFile NAME` (kit/render/page_files.h).
# Run by the build machine's own cmake, so the cross-build gets it too.
cmake_minimum_required(VERSION 3.25)

# Standard base64, with "=" padding, of the bytes that `hex` spells.
function(dravex_base64_of_hex out hex)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    # Up to three bytes at a time, made up to 24 bits with zeros.
    math(EXPR left "${length} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    math(EXPR bytes "${left} / 2")
    math(EXPR value "0x${group} << (8 * (3 - ${bytes}))")
    math(EXPR shown "${bytes} + 1")
    foreach(shift 18 12 6 0)
      if(shown GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${digits}" ${index} 1 digit)
        string(APPEND text "${digit}")
        math(EXPR shown "${shown} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(NOT INPUT OR NOT OUTPUT OR NOT NAME)
  message(FATAL_ERROR "usage: cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=IDENTIFIER "
                      "-P EmbedFile.cmake")
endif()

file(READ "${INPUT}" hex HEX)
file(SHA256 "${INPUT}" digest)
dravex_base64_of_hex(hash "${digest}")
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)  # CMake's expressions have no {16}
string(REGEX REPLACE "(${line})" "\\1\n  " bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0x00")  # C++ has no empty array; the size says none is the file's
endif()
get_filename_component(name "${INPUT}" NAME)

set(text "// Made by cmake/EmbedFile.cmake from ${name}: edit that file instead.
#include \"kit/render/page_files.h\"

namespace dravex::kit {

namespace {
constexpr unsigned char kBytes[] = {
  ${bytes}
};
}  // namespace

const PageFile ${NAME}{kBytes, ${size}, \"sha256-${hash}\"};

}  // namespace dravex::kit
")
file(WRITE "${OUTPUT}" "${text}")
