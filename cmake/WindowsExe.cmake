# What every Windows exe of the project carries: a version resource and an
# application manifest (run as the invoker, the Windows versions it knows,
# long paths), and its debug information in a file of its own beside it, so
# that the exe itself ships stripped while a report's location can still be
# turned into a source line.
#   dravex_windows_exe(TARGET "File description")
function(dravex_windows_exe target description)
  set(DRAVEX_RC_NAME ${target})
  set(DRAVEX_RC_FILENAME ${target}.exe)
  set(DRAVEX_RC_DESCRIPTION "${description}")
  set(DRAVEX_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.manifest.in ${DRAVEX_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-resources.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY
               OBJECT_DEPENDS ${DRAVEX_RC_MANIFEST})

  # objcopy writes a PE header time stamp of its own, the current time unless
  # SOURCE_DATE_EPOCH says otherwise: 0, as the linker leaves it.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
