# Runs GENERATOR guide OUT and fails unless OUT equals EXPECTED byte for byte.
execute_process(COMMAND ${GENERATOR} guide ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is out of date: build again, or run ${GENERATOR} guide ${EXPECTED}")
endif()
