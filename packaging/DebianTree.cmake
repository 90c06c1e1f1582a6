# Run by cpack between installing into its staging folder and packing it.
# The .deb gets what Debian's policy asks of a package's files: manual pages
# and changelog compressed with gzip -9n (no name, no time stamp), the
# licence as a machine-readable copyright file in place of LICENSE.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/dravex)
if(NOT IS_DIRECTORY ${doc})
  message(FATAL_ERROR "DebianTree.cmake: ${doc} is not in the staging folder")
endif()

function(gzip_best file)
  execute_process(COMMAND ${CPACK_DRAVEX_GZIP} -9n -f ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page IN LISTS pages)
  gzip_best(${page})
endforeach()

file(REMOVE ${doc}/LICENSE)
file(COPY_FILE ${CPACK_DRAVEX_COPYRIGHT} ${doc}/copyright)
# A native package (no Debian revision) keeps its changelog as changelog.gz.
file(COPY_FILE ${CPACK_DRAVEX_CHANGELOG} ${doc}/changelog)
foreach(file ${doc}/copyright ${doc}/changelog)
  file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
gzip_best(${doc}/changelog)
