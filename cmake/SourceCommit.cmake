# The commit the sources are built from, shown in the version of both
# programs so that a report can be matched to its sources and debug files:
#   "3de0e8ee176e"           the first 12 hex digits of HEAD
#   "3de0e8ee176e-modified"  tracked files differ from HEAD (untracked files
#                            are not looked at)
#   "commit unknown"         the source folder is not the top of a git
#                            checkout (an unpacked tarball, or a copy of the
#                            sources inside a checkout), or git is missing
#   dravex_source_commit(OUT_COMMIT OUT_WATCH SOURCE_DIR)
# OUT_WATCH names the files of git's own whose change means a new commit or
# a changed index, for CMAKE_CONFIGURE_DEPENDS.
# As a script, prints the commit of SOURCE_DIR:
#   cmake -DSOURCE_DIR=folder -P SourceCommit.cmake
function(dravex_source_commit out_commit out_watch source_dir)
  set(${out_commit} "commit unknown" PARENT_SCOPE)
  set(${out_watch} "" PARENT_SCOPE)
  find_program(DRAVEX_GIT_PROGRAM git)
  if(NOT DRAVEX_GIT_PROGRAM)
    return()
  endif()
  set(git ${DRAVEX_GIT_PROGRAM} --no-optional-locks -C ${source_dir})
  execute_process(COMMAND ${git} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR top STREQUAL "")
    return()
  endif()
  # A copy of the sources inside a checkout would otherwise take the
  # checkout's commit, which need not be what the copy holds.
  file(REAL_PATH ${source_dir} real_source)
  file(REAL_PATH ${top} real_top)
  if(NOT real_source STREQUAL real_top)
    return()
  endif()
  execute_process(COMMAND ${git} rev-parse --verify --quiet HEAD
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR NOT head MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]")
    return()  # a checkout without a commit yet
  endif()
  string(SUBSTRING ${head} 0 12 commit)
  execute_process(COMMAND ${git} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR NOT changes STREQUAL "")
    string(APPEND commit -modified)
  endif()
  set(${out_commit} ${commit} PARENT_SCOPE)

  # HEAD, the branch it names and the index; the branch may sit in
  # packed-refs instead. In a linked worktree these lie in different folders.
  set(watch "")
  execute_process(COMMAND ${git} symbolic-ref --quiet HEAD
    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  foreach(name HEAD index packed-refs ${branch})
    execute_process(COMMAND ${git} rev-parse --git-path ${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(path STREQUAL "")
      continue()
    endif()
    get_filename_component(path ${path} ABSOLUTE BASE_DIR ${source_dir})
    if(EXISTS ${path})
      list(APPEND watch ${path})
    endif()
  endforeach()
  set(${out_watch} ${watch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SourceCommit.cmake: SOURCE_DIR is not set")
  endif()
  dravex_source_commit(commit watch ${SOURCE_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${commit}")
endif()
