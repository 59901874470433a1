# Third-party code: installed by scripts/setup.sh, never committed.
#   deps/glew, deps/imgui      unpacked from Debian's source packages
#   /usr/include/{vulkan,vk_video,CL,stb}   headers from Debian's -dev packages
#   /usr/src/googletest        GoogleTest sources

set(PROJECT_DEPS_DIR ${PROJECT_SOURCE_DIR}/deps)
foreach(dep glew/src/glew.c imgui/imgui.cpp)
  if(NOT EXISTS ${PROJECT_DEPS_DIR}/${dep})
    message(FATAL_ERROR "${PROJECT_DEPS_DIR}/${dep} is missing: run scripts/setup.sh")
  endif()
endforeach()

# Host headers are exposed through a folder of links so that the rest of
# /usr/include (Linux headers) never reaches the cross-compiler.
set(HOST_HEADERS_DIR ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${HOST_HEADERS_DIR})
foreach(dir vulkan vk_video CL stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${HOST_HEADERS_DIR}/${dir} SYMBOLIC)
endforeach()

add_library(vulkan_headers INTERFACE)
target_include_directories(vulkan_headers SYSTEM INTERFACE ${HOST_HEADERS_DIR})
target_compile_definitions(vulkan_headers INTERFACE VK_USE_PLATFORM_WIN32_KHR VK_NO_PROTOTYPES)

add_library(opencl_headers INTERFACE)
target_include_directories(opencl_headers SYSTEM INTERFACE ${HOST_HEADERS_DIR})
target_compile_definitions(opencl_headers INTERFACE CL_TARGET_OPENCL_VERSION=300)

add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${HOST_HEADERS_DIR}/stb)

# GLEW, one C file, linked statically.
add_library(glew STATIC ${PROJECT_DEPS_DIR}/glew/src/glew.c)
target_include_directories(glew SYSTEM PUBLIC ${PROJECT_DEPS_DIR}/glew/include)
target_compile_definitions(glew PUBLIC GLEW_STATIC)
target_compile_options(glew PRIVATE -w)
target_link_libraries(glew PUBLIC opengl32)

# Dear ImGui sources; compiled into the vorc_x32 layer, which exports them.
set(IMGUI_DIR ${PROJECT_DEPS_DIR}/imgui)
set(IMGUI_SOURCES
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp ${IMGUI_DIR}/imgui_widgets.cpp)

# GoogleTest, built with the cross-compiler.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
