# The Windows release: one folder dravex-VERSION holding both exes, the
# example template, the read-me, the licence and the notices of the runtime
# linked into the exes, cut-skin.exe that cuts a dropped template and its
# folder file, the same bytes from every build of a commit (ReleaseZip.cmake).
# Beside it the debug zip: the exes' debug information, for turning a
# report's location into a source line.
set(DRAVEX_ZIP ${PROJECT_BINARY_DIR}/dravex-${PROJECT_VERSION}-win64.zip)
set(DRAVEX_DEBUG_ZIP ${PROJECT_BINARY_DIR}/dravex-${PROJECT_VERSION}-win64-debug.zip)
set(gen ${CMAKE_CURRENT_BINARY_DIR})
# CR LF, as every Windows editor shows it.
configure_file(windows/README.txt.in ${gen}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${gen}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(windows/THIRD-PARTY-NOTICES.txt ${gen}/THIRD-PARTY-NOTICES.txt @ONLY
               NEWLINE_STYLE CRLF)
# The folder file of cut-skin.exe, shipped empty: the author writes the skin
# folder's path into it.
file(CONFIGURE OUTPUT ${gen}/skin-folder.txt CONTENT "")
set(entries
  "$<TARGET_FILE:dravex>|dravex.exe"
  "$<TARGET_FILE:dravex-kit>|dravex-kit.exe"
  "$<TARGET_FILE:cut-skin>|cut-skin.exe"
  "${PROJECT_SOURCE_DIR}/examples/template.bmp|template.bmp"
  "${gen}/README.txt|README.txt"
  "${gen}/LICENSE.txt|LICENSE.txt"
  "${gen}/THIRD-PARTY-NOTICES.txt|THIRD-PARTY-NOTICES.txt"
  "${gen}/skin-folder.txt|skin-folder.txt")
add_custom_command(OUTPUT ${DRAVEX_ZIP}
  COMMAND ${CMAKE_COMMAND} -DZIP=${DRAVEX_ZIP} -DWORK=${gen}/zip
    -DEPOCH=${DRAVEX_SOURCE_DATE_EPOCH} -DCPACK=${CMAKE_CPACK_COMMAND}
    -DVERSION=${PROJECT_VERSION} -DTOP=dravex-${PROJECT_VERSION}
    "-DENTRIES=${entries}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/ReleaseZip.cmake
  DEPENDS dravex dravex-kit cut-skin ${PROJECT_SOURCE_DIR}/examples/template.bmp
    ${gen}/README.txt ${gen}/LICENSE.txt ${gen}/THIRD-PARTY-NOTICES.txt
    ${gen}/skin-folder.txt ${CMAKE_CURRENT_SOURCE_DIR}/ReleaseZip.cmake
  VERBATIM)
# The same top folder: unpacked over the release, each .debug file lies
# beside its exe, where the exe's debug link looks for it.
set(debug_entries
  "$<TARGET_FILE:dravex>.debug|dravex.exe.debug"
  "$<TARGET_FILE:dravex-kit>.debug|dravex-kit.exe.debug"
  "$<TARGET_FILE:cut-skin>.debug|cut-skin.exe.debug")
add_custom_command(OUTPUT ${DRAVEX_DEBUG_ZIP}
  COMMAND ${CMAKE_COMMAND} -DZIP=${DRAVEX_DEBUG_ZIP} -DWORK=${gen}/debug-zip
    -DEPOCH=${DRAVEX_SOURCE_DATE_EPOCH} -DCPACK=${CMAKE_CPACK_COMMAND}
    -DVERSION=${PROJECT_VERSION} -DTOP=dravex-${PROJECT_VERSION}
    "-DENTRIES=${debug_entries}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/ReleaseZip.cmake
  DEPENDS dravex dravex-kit cut-skin ${CMAKE_CURRENT_SOURCE_DIR}/ReleaseZip.cmake
  VERBATIM)
add_custom_target(package-win64 ALL DEPENDS ${DRAVEX_ZIP} ${DRAVEX_DEBUG_ZIP})
