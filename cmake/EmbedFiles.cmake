# embed_files(OUTPUT file.cpp NAMESPACE ns FILES name=path ...)
# Generates, at build time, a C++ source that holds each file's bytes as
#   namespace ns { extern const unsigned char name[]; extern const unsigned name_size; }
# followed by a terminating zero byte (so a text file can be used as a C
# string). Editing an embedded file rebuilds the source.
function(embed_files)
  cmake_parse_arguments(E "" "OUTPUT;NAMESPACE" "FILES" ${ARGN})
  set(args)
  set(deps)
  foreach(entry ${E_FILES})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 1 path)
    list(APPEND deps ${path})
    list(APPEND args ${entry})
  endforeach()
  string(REPLACE ";" "," joined "${args}")
  add_custom_command(OUTPUT ${E_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${E_OUTPUT} -DNAMESPACE=${E_NAMESPACE}
            "-DFILES=${joined}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFilesRun.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedFilesRun.cmake
    VERBATIM)
endfunction()
