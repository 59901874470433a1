# The renderer kit (kit/), the OpenGL 3 and 4 demos on it, their shaders
# (shaders/) and the logo, both embedded at build time. Included by
# infoutil/CMakeLists.txt: the sources join spectrine_core.
include(${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake)

set(KIT_DEMOS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/demos)
set(kit_shader_files)
foreach(shader logo.vert logo.frag triangle.vert triangle.frag torus.vert torus.frag
               tess.vert tess.tesc tess.tese tess.frag)
  string(REPLACE "." "_" name ${shader})
  list(APPEND kit_shader_files ${name}=${KIT_DEMOS_DIR}/kit/shaders/${shader})
endforeach()
embed_files(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/kit_shaders.cpp NAMESPACE kitshaders FILES ${kit_shader_files})
embed_files(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo_logo.cpp NAMESPACE demomedia
  FILES demo_logo_jpg=${PROJECT_SOURCE_DIR}/resources/media/spectrine_logo.jpg)

target_sources(spectrine_core PRIVATE
  ${KIT_DEMOS_DIR}/kit/GlGpuShader.cpp
  ${KIT_DEMOS_DIR}/kit/GlMatrix4.cpp
  ${KIT_DEMOS_DIR}/kit/GlMesh.cpp
  ${KIT_DEMOS_DIR}/kit/GlRenderWindow.cpp
  ${KIT_DEMOS_DIR}/kit/GlTexture.cpp
  ${KIT_DEMOS_DIR}/kit/KitImage.cpp
  ${KIT_DEMOS_DIR}/DemoLogo.cpp
  ${KIT_DEMOS_DIR}/kit/KitDemoFrame.cpp
  ${KIT_DEMOS_DIR}/kit/TessellationDemo.cpp
  ${KIT_DEMOS_DIR}/kit/TorusDemo.cpp
  ${KIT_DEMOS_DIR}/kit/TriangleDemo.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/kit_shaders.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/demo_logo.cpp
)
target_include_directories(spectrine_core PUBLIC ${KIT_DEMOS_DIR})
target_link_libraries(spectrine_core PUBLIC glew opengl32 PRIVATE stb_headers)
# stb_image is third-party code.
set_source_files_properties(${KIT_DEMOS_DIR}/kit/KitImage.cpp PROPERTIES COMPILE_OPTIONS "-w")
