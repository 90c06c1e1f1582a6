# On a Linux build: the Windows side of the same source tree, cross-built
# with Debian's mingw-w64 as a build of its own in build/.../windows, for the
# tests that run dravex.exe under Wine. Sets DRAVEX_WINDOWS_BUILD_DIR and
# DRAVEX_HAVE_WINDOWS_BUILD (0 when the cross compiler is missing or the
# cross-build is switched off).
set(DRAVEX_WINDOWS_BUILD_DIR ${PROJECT_BINARY_DIR}/windows)
set(DRAVEX_HAVE_WINDOWS_BUILD 0)
if(NOT DRAVEX_CROSS_BUILD_WINDOWS)
  return()
endif()

find_program(DRAVEX_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT DRAVEX_MINGW_CXX)
  message(STATUS "x86_64-w64-mingw32-g++ not found: dravex.exe is not built and its tests "
                 "under Wine will be reported as skipped (Debian package g++-mingw-w64-x86-64)")
  return()
endif()

# zlib, linked into the exes from Debian's mingw-w64 build of it.
find_file(DRAVEX_MINGW_ZLIB libz.a PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
if(NOT DRAVEX_MINGW_ZLIB)
  message(STATUS "zlib for mingw-w64 not found: dravex.exe is not built and its tests under "
                 "Wine will be reported as skipped (Debian package libz-mingw-w64-dev)")
  return()
endif()

include(ExternalProject)
ExternalProject_Add(dravex_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${DRAVEX_WINDOWS_BUILD_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DDRAVEX_WERROR=${DRAVEX_WERROR}
    -DDRAVEX_BUILD_TESTS=OFF
    -DDRAVEX_BUILD_WINE_HELPERS=ON
    # The release zip's time stamp: the same as this build's.
    -DDRAVEX_SOURCE_DATE_EPOCH=${DRAVEX_SOURCE_DATE_EPOCH}
    # The commit in the exes' version: the one the tests expect.
    -DDRAVEX_COMMIT=${DRAVEX_COMMIT}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS
    ${DRAVEX_WINDOWS_BUILD_DIR}/app/dravex.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/kit/dravex-kit.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/tests/wine/launch.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/tests/wine/holder.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/tests/wine/writer.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/tests/wine/interrupted_run.exe
    ${DRAVEX_WINDOWS_BUILD_DIR}/dravex-${PROJECT_VERSION}-win64.zip
    ${DRAVEX_WINDOWS_BUILD_DIR}/dravex-${PROJECT_VERSION}-win64-debug.zip)
set(DRAVEX_HAVE_WINDOWS_BUILD 1)
