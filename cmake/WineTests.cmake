# Helpers for tests that run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
#
# Test programs land in tests/bin unless they need DLLs beside them (fake
# vendor libraries): those get a folder of their own, see copy_beside().

set(TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)
set(DEFAULT_TEST_TIMEOUT 60)

# Whether this tree builds and registers the tests that run under Wine. Off
# for the 32-bit tree where the kernel runs no i386 code (scripts/build.sh
# asks scripts/arch.sh): there the Wine suite runs from build/win64, and the
# 32-bit tree keeps the deliverables, the host checks and what the
# deliverables32 label runs under the emulator.
option(SPECTRINE_WINE_TESTS "Build the test programs that run under Wine" ON)

# Every test under Wine needs Wine to start: one test (tests/platform,
# wine_starts) checks that first, and when it fails the others are not run,
# so a broken Wine set-up shows as one clear failure.
set(WINE_FIXTURE wine_starts)

# add_wine_test(NAME name COMMAND target [args...]
#               [TIMEOUT seconds] [ENVIRONMENT VAR=value...] [LABELS ...]
#               [VULKAN_VALIDATION] [WINE_CHECK])
# VULKAN_VALIDATION runs the program under the Khronos validation layer and
# fails the test on any validation error it prints. WINE_CHECK marks the test
# that checks Wine itself (the fixture the others require). Without
# SPECTRINE_WINE_TESTS nothing is registered (a program made with
# add_gtest_program is still built, for the deliverables32 label).
function(add_wine_test)
  if(NOT SPECTRINE_WINE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "VULKAN_VALIDATION;WINE_CHECK" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${DEFAULT_TEST_TIMEOUT})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set(env ${T_ENVIRONMENT})
  if(T_VULKAN_VALIDATION)
    list(APPEND env VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation)
    set_tests_properties(${T_NAME} PROPERTIES FAIL_REGULAR_EXPRESSION "Validation Error")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_WINE_CHECK)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_SETUP ${WINE_FIXTURE})
  else()
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED ${WINE_FIXTURE})
  endif()
  if(env)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# add_gtest_program(name SOURCES ... [LIBS ...] [OUTPUT_DIR dir]
#                   [TIMEOUT s] [ENVIRONMENT ...] [LABELS ...] [VULKAN_VALIDATION]
#                   [FILTER gtest-filter])
# One GoogleTest program, registered as one CTest test (one Wine start).
# FILTER limits that test to some cases, so that a long program can be split
# over several CTest tests (the others added with add_wine_test).
function(add_gtest_program name)
  cmake_parse_arguments(T "VULKAN_VALIDATION" "TIMEOUT;OUTPUT_DIR;FILTER" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE gtest gtest_main gmock project_warnings ${T_LIBS})
  if(NOT T_OUTPUT_DIR)
    set(T_OUTPUT_DIR ${TEST_BIN_DIR})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${T_OUTPUT_DIR})
  set(validation)
  if(T_VULKAN_VALIDATION)
    set(validation VULKAN_VALIDATION)
  endif()
  set(filter)
  if(T_FILTER)
    set(filter --gtest_filter=${T_FILTER})
  endif()
  add_wine_test(NAME ${name} COMMAND ${name} --gtest_color=no ${filter}
                TIMEOUT ${T_TIMEOUT} ENVIRONMENT ${T_ENVIRONMENT} LABELS ${T_LABELS} ${validation})
endfunction()

# copy_beside(target dll_target...): copy the DLLs into the target's folder,
# where LoadLibrary by name finds them first. The DLL targets must have no
# "lib" prefix.
function(copy_beside target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  set(outputs)
  foreach(dll ${ARGN})
    get_target_property(outname ${dll} OUTPUT_NAME)
    if(NOT outname)
      set(outname ${dll})
    endif()
    add_custom_command(OUTPUT ${dir}/${outname}.dll
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${dll}> ${dir}/${outname}.dll
      DEPENDS ${dll}
      VERBATIM)
    list(APPEND outputs ${dir}/${outname}.dll)
  endforeach()
  add_custom_target(${target}_beside ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_beside)
endfunction()
