# cmake/EmbedFile.cmake on files of known bytes: the array it writes holds
# them all, sixteen a line, and the hash it names is that of the same bytes,
# in base64 ("openssl dgst -sha256 -binary FILE | base64" gave the literals).
#   cmake -DEMBED=.../EmbedFile.cmake -DWORK=folder -P embed_file_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(ASCII 255 ff)

set(failures 0)
# check(NAME CONTENT SIZE HASH BYTES): BYTES as the array's lines hold them.
function(check name content size hash bytes)
  file(WRITE ${WORK}/${name} "${content}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK}/${name} -DOUTPUT=${WORK}/${name}.cpp
                          -DNAME=kTested -P ${EMBED}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${name}: EmbedFile.cmake failed: ${output}")
    return()
  endif()
  file(READ ${WORK}/${name}.cpp made)
  set(want_bytes "kBytes[] = {\n  ${bytes}\n};")
  set(want_file "const PageFile kTested{kBytes, ${size}, \"sha256-${hash}\"};")
  foreach(want IN ITEMS want_bytes want_file)
    string(FIND "${made}" "${${want}}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: no\n${${want}}\nin\n${made}")
    endif()
  endforeach()
endfunction()

# No bytes: C++ wants one element, the size says none.
check(empty "" 0 "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=" "0x00")
check(abc "abc" 3 "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=" "0x61,0x62,0x63,")
# A CR LF kept as it is, a byte past ASCII, a second line of the array.
check(lines "line one\r\nline 2\n${ff}" 18 "X+jEbE0V37nJTSMM8WJdNi/3zkk27vrxK0oDcLAB8p8="
      "0x6c,0x69,0x6e,0x65,0x20,0x6f,0x6e,0x65,0x0d,0x0a,0x6c,0x69,0x6e,0x65,0x20,0x32,\n  0x0a,0xff,")
