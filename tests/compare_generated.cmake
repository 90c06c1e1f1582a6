# Fails unless GENERATED equals EXPECTED byte for byte.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GENERATED} ${EXPECTED}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} differs from the guide the build made (${GENERATED}): "
                      "if the layout or the guide changed on purpose, run "
                      "cmake --build --preset default --target update-example-template")
endif()
