# Run by cpack between installing into its staging folder and packing it.
# The tarball unpacks into one folder: its read-me and licence go at the top
# of it too, where someone who has just unpacked it looks first. The install
# and the .deb keep them under share/doc/dravex only.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()

set(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY ${top}/bin)
  message(FATAL_ERROR "TarballTop.cmake: ${top} is not the tarball's top folder")
endif()
foreach(source IN LISTS CPACK_DRAVEX_README CPACK_RESOURCE_FILE_LICENSE)
  cmake_path(GET source FILENAME name)
  file(COPY_FILE ${source} ${top}/${name})
  file(CHMOD ${top}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
