# Runs spectrine.exe's unattended XML export under Wine and checks every file
# it writes with the host's xmllint. Run by CTest as
#   cmake -DEMULATOR=... -DBIN_DIR=... -DSTAGE_DIR=... -DXMLLINT=...
#         -DNVAPI=... -DNVCPL=... -DADL=... -P xmllint_export.cmake
# Each run stages the program alone in a fresh folder with the fake vendor
# libraries it names, so that the export holds the GPU elements those give.

foreach(var EMULATOR BIN_DIR STAGE_DIR XMLLINT NVAPI NVCPL ADL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "xmllint_export: ${var} is not set")
  endif()
endforeach()

if(NOT EXISTS "${XMLLINT}")
  message(FATAL_ERROR "xmllint not found (package libxml2-utils)")
endif()

file(GLOB installed_dlls "${BIN_DIR}/*.dll")

# run_export(name "fake DLLs" "environment" "extra options")
function(run_export name fakes environment options)
  set(dir "${STAGE_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY "${BIN_DIR}/spectrine.exe" ${installed_dlls} ${fakes} DESTINATION "${dir}")
  separate_arguments(option_list UNIX_COMMAND "${options}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINE_RUN_CWD=${dir} ${environment}
            "${EMULATOR}" "${dir}/spectrine.exe" /exp_xml_report /append_timestamp_to_report
            /no_online_check /no_logfile ${option_list}
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: spectrine's export ended with ${rc}\n${out}")
  endif()
  set(xml "${dir}/_report.xml")
  if(NOT EXISTS "${xml}")
    message(FATAL_ERROR "${name}: no ${xml}")
  endif()
  file(SIZE "${xml}" size)
  execute_process(COMMAND "${XMLLINT}" --noout "${xml}"
    RESULT_VARIABLE lint OUTPUT_VARIABLE lint_out ERROR_VARIABLE lint_out)
  if(NOT lint EQUAL 0)
    message(FATAL_ERROR "${name}: xmllint rejects ${xml} (exit ${lint}):\n${lint_out}")
  endif()
  message(STATUS "${name}: ${size} bytes, xmllint --noout passed")
endfunction()

# The real runtimes (OpenGL, Vulkan, OpenCL) with one NVIDIA GPU giving base
# and boost clocks; one listing P-states; one AMD GPU with PowerTune values.
run_export(nvidia_clocks "${NVAPI};${NVCPL}" "FAKE_NVAPI_SCENARIO=one" "")
run_export(nvidia_pstates "${NVAPI};${NVCPL}" "FAKE_NVAPI_SCENARIO=noboost"
           "/disable_cl_support /disable_vulkan_support")
run_export(amd_powertune "${ADL}" "FAKE_ADL_OD=7;FAKE_ADL_POWERTUNE=1"
           "/disable_cl_support /disable_vulkan_support")
