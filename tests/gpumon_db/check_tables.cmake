# Regenerates the GPU database tables into WORK_DIR and compares them with the
# committed file. Skips when the id list is missing or of another version.
set(ids /usr/share/misc/pci.ids)
set(committed ${SOURCE_DIR}/gpumon/data/GpuDatabaseTables.cpp)
if(NOT EXISTS ${ids})
  message("pci.ids is not installed; nothing to compare")
  return()
endif()
file(STRINGS ${committed} header LIMIT_COUNT 1)
file(STRINGS ${ids} version REGEX "^#[ \t]*Version:" LIMIT_COUNT 1)
string(REGEX REPLACE "^#[ \t]*Version:[ \t]*" "" version "${version}")
if(NOT header MATCHES "version ${version}\\.")
  message("the tables come from another pci.ids version than ${version}; nothing to compare")
  return()
endif()
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/gpumon/data/gen_gpu_database.py ${ids}
                        ${WORK_DIR}/GpuDatabaseTables.cpp
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${committed} ${WORK_DIR}/GpuDatabaseTables.cpp
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "gpumon/data/GpuDatabaseTables.cpp differs from what gen_gpu_database.py makes")
endif()
