# The OpenCL demos on the renderer kit: their built-in kernels (kernels/) and
# shaders embedded at build time, and the Julia kernel, which ships as a file
# in the installation folder's media/. Included by infoutil/CMakeLists.txt
# after KitDemos.cmake: the sources join spectrine_core.
set(CL_DEMOS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/demos)
embed_files(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cl_kernels.cpp NAMESPACE clkernels
  FILES particles_cl=${CL_DEMOS_DIR}/opencl/kernels/particles.cl
        postfx_cl=${CL_DEMOS_DIR}/opencl/kernels/postfx.cl
        surface_deformer_cl=${CL_DEMOS_DIR}/opencl/kernels/surface_deformer.cl)
embed_files(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cl_shaders.cpp NAMESPACE clshaders
  FILES particles_vert=${CL_DEMOS_DIR}/opencl/shaders/particles.vert
        particles_frag=${CL_DEMOS_DIR}/opencl/shaders/particles.frag
        cl_lit_vert=${CL_DEMOS_DIR}/opencl/shaders/cl_lit.vert
        cl_lit_frag=${CL_DEMOS_DIR}/opencl/shaders/cl_lit.frag)
configure_file(${CL_DEMOS_DIR}/opencl/kernels/qjulia_kernel.cl ${INSTALL_BIN_DIR}/media/qjulia_kernel.cl COPYONLY)

target_sources(spectrine_core PRIVATE
  ${CL_DEMOS_DIR}/opencl/ClDemoFrame.cpp
  ${CL_DEMOS_DIR}/opencl/ClJuliaDemo.cpp
  ${CL_DEMOS_DIR}/opencl/ClParticlesDemo.cpp
  ${CL_DEMOS_DIR}/opencl/ClPostFXDemo.cpp
  ${CL_DEMOS_DIR}/opencl/ClSurfaceDeformerDemo.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/cl_kernels.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/cl_shaders.cpp
)
