# Release files must depend only on the commit they are built from: not on
# the folder of the checkout or of the build, nor on the time of the build.

# The one time stamp every release file carries (archive entries, the
# packages' changelog, the manual pages' date): SOURCE_DATE_EPOCH when the
# caller sets it (as distribution builders do), else the commit's date, else
# (no git, no checkout) 1980-01-01, the earliest time a zip entry can hold.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  set(epoch "")
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    set(epoch 315532800)
  endif()
endif()
# Not cached: a new commit gives a new date at the next configure; -D on the
# command line still wins.
if(NOT DRAVEX_SOURCE_DATE_EPOCH)
  set(DRAVEX_SOURCE_DATE_EPOCH ${epoch})
endif()
unset(epoch)

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH in place of the current time.
function(dravex_release_date out format)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${DRAVEX_SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # No build paths in the objects, their debug information or expanded
  # __FILE__: names are kept from the project's root (platform/stream.cpp).
  # The build folder is named last: GCC tries the last mapping first, and the
  # build folder usually lies inside the source folder. The folder the
  # compiler runs in, the target's own build folder, becomes ".": addr2line
  # puts it before a file's name, and left empty the assembler would put its
  # own folder in the line table.
  add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=
    -fdebug-prefix-map=$<TARGET_PROPERTY:BINARY_DIR>=.)
  if(WIN32)
    # PE headers carry a link time stamp unless told not to.
    add_link_options(-Wl,--no-insert-timestamp)
  else()
    # The build id is a hash of the linked contents, so it is the same for
    # the same inputs.
    add_link_options(-Wl,--build-id=sha1)
  endif()
endif()
