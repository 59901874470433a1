# Compiler and linker settings shared by every target of the project.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)

# A static C/C++ runtime: no compiler DLL has to ship beside a program.
add_link_options(-static -static-libgcc -static-libstdc++)

# Our own code: warnings on, and treated as errors so that new ones fail the
# build. Third-party targets (GLEW, ImGui, GoogleTest) do not use this.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Werror
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)

add_library(project_defs INTERFACE)
target_compile_definitions(project_defs INTERFACE
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601
  _CRT_SECURE_NO_WARNINGS)
target_link_libraries(project_warnings INTERFACE project_defs)
