# Makes the Windows release zip, the same bytes from every build of a commit.
#   cmake -DZIP=out.zip -DWORK=folder -DEPOCH=seconds -DCPACK=cpack -DVERSION=x.y
#         -DTOP=folder -DENTRIES=source|name;... -P ReleaseZip.cmake
# Every entry goes into the one top-level folder TOP.
# cmake -E tar would store each file's access and change times and its
# owner; CPack's ZIP writer stamps every time with SOURCE_DATE_EPOCH and
# takes permissions from the files, which are set here.
foreach(var ZIP WORK EPOCH CPACK VERSION TOP ENTRIES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ReleaseZip.cmake: ${var} is not set")
  endif()
endforeach()

set(root ${WORK}/stage)
set(stage ${root}/${TOP})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${stage})
file(CHMOD ${stage} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  file(COPY_FILE ${source} ${stage}/${name})
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(name MATCHES "\\.exe$")
    list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(CHMOD ${stage}/${name} PERMISSIONS ${mode})
endforeach()

get_filename_component(zip_name ${ZIP} NAME_WE)
file(WRITE ${WORK}/CPackZipConfig.cmake "
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dravex)
set(CPACK_PACKAGE_VERSION \"${VERSION}\")
set(CPACK_PACKAGE_DESCRIPTION \"Dravex for Windows\")
set(CPACK_PACKAGE_FILE_NAME \"${zip_name}\")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALLED_DIRECTORIES \"${root};.\")
set(CPACK_INSTALL_CMAKE_PROJECTS \"\")
set(CPACK_PACKAGE_DIRECTORY \"${WORK}/out\")
")
# The zip's DOS times are local times: UTC makes them the same everywhere.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} TZ=UTC
          ${CPACK} --config ${WORK}/CPackZipConfig.cmake
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(COPY_FILE ${WORK}/out/${zip_name}.zip ${ZIP})
