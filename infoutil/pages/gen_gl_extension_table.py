#!/usr/bin/env python3
"""Generates infoutil/pages/GLExtensionTable.cpp, the OpenGL extension table
of spectrine's OpenGL page and report.

    python3 infoutil/pages/gen_gl_extension_table.py [output]

Each row is {extension name, core-version text, registry page link}. The
core-version text names the OpenGL version that took the extension into its
core, a requirement or a pointer to another extension, or is empty. Links
point at the extension's text in the OpenGL extension registry and follow
its layout: <registry>/<VENDOR>/<name without "GL_">.txt, WGL names keep
their prefix.

Lookups take the first row of a name, so the order of the rows matters only
for the names in SECOND_ROWS, which stand twice. The rows are written in the
order of a merge of the groups below that keeps each group's own order and
otherwise sorts by name.
"""
import sys

OUTPUT = sys.argv[1] if len(sys.argv) > 1 else "infoutil/pages/GLExtensionTable.cpp"

REGISTRY = "https://registry.khronos.org/OpenGL/extensions"

# Names without a registry page to point at.
NO_LINK = {
    "GL_ATI_shader_texture_lod",
    "GL_ATI_texture_compression_3dc",
    "GL_EXT_texgen_reflection",
    "GL_EXT_texture_cube_map",
    "GL_EXT_texture_rectangle",
    "GL_SGIS_multitexture",
}

# Rows that repeat a name with another text, written right after the name's
# first row; lookups never reach them.
SECOND_ROWS = [
    ("GL_ARB_shader_stencil_export", ""),
    ("GL_ATI_element_array", "Requires OpenGL 1.2"),
    ("WGL_EXT_pixel_format_packed_float", "OpenGL 3.0"),
]

FIRST_NAME = "GL_3DFX_texture_compression_FXT1"
LAST_NAME = "WGL_NV_video_out"
ROW_COUNT = 399

# Core-version text -> names, each group in table order.
GROUPS = [
    ('OpenGL 1.2', [
        "GL_ARB_matrix_palette", "GL_ARB_vertex_blend", "GL_EXT_bgra",
    ]),
    ('OpenGL 1.2.1', [
        "WGL_I3D_digital_video_control", "WGL_I3D_gamma", "WGL_I3D_genlock",
        "WGL_I3D_image_buffer", "WGL_I3D_swap_frame_lock", "WGL_I3D_swap_frame_usage",
    ]),
    ('OpenGL 1.2 / Core Feature of OpenGL 1.4', [
        "GL_EXT_multi_draw_arrays",
    ]),
    ('OpenGL 1.3', [
        "GL_ARB_fragment_program", "GL_ARB_fragment_program_shadow", "GL_ARB_multisample",
        "GL_ARB_multitexture", "GL_ARB_shadow_ambient", "GL_ARB_texture_border_clamp",
        "GL_ARB_texture_compression", "GL_ARB_texture_cube_map", "GL_ARB_texture_env_add",
        "GL_ARB_texture_env_combine", "GL_ARB_texture_env_dot3", "GL_ARB_transpose_matrix",
    ]),
    ('OpenGL 1.4', [
        "GL_ARB_depth_texture", "GL_ARB_point_parameters", "GL_ARB_shadow",
        "GL_ARB_texture_env_crossbar", "GL_ARB_texture_mirrored_repeat", "GL_ARB_window_pos",
    ]),
    ('OpenGL 1.4 OpenGL 1.4', [
        "GL_EXT_blend_color",
    ]),
    ('OpenGL 1.5', [
        "GL_ARB_occlusion_query", "GL_ARB_vertex_buffer_object",
    ]),
    ('OpenGL 2.0', [
        "GL_ARB_draw_buffers", "GL_ARB_fragment_shader", "GL_ARB_point_sprite",
        "GL_ARB_shader_objects", "GL_ARB_shader_texture_lod", "GL_ARB_shading_language_100",
        "GL_ARB_vertex_shader", "GL_ATI_meminfo", "GL_EXT_bindable_uniform",
        "WGL_ARB_framebuffer_sRGB", "WGL_EXT_framebuffer_sRGB",
        "WGL_EXT_pixel_format_packed_float",
    ]),
    ('OpenGL 2.1', [
        "GL_ARB_half_float_vertex", "GL_ARB_map_buffer_range", "GL_ARB_pixel_buffer_object",
        "GL_ARB_vertex_array_object", "GL_EXT_texture_swizzle",
    ]),
    ('OpenGL 3.0', [
        "GL_ARB_color_buffer_float", "GL_ARB_debug_output", "GL_ARB_depth_buffer_float",
        "GL_ARB_framebuffer_object", "GL_ARB_framebuffer_sRGB", "GL_ARB_half_float_pixel",
        "GL_ARB_texture_compression_rgtc", "GL_ARB_texture_float", "GL_ARB_texture_rg",
        "GL_EXT_copy_buffer", "GL_EXT_draw_buffers2", "GL_EXT_framebuffer_blit",
        "GL_EXT_framebuffer_multisample", "GL_EXT_framebuffer_sRGB", "GL_EXT_gpu_shader4",
        "GL_EXT_packed_depth_stencil", "GL_EXT_packed_float", "GL_EXT_texture_array",
        "GL_EXT_texture_compression_rgtc", "GL_EXT_texture_integer",
        "GL_EXT_texture_shared_exponent", "GL_EXT_transform_feedback",
        "GL_NV_conditional_render", "GL_NV_depth_buffer_float", "GL_NV_half_float",
        "WGL_ARB_create_context",
    ]),
    ('OpenGL 3.1', [
        "GL_ARB_copy_buffer", "GL_ARB_draw_instanced", "GL_ARB_texture_buffer_object",
        "GL_ARB_texture_rectangle", "GL_ARB_uniform_buffer_object", "GL_NV_primitive_restart",
    ]),
    ('OpenGL 3.2', [
        "GL_ARB_compatibility", "GL_ARB_depth_clamp", "GL_ARB_draw_elements_base_vertex",
        "GL_ARB_fragment_coord_conventions", "GL_ARB_geometry_shader4",
        "GL_ARB_provoking_vertex", "GL_ARB_seamless_cube_map",
        "GL_ARB_shading_language_include", "GL_ARB_sync", "GL_ARB_texture_multisample",
        "GL_ARB_vertex_array_bgra",
    ]),
    ('OpenGL 3.3', [
        "GL_ARB_blend_func_extended", "GL_ARB_explicit_attrib_location",
        "GL_ARB_instanced_arrays", "GL_ARB_occlusion_query2", "GL_ARB_sampler_objects",
        "GL_ARB_shader_bit_encoding", "GL_ARB_texture_rgb10_a2ui", "GL_ARB_texture_swizzle",
        "GL_ARB_timer_query", "GL_ARB_vertex_type_2_10_10_10_rev",
    ]),
    ('OpenGL 4.0', [
        "GL_ARB_draw_buffers_blend", "GL_ARB_draw_indirect", "GL_ARB_gpu_shader5",
        "GL_ARB_gpu_shader_fp64", "GL_ARB_sample_shading", "GL_ARB_shader_stencil_export",
        "GL_ARB_shader_subroutine", "GL_ARB_tessellation_shader",
        "GL_ARB_texture_buffer_object_rgb32", "GL_ARB_texture_cube_map_array",
        "GL_ARB_texture_gather", "GL_ARB_texture_query_lod", "GL_ARB_transform_feedback2",
        "GL_ARB_transform_feedback3", "GL_NV_bindless_texture",
    ]),
    ('OpenGL 4.1', [
        "GL_ARB_cl_event", "GL_ARB_ES2_compatibility", "GL_ARB_get_program_binary",
        "GL_ARB_robustness", "GL_ARB_separate_shader_objects", "GL_ARB_shader_precision",
        "GL_ARB_shading_language_packing", "GL_ARB_vertex_attrib_64bit",
        "GL_ARB_viewport_array", "WGL_ARB_create_context_robustness",
    ]),
    ('OpenGL 4.2', [
        "GL_ARB_base_instance", "GL_ARB_compressed_texture_pixel_storage",
        "GL_ARB_conservative_depth", "GL_ARB_internalformat_query",
        "GL_ARB_map_buffer_alignment", "GL_ARB_shader_atomic_counters",
        "GL_ARB_shader_image_load_store", "GL_ARB_shading_language_420pack",
        "GL_ARB_texture_compression_bptc", "GL_ARB_texture_storage",
        "GL_ARB_transform_feedback_instanced",
    ]),
    ('OpenGL 4.3', [
        "GL_ARB_arrays_of_arrays", "GL_ARB_clear_buffer_object", "GL_ARB_compute_shader",
        "GL_ARB_compute_variable_group_size", "GL_ARB_copy_image", "GL_ARB_debug_group",
        "GL_ARB_debug_label", "GL_ARB_debug_output2", "GL_ARB_ES3_compatibility",
        "GL_ARB_explicit_uniform_location", "GL_ARB_fragment_layer_viewport",
        "GL_ARB_framebuffer_no_attachments", "GL_ARB_indirect_parameters",
        "GL_ARB_internalformat_query2", "GL_ARB_invalidate_subdata",
        "GL_ARB_multi_draw_indirect", "GL_ARB_program_interface_query",
        "GL_ARB_robust_buffer_access_behavior", "GL_ARB_seamless_cubemap_per_texture",
        "GL_ARB_shader_draw_parameters", "GL_ARB_shader_group_vote",
        "GL_ARB_shader_image_size", "GL_ARB_shader_storage_buffer_object",
        "GL_ARB_sparse_texture", "GL_ARB_stencil_texturing", "GL_ARB_texture_buffer_range",
        "GL_ARB_texture_query_levels", "GL_ARB_texture_storage_multisample",
        "GL_ARB_texture_view", "GL_ARB_vertex_attrib_binding", "GL_KHR_debug",
        "GL_KHR_texture_compression_astc_ldr",
    ]),
    ('OpenGL 4.4', [
        "GL_ARB_bindless_texture", "GL_ARB_buffer_storage", "GL_ARB_clear_texture",
        "GL_ARB_enhanced_layouts", "GL_ARB_multi_bind", "GL_ARB_query_buffer_object",
        "GL_ARB_texture_mirror_clamp_to_edge", "GL_ARB_texture_stencil8",
        "GL_ARB_vertex_type_10f_11f_11f_rev",
    ]),
    ('OpenGL 4.5', [
        "GL_ARB_clip_control", "GL_ARB_conditional_render_inverted", "GL_ARB_cull_distance",
        "GL_ARB_derivative_control", "GL_ARB_direct_state_access",
        "GL_ARB_ES3_1_compatibility", "GL_ARB_ES3_2_compatibility",
        "GL_ARB_fragment_shader_interlock", "GL_ARB_get_texture_sub_image",
        "GL_ARB_parallel_shader_compile", "GL_ARB_pipeline_statistics_query",
        "GL_ARB_post_depth_coverage", "GL_ARB_sample_locations",
        "GL_ARB_shader_atomic_counter_ops", "GL_ARB_shader_ballot", "GL_ARB_shader_clock",
        "GL_ARB_gpu_shader_int64", "GL_ARB_shader_texture_image_samples",
        "GL_ARB_shader_viewport_layer_array", "GL_ARB_sparse_texture2",
        "GL_ARB_sparse_texture_clamp", "GL_ARB_sparse_buffer", "GL_ARB_texture_barrier",
        "GL_ARB_texture_filter_minmax", "GL_ARB_transform_feedback_overflow_query",
        "GL_KHR_blend_equation_advanced", "GL_KHR_context_flush_control", "GL_KHR_robustness",
        "WGL_ARB_context_flush_control",
    ]),
    ('OpenGL 4.6', [
        "GL_ARB_gl_spirv", "GL_ARB_polygon_offset_clamp", "GL_ARB_spirv_extensions",
        "GL_ARB_texture_filter_anisotropic", "GL_KHR_no_error",
    ]),
    ('Requires OpenGL 1.1', [
        "GL_EXT_compiled_vertex_array", "GL_EXT_texture_object", "GL_EXT_vertex_array",
        "WGL_ARB_render_texture",
    ]),
    ('Requires OpenGL 1.2', [
        "GL_ATI_texture_env_combine3", "GL_EXT_blend_minmax", "GL_EXT_blend_subtract",
        "GL_EXT_packed_pixels", "GL_EXT_rescale_normal", "GL_EXT_separate_specular_color",
        "GL_EXT_texture_filter_anisotropic", "GL_EXT_texture3D", "GL_SGI_color_matrix",
        "GL_SGIS_texture_edge_clamp", "GL_SGIS_texture_lod", "WGL_EXT_swap_control",
    ]),
    ('Requires OpenGL 1.2.1', [
        "GL_ATI_element_array", "GL_ATI_fragment_shader", "GL_ATI_map_object_buffer",
        "GL_ATI_separate_stencil", "GL_ATI_texture_mirror_once", "GL_ATI_vertex_array_object",
        "GL_ATI_vertex_attrib_array_object", "GL_ATI_vertex_streams",
        "GL_EXT_texture_compression_s3tc", "GL_EXT_vertex_shader",
    ]),
    ('Requires OpenGL 1.2.1 / Core Feature of OpenGL 1.4', [
        "GL_NV_blend_square",
    ]),
    ('Requires OpenGL 1.2 / Core Feature of OpenGL 1.4', [
        "GL_EXT_blend_func_separate", "GL_EXT_draw_range_elements", "GL_EXT_fog_coord",
        "GL_EXT_secondary_color", "GL_EXT_texture_lod_bias",
    ]),
    ('Requires OpenGL 1.3', [
        "GL_ARB_vertex_program", "GL_ATI_draw_buffers", "GL_ATI_texture_float",
        "GL_EXT_texture_rectangle", "GL_NV_occlusion_query", "GL_NV_texgen_reflection",
        "WGL_ATI_pixel_format_float",
    ]),
    ('Requires OpenGL 1.3 / Core Feature of OpenGL 1.5', [
        "GL_EXT_shadow_funcs",
    ]),
    ('Requires OpenGL 1.4', [
        "GL_EXT_stencil_wrap", "GL_EXT_texture_mirror_clamp", "GL_SGIS_generate_mipmap",
    ]),
    ('Requires OpenGL 1.5', [
        "GL_EXT_timer_query",
    ]),
    ('Requires OpenGL 2.0', [
        "GL_EXT_draw_instanced", "GL_EXT_geometry_shader4", "GL_EXT_gpu_program_parameters",
        "GL_EXT_texture_buffer_object",
    ]),
    ('Requires OpenGL 3.0', [
        "GL_EXT_framebuffer_object",
    ]),
    ('Requires X800 and higher graphics card', [
        "GL_ATI_texture_compression_3dc",
    ]),
    ('See GL_ARB_multitexture', [
        "GL_SGIS_multitexture",
    ]),
    ('See GL_ARB_texture_cube_map', [
        "GL_EXT_texture_cube_map",
    ]),
    ('', [
        "GL_3DFX_texture_compression_FXT1", "GL_3DFX_multisample", "GL_3DFX_tbuffer",
        "GL_AMD_performance_monitor", "GL_AMD_texture_texture4",
        "GL_AMD_vertex_shader_tessellator", "GL_AMDX_vertex_shader_tessellator",
        "GL_ARB_texture_non_power_of_two", "GL_ATI_envmap_bumpmap",
        "GL_ATI_shader_texture_lod", "GL_ATI_pn_triangles", "GL_EXT_422_pixels", "GL_EXT_abgr",
        "GL_EXT_blend_equation_separate", "GL_EXT_blend_logic_op", "GL_EXT_clip_volume_hint",
        "GL_EXT_cmyka", "GL_EXT_coordinate_frame", "GL_EXT_copy_texture", "GL_EXT_convolution",
        "GL_EXT_cull_vertex", "GL_EXT_depth_bounds_test", "GL_EXT_fragment_lighting",
        "GL_EXT_histogram", "GL_EXT_index_texture", "GL_EXT_index_material",
        "GL_EXT_index_func", "GL_EXT_index_array_formats", "GL_EXT_light_texture",
        "GL_EXT_misc_attribute", "GL_EXT_paletted_texture", "GL_EXT_pixel_buffer_object",
        "GL_EXT_pixel_transform", "GL_EXT_pixel_transform_color_table",
        "GL_EXT_point_parameters", "GL_EXT_polygon_offset", "GL_EXT_scene_marker",
        "GL_EXT_shared_texture_palette", "GL_EXT_subtexture", "GL_EXT_stencil_clear_tag",
        "GL_EXT_stencil_two_side", "GL_EXT_texgen_reflection", "GL_EXT_texture",
        "GL_EXT_texture_compression_dxt1", "GL_EXT_texture_compression_latc",
        "GL_EXT_texture_edge_clamp", "GL_EXT_texture_env", "GL_EXT_texture_env_add",
        "GL_EXT_texture_env_combine", "GL_EXT_texture_env_dot3",
        "GL_EXT_texture_perturb_normal", "GL_EXT_texture_sRGB", "GL_EXT_vertex_weighting",
        "GL_HP_occlusion_test", "GL_IBM_cull_vertex", "GL_IBM_multimode_draw_arrays",
        "GL_IBM_rasterpos_clip", "GL_IBM_texture_mirrored_repeat", "GL_IBM_vertex_array_lists",
        "GL_MESA_resize_buffers", "GL_MESA_window_pos", "GL_NV_copy_depth_to_color",
        "GL_NV_depth_clamp", "GL_NV_evaluators", "GL_NV_fence", "GL_NV_fog_distance",
        "GL_NV_float_buffer", "GL_NV_fragment_program", "GL_NV_fragment_program_option",
        "GL_NV_fragment_program2", "GL_NV_fragment_program4",
        "GL_NV_framebuffer_multisample_coverage", "GL_NV_geometry_program4",
        "GL_NV_geometry_shader4", "GL_NV_gpu_program4", "GL_NV_light_max_exponent",
        "GL_NV_multisample_filter_hint", "GL_NV_packed_depth_stencil",
        "GL_NV_parameter_buffer_object", "GL_NV_parameter_buffer_object2",
        "GL_NV_pixel_data_range", "GL_NV_point_sprite", "GL_NV_register_combiners",
        "GL_NV_register_combiners2", "GL_NV_shader_atomic_float", "GL_NV_shader_buffer_load",
        "GL_NV_shader_buffer_store", "GL_NV_tessellation_program5", "GL_NV_texgen_emboss",
        "GL_NV_texture_barrier", "GL_NV_texture_compression_vtc", "GL_NV_texture_env_combine4",
        "GL_NV_texture_expand_normal", "GL_NV_texture_rectangle", "GL_NV_texture_shader",
        "GL_NV_texture_shader2", "GL_NV_texture_shader3", "GL_NV_transform_feedback",
        "GL_NV_vertex_array_range", "GL_NV_vertex_array_range2",
        "GL_NV_vertex_attrib_integer_64bit", "GL_NV_vertex_buffer_unified_memory",
        "GL_NV_vertex_program", "GL_NV_vertex_program1_1", "GL_NV_vertex_program2",
        "GL_NV_vertex_program2_option", "GL_NV_vertex_program3", "GL_NV_vertex_program4",
        "GL_NVX_gpu_memory_info", "GL_S3_s3tc", "GL_SGIS_texture_border_clamp",
        "GL_SGIS_texture_filter4", "GL_SGIX_depth_texture", "GL_SGIX_shadow",
        "GL_SGIX_interlace", "GL_SUN_multi_draw_arrays", "GL_SUN_slice_accum",
        "WGL_ARB_buffer_region", "WGL_ARB_extensions_string", "WGL_ARB_make_current_read",
        "WGL_ARB_multisample", "WGL_ARB_pbuffer", "WGL_ARB_pixel_format",
        "WGL_ARB_pixel_format_float", "WGL_EXT_extensions_string", "WGL_EXT_pbuffer",
        "WGL_EXT_pixel_format", "WGL_NV_gpu_affinity", "WGL_NV_render_depth_texture",
        "WGL_NV_render_texture_rectangle", "WGL_NV_swap_group", "WGL_NV_video_out",
    ]),
]


def link(name):
    if name in NO_LINK:
        return ""
    prefix, vendor, rest = name.split("_", 2)
    file_name = vendor + "_" + rest if prefix == "GL" else name
    return "%s/%s/%s.txt" % (REGISTRY, vendor, file_name)


def merged_rows():
    """Merges the groups: repeatedly takes the smallest name among the heads
    of the groups, so each group keeps its order."""
    queues = [(text, list(names)) for text, names in GROUPS]
    rows = []
    while any(names for _, names in queues):
        text, names = min((q for q in queues if q[1]), key=lambda q: q[1][0])
        rows.append((names.pop(0), text))
    return rows


def main():
    names = [n for _, group in GROUPS for n in group]
    if len(names) != len(set(names)):
        sys.exit("a name stands in two groups")
    for name in names:
        if name != name.strip() or " " in name:
            sys.exit("blank in the name %r" % name)
    rows = []
    for name, text in merged_rows():
        rows.append((name, text))
        rows.extend(r for r in SECOND_ROWS if r[0] == name)
    if len(rows) != ROW_COUNT or rows[0][0] != FIRST_NAME or rows[-1][0] != LAST_NAME:
        sys.exit("unexpected table: %d rows from %s to %s" % (len(rows), rows[0][0], rows[-1][0]))

    out = [
        "// Generated by infoutil/pages/gen_gl_extension_table.py.",
        "// Do not edit: change the script and run it again.",
        "// Columns: extension name, core-version text, registry page link.",
        "",
        '#include "GLExtensionTable.h"',
        "",
        "const GLExtensionRow kGLExtensionTable[kGLExtensionRowCount + 1] = {",
    ]
    for name, text in rows:
        out.append('    {"%s", "%s", "%s"},' % (name, text, link(name)))
    out.append("    {nullptr, nullptr, nullptr},")
    out.append("};")
    with open(OUTPUT, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


main()
