# Builds the release files twice from two copies of the sources, in folders
# of different names and lengths and one after the other, and fails unless
# both builds give the same bytes: the tarball, the .deb and (with the mingw
# cross compiler) the Windows zip.
#   cmake -DSOURCE_DIR=... -DWORK=... -DRELEASE_FILES=build/release/x.tar.gz;...
#         [-DWINDOWS=ON] -P reproducible_release.cmake
# RELEASE_FILES are relative to a copy of the sources; WINDOWS also runs the
# windows workflow.
# Both copies are built as of one commit date (a literal, so that the entries'
# times can be checked too); the copies hold no git checkout.
cmake_minimum_required(VERSION 3.25)
include(ProcessorCount)
ProcessorCount(cores)
if(cores EQUAL 0)
  set(cores 2)
endif()
set(epoch 1700000000)  # 2023-11-14 22:13:20 UTC

set(release_files ${RELEASE_FILES})

function(run dir)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "in ${dir}: ${ARGN} failed:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
# The sources as a checkout has them: without build folders or git's data.
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(REMOVE_ITEM entries build .git)
set(copies ${WORK}/a ${WORK}/second-copy-of-the-sources)
foreach(copy IN LISTS copies)
  file(MAKE_DIRECTORY ${copy})
  foreach(entry IN LISTS entries)
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${copy})
  endforeach()
  message(STATUS "building the release in ${copy}")
  set(env ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} CMAKE_BUILD_PARALLEL_LEVEL=${cores})
  # The date is given to the configure step only: the build and cpack take
  # it from there.
  run(${copy} ${env} ${CMAKE_COMMAND} --preset release)
  run(${copy} ${CMAKE_COMMAND} -E env CMAKE_BUILD_PARALLEL_LEVEL=${cores}
      ${CMAKE_COMMAND} --build --preset release)
  run(${copy} ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH ${CMAKE_CPACK_COMMAND} --preset release)
  if(WINDOWS)
    run(${copy} ${env} ${CMAKE_COMMAND} --workflow --preset windows)
  endif()
endforeach()

list(GET copies 0 first)
list(GET copies 1 second)
# A copy inside the checkout is not the checkout: its commit is unknown
# rather than the checkout's, which need not be what the copy holds.
set(unknown "^dravex-kit \\(Dravex\\) [0-9.]+ \\(commit unknown\\)\n$")
foreach(copy IN LISTS copies)
  execute_process(COMMAND ${copy}/build/release/kit/dravex-kit --version
    OUTPUT_VARIABLE version RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT version MATCHES "${unknown}")
    message(FATAL_ERROR "${copy}: dravex-kit --version says: ${version}")
  endif()
endforeach()
set(differ "")
foreach(file IN LISTS release_files)
  foreach(copy IN LISTS copies)
    if(NOT EXISTS ${copy}/${file})
      message(FATAL_ERROR "${copy}/${file} was not made")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${second}/${file}
    RESULT_VARIABLE result)
  if(result EQUAL 0)
    message(STATUS "same bytes: ${file}")
  else()
    list(APPEND differ ${file})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "the two builds differ in: ${differ}")
endif()

# Every entry carries the commit's date, not the time of the build.
foreach(file IN LISTS release_files)
  if(file MATCHES "\\.deb$")
    continue()  # an ar archive of two tarballs; dpkg-deb's tests look inside
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar tvf ${first}/${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list ${file}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES " 14 Nov +2023 ")
      message(FATAL_ERROR "${file}: an entry not dated 14 Nov 2023: ${line}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
