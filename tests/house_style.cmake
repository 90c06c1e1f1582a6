# Every C++ file follows .clang-format, as the clang-format of Debian 12's
# package (version 14) lays it out: another major version lays some
# constructs out differently, so it is not asked. Exits 77 (skipped) without
# that clang-format.
#
# cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P house_style.cmake
if(NOT CLANG_FORMAT)
  message("clang-format not found: skipped (Debian package clang-format)")
  cmake_language(EXIT 77)
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "clang-format version 14\\.")
  string(STRIP "${version}" version)
  message("${version} is not version 14, whose layout the tree follows: skipped "
          "(Debian package clang-format)")
  cmake_language(EXIT 77)
endif()
set(files)
foreach(folder app bitmap platform kit tests bench)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND files ${found})
endforeach()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "files above do not follow .clang-format: "
          "clang-format -i FILE lays them out")
endif()
list(LENGTH files count)
message("${count} files follow .clang-format")
