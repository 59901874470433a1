# Checks with file(1) that each of FILES (comma-separated) is a 32-bit x86 PE.
string(REPLACE "," ";" files "${FILES}")
foreach(f ${files})
  execute_process(COMMAND file -b ${f} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^PE32 executable.*Intel 80386")
    message(FATAL_ERROR "${f} is not a PE32 Intel 80386 file: ${out}")
  endif()
  message(STATUS "${f}: ${out}")
endforeach()
