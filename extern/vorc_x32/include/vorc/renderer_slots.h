/*
 * Defines one X-macro list that fixes the order and signatures of a renderer's virtual operations.
 * The header emits no declarations of its own: code appears only where VORC_RENDERER_SLOTS is
 * expanded with three macros, one for each kind of entry. The preprocessor walks the entries from
 * top to bottom, so an expansion that declares virtual functions also lays out the table in that
 * order. The three counts are plain numbers which nothing here checks against the list, so an edit
 * to the list has to be matched by hand. Types such as RenderWindow and mat4 need to be declared
 * where the list is expanded, not where this header is included.
 */
#pragma once
// The renderer's table of virtual operations, in slot order, as one list.
//
// Both sides expand this one list: vorc::Renderer declares every slot from
// it, and a renderer plug-in generates its stubs for the slots it does not
// support from it, so the two can never drift apart. Order matters: a slot's
// position in this list is its position in the renderer's table of virtual
// operations (after the seven operations of vorc::Plugin: destructor, the
// four trace functions, initialize and terminate).
//
//   OP(ret, name, (param types), failure value)
//       an operation a renderer implements; the core's default answers with
//       the failure value (VORC_VOID for void operations).
//   CORE(ret, name, (param types))
//       an operation the core library implements itself; renderers inherit it.
//   UNSUP(kind, number)
//       an operation renderers do not support: reserved_<number>() takes no
//       argument, does nothing and returns a fixed value by kind:
//       T true, F false, 0 integer 0, D float 0.0, V nothing.
//
// Keep the counts below in step when a slot is added: every table that is
// filled by position depends on them.

#define VORC_RENDERER_SLOT_OPS 211
// Fourteen of these are the gpu_render_target_* entries from get_current to create_2d_array; the
// other two are get_render_state_1i and render_triangle_gl2, which stand alone among reserved
// slots much further down. A CORE entry takes up a table position just as an OP does, so it counts
// towards the total even though a renderer writes no code for it. The three counts add up to 211 +
// 16 + 346 = 573 list entries, and with the seven operations of vorc::Plugin in front the whole
// table has 580.
#define VORC_RENDERER_SLOT_CORE 16
// Equals the highest reserved number, because the UNSUP entries run from 001 to 346 without a gap
// or a repeat. Turning a reserved slot into a real operation in place keeps the total at 573 and
// moves no other slot, but it shifts one between the counts: OPS becomes 212 and this 345. The
// numbering then has a gap, so the last number no longer gives the count. Inserting or removing an
// entry instead moves every slot after it, and code built against the old order would then call
// the wrong operation.
#define VORC_RENDERER_SLOT_UNSUPPORTED 346

// A position counts entries of all three kinds: render_window_create follows three reserved slots
// and the seven Plugin operations, so its zero-based table index is 7 + 3 = 10. Parameter lists
// are parenthesised so that their commas do not split the macro arguments. Entries have no
// separators, so the expanding macros supply any semicolons. Reserved numbers are for pasting into
// names: as an integer literal 012 would be octal ten and 008 invalid. Failure values differ
// between related operations: descriptorset_create fails with 0, but the descriptorset_add_* calls
// that return an int fail with -1. A // comment inside the list would swallow the continued lines
// after it.
#define VORC_RENDERER_SLOTS(OP, CORE, UNSUP) \
  UNSUP(T, 001) UNSUP(T, 002) UNSUP(T, 003) \
  OP(RenderWindow*, render_window_create, (), nullptr) \
  OP(bool, render_window_kill, (RenderWindow*), false) \
  OP(bool, render_window_killall, (), false) \
  OP(bool, render_window_destroy_surface, (RenderWindow*), false) \
  OP(bool, render_window_init, (RenderWindow*, const RenderWindowDesc*, void*), false) \
  UNSUP(T, 004) UNSUP(T, 005) UNSUP(F, 006) \
  OP(bool, swapchain_advance_image_index, (RendererGpu*, int), false) \
  OP(bool, swapchain_acquire_image, (RendererGpu*, RenderWindow*), false) \
  OP(bool, swapchain_present, (RendererGpu*, RenderWindow*), false) \
  UNSUP(F, 007) \
  OP(bool, swapchain_resize, (RendererGpu*, RenderWindow*), false) \
  OP(RenderWindow*, render_window_mark_surface_created, (RenderWindow*), nullptr) \
  UNSUP(F, 008) UNSUP(F, 009) UNSUP(F, 010) UNSUP(F, 011) UNSUP(0, 012) UNSUP(F, 013) \
  UNSUP(F, 014) UNSUP(0, 015) UNSUP(0, 016) UNSUP(0, 017) UNSUP(0, 018) UNSUP(0, 019) \
  UNSUP(F, 020) UNSUP(F, 021) UNSUP(0, 022) UNSUP(F, 023) UNSUP(0, 024) UNSUP(F, 025) \
  UNSUP(F, 026) \
  OP(RendererGpu*, gpu_create, (), nullptr) \
  OP(bool, gpu_kill, (RendererGpu*), false) \
  OP(bool, gpu_killall, (), false) \
  OP(bool, gpu_init, (RendererGpu*, RenderWindow*), false) \
  OP(bool, gpu_terminate, (RendererGpu*, RenderWindow*), false) \
  OP(void, gpu_set_current, (RendererGpu*), VORC_VOID) \
  OP(RendererGpu*, gpu_get_current, (), nullptr) \
  OP(RendererGpu*, gpu_get, (int), nullptr) \
  OP(int, gpu_get_count, (), 0) \
  OP(RendererGpu*, gpu_get_by_index, (unsigned int), nullptr) \
  OP(const char*, gpu_get_name, (RendererGpu*), "") \
  OP(unsigned int, gpu_get_vendor_id, (RendererGpu*), 0) \
  OP(unsigned int, gpu_get_device_id, (RendererGpu*), 0) \
  OP(int, gpu_get_feature, (RendererGpu*, const char*), 0) \
  OP(int, gpu_get_limit_1i, (RendererGpu*, const char*), 0) \
  OP(float, gpu_get_limit_1f, (RendererGpu*, const char*), 0.0f) \
  OP(bool, gpu_get_limit_3i, (RendererGpu*, const char*, int*), false) \
  OP(bool, gpu_get_limit_2f, (RendererGpu*, const char*, float*), false) \
  OP(bool, gpu_get_num_features, (RendererGpu*, int*), false) \
  OP(bool, gpu_get_feature_value, (RendererGpu*, int, int*), false) \
  OP(bool, gpu_get_feature_name, (RendererGpu*, int, char*), false) \
  OP(bool, gpu_get_feature_index, (RendererGpu*, const char*, int*), false) \
  OP(bool, gpu_get_num_limits, (RendererGpu*, int*), false) \
  OP(bool, gpu_get_limit_type, (RendererGpu*, int, int*), false) \
  OP(bool, gpu_get_limit_name, (RendererGpu*, int, char*), false) \
  OP(bool, gpu_get_limit_index, (RendererGpu*, const char*, int*), false) \
  OP(bool, gpu_get_limit_3u_by_index, (RendererGpu*, int, unsigned int*, unsigned int*, unsigned int*), false) \
  OP(bool, gpu_get_limit_3i_by_index, (RendererGpu*, int, int*, int*, int*), false) \
  OP(bool, gpu_get_limit_3f_by_index, (RendererGpu*, int, float*, float*, float*), false) \
  OP(bool, gpu_get_limit_3u64_by_index, (RendererGpu*, int, unsigned long long*, unsigned long long*, unsigned long long*), false) \
  OP(bool, gpu_get_nv_ray_tracing_property, (RendererGpu*, const char*, int*), false) \
  UNSUP(V, 027) \
  OP(bool, gpu_is_extension_supported, (RendererGpu*, const char*), false) \
  OP(void, add_instance_layer, (const char*), VORC_VOID) \
  OP(void, add_device_layer, (const char*, int), VORC_VOID) \
  OP(void, add_instance_extension, (const char*), VORC_VOID) \
  OP(void, add_device_extension, (const char*, int), VORC_VOID) \
  OP(GpuCommandList*, gpu_render_target_get_command_buffer, (GpuRenderTarget*), nullptr) \
  OP(void, gpu_render_target_set_list_frame_index, (GpuRenderTarget*, int, int), VORC_VOID) \
  OP(void, gpu_render_target_set_current_on_gpu, (GpuRenderTarget*), VORC_VOID) \
  OP(bool, gpu_render_target_color_as_texture, (RendererGpu*, TextureData*, GpuRenderTarget*, int), false) \
  OP(bool, gpu_render_target_depth_as_texture, (RendererGpu*, TextureData*, GpuRenderTarget*), false) \
  OP(void*, gpu_render_target_map_color_buffer, (GpuRenderTarget*), nullptr) \
  OP(bool, command_list_render_pass_begin_frame, (GpuCommandList*, int, unsigned char), false) \
  OP(bool, command_list_render_pass_begin_clear_values, (GpuCommandList*, const float*, int, unsigned char), false) \
  OP(int, swapchain_get_image_count, (RendererGpu*), 0) \
  OP(int, swapchain_get_image_index, (RendererGpu*), 0) \
  OP(bool, gpu_render_target_submit, (GpuRenderTarget*), false) \
  OP(bool, gpu_render_target_submit_frame, (GpuRenderTarget*, int), false) \
  OP(int, swapchain_get_resize_count, (RendererGpu*), -1) \
  OP(bool, swapchain_check_resized, (RendererGpu*), false) \
  OP(bool, gpu_program_shader_create, (RendererGpu*, GpuProgramData*, int, const void*, unsigned int, const char*), false) \
  OP(bool, command_list_reset, (GpuCommandList*), false) \
  OP(bool, command_list_present_barrier, (GpuCommandList*), false) \
  OP(bool, command_list_execute, (GpuCommandList*, GpuCommandList*), false) \
  OP(bool, command_list_execute_secondaries, (GpuCommandList*), false) \
  OP(void, command_list_set_frame_index, (GpuCommandList*, int), VORC_VOID) \
  OP(bool, command_list_render_pass_begin, (GpuCommandList*, unsigned char), false) \
  OP(bool, command_list_render_pass_end, (GpuCommandList*), false) \
  OP(bool, texture_2d_array_load, (RendererGpu*, TextureData*, int), false) \
  OP(int, descriptorset_create, (RendererGpu*), 0) \
  OP(bool, descriptorset_kill, (int), false) \
  OP(int, descriptorset_add_gpu_buffer, (int, GpuBuffer*, int, unsigned int), -1) \
  OP(bool, descriptorset_update_gpu_buffer, (int, int, GpuBuffer*, int, unsigned int), false) \
  OP(int, descriptorset_add_texture, (int, TextureData*, TextureSampler*, int, unsigned int), -1) \
  OP(int, descriptorset_add_texture_array, (int, TextureData**, int, TextureSampler*, int, unsigned int), -1) \
  OP(bool, descriptorset_update_texture, (int, int, TextureData*, TextureSampler*, int, unsigned int), false) \
  OP(int, descriptorset_add_render_target, (int, GpuRenderTarget*, int, TextureSampler*, int, unsigned int), -1) \
  OP(bool, descriptorset_update_render_target, (int, int, GpuRenderTarget*, int, TextureSampler*, int, unsigned int), false) \
  OP(bool, descriptorset_build, (int), false) \
  OP(bool, descriptorset_update, (int), false) \
  OP(bool, descriptorset_bind, (int), false) \
  OP(bool, descriptorset_add_push_constant_range, (int, unsigned int, unsigned int, unsigned int), false) \
  OP(void, descriptorset_push_constants, (int, const void*, unsigned int, unsigned int, unsigned int), VORC_VOID) \
  OP(bool, gpu_pipeline_state_build_with_descriptorset, (GpuPipelineStateData*, int), false) \
  OP(bool, gpu_pipeline_state_build_for_render_target, (GpuPipelineStateData*, int, int), false) \
  OP(int, instance_get_num_layers, (RendererGpu*), 0) \
  OP(const char*, instance_get_layer_name, (RendererGpu*, int), nullptr) \
  OP(int, gpu_info_get_num_layers, (RendererGpu*, int), 0) \
  OP(const char*, gpu_info_get_layer_name, (RendererGpu*, int, int), nullptr) \
  OP(int, instance_get_num_extensions, (RendererGpu*), 0) \
  OP(const char*, instance_get_extension_name, (RendererGpu*, int), nullptr) \
  OP(int, gpu_info_get_num_gpus, (RendererGpu*), 0) \
  OP(const char*, gpu_info_get_name, (RendererGpu*, int), nullptr) \
  OP(unsigned int, gpu_info_get_vendor_id, (RendererGpu*, int), 0) \
  OP(unsigned int, gpu_info_get_device_id, (RendererGpu*, int), 0) \
  OP(int, gpu_info_get_num_extensions, (RendererGpu*, int), 0) \
  OP(const char*, gpu_info_get_extension_name, (RendererGpu*, int, int), nullptr) \
  OP(int, gpu_info_get_num_memory_heaps, (RendererGpu*, int), 0) \
  OP(unsigned int, gpu_info_get_memory_heap_size, (RendererGpu*, int, int), 0) \
  OP(bool, gpu_info_get_api_version, (RendererGpu*, int, int*, int*, int*, int*), false) \
  OP(bool, gpu_info_get_nvidia_driver_version, (RendererGpu*, int, int*, int*, int*, int*), false) \
  OP(bool, gpu_get_device_type, (RendererGpu*, int*), false) \
  OP(void, draw_arrays_points, (int, int), VORC_VOID) \
  OP(void, draw_arrays_lines, (int, int), VORC_VOID) \
  OP(void, draw_arrays_line_strip, (int, int), VORC_VOID) \
  OP(void, draw_arrays_line_loop, (int, int), VORC_VOID) \
  OP(void, draw_arrays_triangles, (int, int), VORC_VOID) \
  OP(void, draw_arrays_triangle_strip, (int, int), VORC_VOID) \
  OP(void, draw_arrays_triangle_fan, (int, int), VORC_VOID) \
  OP(void, draw_arrays_range, (int, int, int), VORC_VOID) \
  OP(void, draw_arrays_instanced, (int, int, int, int), VORC_VOID) \
  OP(bool, swapchain_acquire_image_fwd, (RendererGpu*, RenderWindow*), false) \
  UNSUP(T, 028) \
  OP(GpuPipelineStateData*, gpu_pipeline_state_create, (RendererGpu*), nullptr) \
  OP(bool, gpu_pipeline_state_kill, (GpuPipelineStateData*), false) \
  OP(bool, gpu_pipeline_state_killall, (RendererGpu*), false) \
  OP(int, gpu_pipeline_state_get_count, (RendererGpu*), 0) \
  OP(GpuPipelineStateData*, gpu_pipeline_state_get_by_index, (RendererGpu*, int), nullptr) \
  OP(GpuPipelineStateData*, gpu_pipeline_state_get, (int), nullptr) \
  OP(bool, gpu_pipeline_state_build, (GpuPipelineStateData*), false) \
  OP(bool, gpu_pipeline_state_bind, (GpuPipelineStateData*), false) \
  UNSUP(T, 029) \
  OP(bool, wait_for_gpu, (RendererGpu*), false) \
  OP(TextureSampler*, texture_sampler_create, (RendererGpu*, int, int, float, int), nullptr) \
  OP(bool, texture_sampler_kill, (TextureSampler*), false) \
  OP(bool, texture_sampler_killall, (RendererGpu*), false) \
  UNSUP(T, 030) UNSUP(T, 031) \
  OP(int, texture_sampler_get_count, (RendererGpu*), 0) \
  OP(TextureSampler*, texture_sampler_get_by_index, (RendererGpu*, int), nullptr) \
  OP(TextureSampler*, texture_sampler_get, (int), nullptr) \
  OP(GpuCommandList*, command_list_create, (RendererGpu*, int), nullptr) \
  OP(bool, command_list_reinit, (GpuCommandList*), false) \
  OP(bool, command_list_free, (GpuCommandList*), false) \
  OP(bool, command_list_kill, (GpuCommandList*), false) \
  OP(bool, command_list_killall, (RendererGpu*), false) \
  OP(void, command_list_set_current, (RendererGpu*, GpuCommandList*), VORC_VOID) \
  OP(GpuCommandList*, command_list_get, (int), nullptr) \
  OP(GpuCommandList*, command_list_get_by_index, (RendererGpu*, int), nullptr) \
  OP(GpuCommandList*, command_list_get_current, (RendererGpu*), nullptr) \
  OP(int, command_list_get_count, (RendererGpu*), 0) \
  OP(bool, command_list_open, (GpuCommandList*), false) \
  OP(bool, command_list_close, (GpuCommandList*), false) \
  OP(bool, command_list_submit, (GpuCommandList*), false) \
  UNSUP(T, 032) UNSUP(T, 033) UNSUP(V, 034) UNSUP(V, 035) UNSUP(T, 036) UNSUP(V, 037) \
  UNSUP(T, 038) UNSUP(T, 039) UNSUP(T, 040) UNSUP(T, 041) UNSUP(0, 042) UNSUP(V, 043) \
  UNSUP(V, 044) UNSUP(V, 045) UNSUP(F, 046) \
  CORE(GpuRenderTarget*, gpu_render_target_get_current, ()) \
  CORE(void, gpu_render_target_set_current, (GpuRenderTarget*)) \
  CORE(GpuRenderTarget*, gpu_render_target_alloc, ()) \
  CORE(void, gpu_render_target_free, (GpuRenderTarget*)) \
  CORE(bool, gpu_render_target_kill, (GpuRenderTarget*)) \
  CORE(bool, gpu_render_target_killall, ()) \
  CORE(GpuRenderTarget*, gpu_render_target_get, (int)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_2d, (RendererGpu*, int, int, int, int, bool)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_rb, (RendererGpu*, int, int, int, int, bool)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_rect, (RendererGpu*, int, int, int, int, bool)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_cube, (RendererGpu*, int, int, bool)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_depth_2d, (RendererGpu*, int, int)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_depth_rect, (RendererGpu*, int, int)) \
  CORE(GpuRenderTarget*, gpu_render_target_create_2d_array, (RendererGpu*, int, int, int, int)) \
  OP(bool, gpu_render_target_cleanup, (RendererGpu*, GpuRenderTarget*), false) \
  UNSUP(T, 047) \
  OP(bool, gpu_render_target_initialize_2d, (RendererGpu*, GpuRenderTarget*, int, int, int, int, bool, bool, bool, int, void*), false) \
  UNSUP(T, 048) UNSUP(T, 049) UNSUP(T, 050) UNSUP(T, 051) UNSUP(T, 052) \
  OP(bool, gpu_render_target_bind, (GpuRenderTarget*), false) \
  OP(bool, gpu_render_target_bind_frame, (GpuRenderTarget*, int), false) \
  OP(bool, gpu_render_target_unbind, (GpuRenderTarget*), false) \
  OP(bool, gpu_render_target_unbind_frame, (GpuRenderTarget*, int), false) \
  UNSUP(V, 053) UNSUP(V, 054) UNSUP(V, 055) UNSUP(V, 056) UNSUP(T, 057) UNSUP(T, 058) \
  UNSUP(T, 059) UNSUP(T, 060) \
  OP(bool, gpu_render_target_resize, (GpuRenderTarget*, int, int), false) \
  OP(bool, gpu_render_target_read_pixels_rgb, (GpuRenderTarget*, unsigned char*), false) \
  OP(bool, gpu_render_target_read_pixels_rgba, (GpuRenderTarget*, unsigned char*), false) \
  UNSUP(T, 061) UNSUP(V, 062) UNSUP(0, 063) UNSUP(F, 064) UNSUP(F, 065) UNSUP(F, 066) \
  UNSUP(F, 067) UNSUP(F, 068) UNSUP(F, 069) UNSUP(F, 070) UNSUP(F, 071) UNSUP(0, 072) \
  UNSUP(0, 073) \
  OP(const char*, get_renderer_gpu_name, (), "") \
  OP(const char*, get_renderer_gpu_vendor, (), "") \
  OP(const char*, get_renderer_empty_string, (), "") \
  UNSUP(0, 074) \
  OP(const char*, get_renderer_api_version_string, (), "") \
  UNSUP(F, 075) UNSUP(F, 076) UNSUP(F, 077) UNSUP(0, 078) UNSUP(0, 079) UNSUP(F, 080) \
  CORE(int, get_render_state_1i, (int)) \
  UNSUP(0, 081) UNSUP(0, 082) UNSUP(0, 083) UNSUP(0, 084) UNSUP(F, 085) UNSUP(D, 086) \
  UNSUP(0, 087) UNSUP(0, 088) UNSUP(F, 089) UNSUP(F, 090) UNSUP(0, 091) UNSUP(0, 092) \
  UNSUP(0, 093) UNSUP(0, 094) UNSUP(0, 095) UNSUP(0, 096) UNSUP(0, 097) UNSUP(0, 098) \
  UNSUP(0, 099) UNSUP(0, 100) UNSUP(0, 101) \
  OP(void, set_clear_color_vec4, (const float*), VORC_VOID) \
  OP(void, set_clear_color, (float, float, float, float), VORC_VOID) \
  OP(void, set_clear_depth, (float), VORC_VOID) \
  OP(void, set_clear_stencil, (int), VORC_VOID) \
  OP(void, set_clear_color_depth_vec4, (const float*, float), VORC_VOID) \
  OP(void, set_clear_color_depth, (float, float, float, float, float), VORC_VOID) \
  OP(void, set_clear_color_depth_stencil, (float, float, float, float, float, int), VORC_VOID) \
  OP(void, framebuffer_capture_get_size, (int*, int*, int*), VORC_VOID) \
  OP(void, framebuffer_capture, (void*), VORC_VOID) \
  OP(void, framebuffer_capture_region, (void*, int, int, int, int), VORC_VOID) \
  OP(void, set_projection_matrix, (const mat4*), VORC_VOID) \
  OP(mat4*, get_projection_matrix, (), nullptr) \
  OP(void, set_view_matrix, (const mat4*), VORC_VOID) \
  OP(mat4*, get_view_matrix, (), nullptr) \
  OP(void, set_viewport, (RendererGpu*, int, int, int, int), VORC_VOID) \
  OP(void, get_viewport, (RendererGpu*, int*, int*, int*, int*), VORC_VOID) \
  OP(int*, get_viewport_ptr, (RendererGpu*), nullptr) \
  OP(void, set_scissor, (RendererGpu*, int, int, int, int), VORC_VOID) \
  UNSUP(V, 102) \
  OP(void, set_viewport_scissor, (RendererGpu*, int, int, int, int), VORC_VOID) \
  UNSUP(V, 103) UNSUP(V, 104) UNSUP(V, 105) UNSUP(V, 106) UNSUP(V, 107) UNSUP(V, 108) \
  UNSUP(V, 109) UNSUP(V, 110) UNSUP(V, 111) UNSUP(V, 112) UNSUP(V, 113) UNSUP(V, 114) \
  UNSUP(V, 115) UNSUP(V, 116) UNSUP(V, 117) UNSUP(V, 118) UNSUP(V, 119) UNSUP(V, 120) \
  UNSUP(V, 121) UNSUP(F, 122) \
  OP(bool, mesh_buffers_create, (RendererGpu*, GeometryCore*), false) \
  OP(bool, mesh_vb_update, (GeometryCore*), false) \
  OP(bool, mesh_buffers_bind, (GeometryCore*), false) \
  UNSUP(T, 123) \
  OP(void, mesh_draw, (GeometryCore*), VORC_VOID) \
  OP(bool, mesh_buffers_free, (GeometryCore*), false) \
  OP(bool, mesh_vb_create, (RendererGpu*, GeometryCore*), false) \
  OP(bool, mesh_ib_create, (RendererGpu*, GeometryCore*), false) \
  OP(bool, mesh_ib_update, (GeometryCore*), false) \
  OP(void, mesh_draw_range, (const MeshRange*), VORC_VOID) \
  UNSUP(0, 124) UNSUP(F, 125) UNSUP(V, 126) UNSUP(0, 127) UNSUP(V, 128) UNSUP(V, 129) \
  UNSUP(V, 130) UNSUP(V, 131) UNSUP(V, 132) UNSUP(0, 133) UNSUP(F, 134) UNSUP(0, 135) \
  UNSUP(0, 136) UNSUP(V, 137) UNSUP(V, 138) UNSUP(V, 139) UNSUP(V, 140) UNSUP(V, 141) \
  UNSUP(0, 142) UNSUP(F, 143) \
  OP(bool, gpu_program_cleanup, (GpuProgramData*), false) \
  UNSUP(F, 144) UNSUP(F, 145) UNSUP(F, 146) UNSUP(F, 147) UNSUP(0, 148) UNSUP(T, 149) \
  UNSUP(T, 150) UNSUP(T, 151) UNSUP(F, 152) UNSUP(F, 153) UNSUP(T, 154) UNSUP(T, 155) \
  UNSUP(F, 156) UNSUP(F, 157) UNSUP(T, 158) UNSUP(F, 159) UNSUP(F, 160) UNSUP(0, 161) \
  UNSUP(F, 162) UNSUP(0, 163) UNSUP(V, 164) UNSUP(V, 165) UNSUP(V, 166) UNSUP(V, 167) \
  UNSUP(V, 168) UNSUP(V, 169) UNSUP(V, 170) UNSUP(V, 171) UNSUP(V, 172) UNSUP(V, 173) \
  UNSUP(V, 174) UNSUP(V, 175) UNSUP(V, 176) UNSUP(V, 177) UNSUP(V, 178) UNSUP(V, 179) \
  UNSUP(V, 180) UNSUP(V, 181) UNSUP(V, 182) UNSUP(V, 183) UNSUP(V, 184) UNSUP(V, 185) \
  UNSUP(V, 186) UNSUP(V, 187) UNSUP(V, 188) UNSUP(V, 189) UNSUP(V, 190) UNSUP(V, 191) \
  UNSUP(V, 192) UNSUP(V, 193) UNSUP(V, 194) UNSUP(V, 195) UNSUP(V, 196) UNSUP(V, 197) \
  UNSUP(V, 198) UNSUP(V, 199) UNSUP(V, 200) UNSUP(V, 201) UNSUP(V, 202) UNSUP(V, 203) \
  UNSUP(V, 204) UNSUP(V, 205) UNSUP(V, 206) UNSUP(V, 207) UNSUP(V, 208) UNSUP(0, 209) \
  UNSUP(0, 210) UNSUP(F, 211) UNSUP(F, 212) UNSUP(F, 213) UNSUP(F, 214) UNSUP(0, 215) \
  UNSUP(F, 216) UNSUP(T, 217) UNSUP(0, 218) UNSUP(0, 219) UNSUP(V, 220) UNSUP(0, 221) \
  UNSUP(F, 222) UNSUP(F, 223) \
  OP(bool, texture_bind_image_memory, (TextureData*, int), false) \
  UNSUP(F, 224) UNSUP(F, 225) UNSUP(F, 226) UNSUP(F, 227) UNSUP(F, 228) UNSUP(F, 229) \
  OP(bool, texture_load, (RendererGpu*, TextureData*, int), false) \
  OP(bool, texture_unload, (TextureData*), false) \
  UNSUP(F, 230) UNSUP(F, 231) \
  OP(bool, texture_2d_load, (RendererGpu*, TextureData*, int), false) \
  OP(bool, texture_2d_update, (TextureData*, int, int, int, int, const void*), false) \
  UNSUP(F, 232) UNSUP(F, 233) UNSUP(F, 234) UNSUP(V, 235) UNSUP(V, 236) UNSUP(V, 237) \
  OP(bool, texture_2d_read_pixels_rgb, (TextureData*), false) \
  OP(bool, texture_2d_read_pixels_rgba, (TextureData*), false) \
  UNSUP(F, 238) UNSUP(0, 239) UNSUP(V, 240) UNSUP(V, 241) UNSUP(V, 242) UNSUP(V, 243) \
  UNSUP(V, 244) UNSUP(V, 245) UNSUP(0, 246) UNSUP(0, 247) UNSUP(V, 248) UNSUP(V, 249) \
  UNSUP(F, 250) UNSUP(F, 251) UNSUP(F, 252) UNSUP(F, 253) UNSUP(F, 254) UNSUP(F, 255) \
  UNSUP(F, 256) UNSUP(F, 257) UNSUP(F, 258) UNSUP(F, 259) UNSUP(F, 260) UNSUP(F, 261) \
  UNSUP(V, 262) UNSUP(V, 263) UNSUP(V, 264) UNSUP(V, 265) UNSUP(V, 266) UNSUP(V, 267) \
  UNSUP(V, 268) UNSUP(V, 269) UNSUP(V, 270) UNSUP(V, 271) UNSUP(V, 272) UNSUP(V, 273) \
  CORE(void, render_triangle_gl2, ()) \
  UNSUP(V, 274) UNSUP(V, 275) UNSUP(V, 276) UNSUP(V, 277) UNSUP(V, 278) UNSUP(V, 279) \
  UNSUP(V, 280) UNSUP(V, 281) UNSUP(V, 282) UNSUP(V, 283) UNSUP(V, 284) UNSUP(V, 285) \
  UNSUP(V, 286) UNSUP(V, 287) UNSUP(V, 288) UNSUP(V, 289) UNSUP(V, 290) UNSUP(V, 291) \
  UNSUP(V, 292) UNSUP(V, 293) UNSUP(V, 294) UNSUP(V, 295) UNSUP(V, 296) UNSUP(V, 297) \
  OP(bool, gpu_get_amd_shader_core_property, (RendererGpu*, const char*, int*), false) \
  OP(bool, gpu_get_driver_property, (RendererGpu*, const char*, int*, char*), false) \
  OP(bool, gpu_buffer_create, (RendererGpu*, GpuBuffer*, int, unsigned int, unsigned int, int), false) \
  OP(bool, gpu_buffer_kill, (GpuBuffer*), false) \
  OP(bool, gpu_buffer_write, (GpuBuffer*, unsigned int, unsigned int, const void*), false) \
  OP(bool, gpu_buffer_read, (GpuBuffer*, unsigned int, unsigned int, void*), false) \
  OP(bool, gpu_buffer_copy, (GpuBuffer*, GpuBuffer*, unsigned int, unsigned int, unsigned int), false) \
  UNSUP(T, 298) UNSUP(0, 299) UNSUP(V, 300) UNSUP(V, 301) \
  OP(void, gpu_buffer_bind_memory, (GpuBuffer*), VORC_VOID) \
  OP(void, gpu_buffer_reset_flag, (GpuBuffer*), VORC_VOID) \
  OP(void*, gpu_buffer_map, (GpuBuffer*, int), nullptr) \
  OP(void*, gpu_buffer_map_range, (GpuBuffer*, unsigned int, unsigned int, int), nullptr) \
  UNSUP(V, 302) \
  OP(void, gpu_buffer_unmap, (GpuBuffer*), VORC_VOID) \
  UNSUP(V, 303) UNSUP(V, 304) UNSUP(F, 305) UNSUP(F, 306) UNSUP(F, 307) UNSUP(F, 308) \
  UNSUP(F, 309) UNSUP(0, 310) UNSUP(V, 311) UNSUP(F, 312) UNSUP(F, 313) UNSUP(F, 314) \
  UNSUP(0, 315) UNSUP(0, 316) UNSUP(V, 317) UNSUP(0, 318) UNSUP(F, 319) \
  OP(bool, imgui_init, (void*), false) \
  OP(void, imgui_shutdown, (), VORC_VOID) \
  OP(void, imgui_fonts_upload, (), VORC_VOID) \
  OP(bool, text_overlay_init, (GpuCommandList*, const char*, float), false) \
  OP(bool, text_overlay_cleanup, (), false) \
  OP(void, text_overlay_reset, (), VORC_VOID) \
  OP(void, text_overlay_draw_text_2d, (int, int, float, float, float, float, const char*), VORC_VOID) \
  OP(bool, text_overlay_render, (GpuCommandList*, int, int), false) \
  OP(bool, text_overlay_draw_test_triangle, (GpuCommandList*), false) \
  UNSUP(V, 320) UNSUP(V, 321) UNSUP(V, 322) UNSUP(V, 323) UNSUP(0, 324) UNSUP(0, 325) \
  UNSUP(0, 326) UNSUP(0, 327) UNSUP(V, 328) UNSUP(V, 329) UNSUP(V, 330) UNSUP(T, 331) \
  UNSUP(0, 332) UNSUP(0, 333) UNSUP(0, 334) UNSUP(0, 335) UNSUP(T, 336) UNSUP(T, 337) \
  UNSUP(T, 338) UNSUP(T, 339) UNSUP(T, 340) UNSUP(T, 341) UNSUP(T, 342) UNSUP(T, 343) \
  UNSUP(T, 344) UNSUP(T, 345) \
  OP(bool, mesh_ib_bind, (GeometryCore*), false) \
  UNSUP(T, 346)
