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

# embed_files_header(<header> <file>...): writes <header> with one array per file,
# named after the file (letters and digits, others as '_'), and its size:
#   static const unsigned char k_fur_vert[] = {...};  // text gets a closing 0
#   static const size_t k_fur_vert_size = <bytes without the closing 0>;
# Runs at configure time; editing an embedded file configures again.
function(embed_files_header header)
  set(out "// Generated from the files named below by cmake/EmbedFiles.cmake: do not edit.\n#pragma once\n#include <cstddef>\n\n")
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER "k_${name}" symbol)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
    string(APPEND out "// ${name}\nstatic const unsigned char ${symbol}[] = {\n  ${bytes}0x00};\nstatic const size_t ${symbol}_size = ${size};\n\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT "${out}" @ONLY)
endfunction()
