# Makes this build's packages afresh in OUT with cpack (CONFIG: the build's
# CPackConfig.cmake), for the tests of the packages.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(REMOVE_RECURSE ${OUT}/_CPack_Packages)
