# Regenerates the OpenGL extension table into WORK_DIR and compares it with
# the committed file.
set(committed ${SOURCE_DIR}/infoutil/pages/GLExtensionTable.cpp)
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/infoutil/pages/gen_gl_extension_table.py
                        ${WORK_DIR}/GLExtensionTable.cpp
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${committed} ${WORK_DIR}/GLExtensionTable.cpp
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "infoutil/pages/GLExtensionTable.cpp differs from what gen_gl_extension_table.py makes")
endif()
