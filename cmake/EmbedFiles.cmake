# embed_files(<header> <file>...): writes <header> with one array per file,
# named after the file (letters and digits, others as '_'), and its size:
#   static const unsigned char k_fur_vert[] = {...};  // text gets a closing 0
#   static const size_t k_fur_vert_size = <bytes without the closing 0>;
# Runs at configure time; editing an embedded file configures again.
function(embed_files header)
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
