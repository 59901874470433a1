// GPU programs and pipeline states on the machine's driver, drawn into a real
// window and captured: culling by winding, 50% blending, line width set with
// the bind, a tessellation program, the compute slot kept out of graphics
// pipelines, patches without tessellation stages, and the Vulkan objects that
// rebuilds and replaced modules leave behind (counted through the context's
// entry points, and checked by the validation layer at device destruction).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "LogCapture.h"
#include "attribs_vert.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "bigtriangle_vert.h"
#include "halfmagenta_frag.h"
#include "hline_vert.h"
#include "idle_comp.h"
#include "patch_tesc.h"
#include "patch_tese.h"

namespace {

// The capture has four bytes per pixel, so a full one is 32 * 32 * 4 = 4096 bytes. The row and
// pixel counts the tests expect are derived from these two values.
const int W = 32, H = 32;

// One stage as gpu_program_shader_create takes it. The size is in bytes, not in 32-bit words, and
// a size that is not a multiple of four is refused.
struct StageCode {
  int slot;
  const uint32_t* code;
  unsigned int size;
  const char* entry;
};
// The words argument must be the shader array itself: sizeof on a pointer would give the pointer's
// size instead of the length of the code.
#define STAGE(slot, words) StageCode{slot, words, sizeof(words), "main"}

// Pixels whose colour is within tol of (r, g, b) in every channel.
int count_rgb(const std::vector<uint8_t>& px, int r, int g, int b, int tol = 0) {
  // Alpha is not compared. An empty capture counts 0, which looks the same as "colour not found",
  // so the tests check the capture's size or emptiness before they trust a count.
  int n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    n += (std::abs(px[i] - r) <= tol && std::abs(px[i + 1] - g) <= tol &&
          std::abs(px[i + 2] - b) <= tol)
             ? 1
             : 0;
  return n;
}

// Live Vulkan objects of the kinds a pipeline state and a program make,
// counted by wrapping the context's entry points.
struct LiveObjects {
  // Signed, so that one destroy too many shows as a negative count instead of wrapping round.
  int pipelines = 0, caches = 0, modules = 0;
};
// Global because Vulkan entry points are plain function pointers without a user argument, so the
// wrappers below have no other way to reach their counters.
LiveObjects gLive;
// The context's real entry points, which the wrappers forward to. They are null until the rebuild
// test fills them, so a wrapper must not be installed before that.
PFN_vkCreateGraphicsPipelines gCreatePipelines;
PFN_vkDestroyPipeline gDestroyPipeline;
PFN_vkCreatePipelineCache gCreateCache;
PFN_vkDestroyPipelineCache gDestroyCache;
PFN_vkCreateShaderModule gCreateModule;
PFN_vkDestroyShaderModule gDestroyModule;

// Forwards first and counts afterwards, because only the result tells whether there is anything to
// count. One call can make n pipelines, so the count grows by n and not by one.
VKAPI_ATTR VkResult VKAPI_CALL count_create_pipelines(VkDevice d, VkPipelineCache c, uint32_t n,
                                                      const VkGraphicsPipelineCreateInfo* i,
                                                      const VkAllocationCallbacks* a, VkPipeline* p) {
  const VkResult res = gCreatePipelines(d, c, n, i, a, p);
  if (res == VK_SUCCESS) gLive.pipelines += static_cast<int>(n);
  return res;
}
VKAPI_ATTR void VKAPI_CALL count_destroy_pipeline(VkDevice d, VkPipeline p,
                                                  const VkAllocationCallbacks* a) {
  // Vulkan allows a null handle here and ignores it. Counting such a call would take away a
  // pipeline that never existed.
  if (p) --gLive.pipelines;
  gDestroyPipeline(d, p, a);
}
VKAPI_ATTR VkResult VKAPI_CALL count_create_cache(VkDevice d, const VkPipelineCacheCreateInfo* i,
                                                  const VkAllocationCallbacks* a, VkPipelineCache* c) {
  const VkResult res = gCreateCache(d, i, a, c);
  if (res == VK_SUCCESS) ++gLive.caches;
  return res;
}
VKAPI_ATTR void VKAPI_CALL count_destroy_cache(VkDevice d, VkPipelineCache c,
                                               const VkAllocationCallbacks* a) {
  // As with pipelines, destroying a null cache is legal and must leave the count alone.
  if (c) --gLive.caches;
  gDestroyCache(d, c, a);
}
VKAPI_ATTR VkResult VKAPI_CALL count_create_module(VkDevice d, const VkShaderModuleCreateInfo* i,
                                                   const VkAllocationCallbacks* a, VkShaderModule* m) {
  // The count follows the result, so a module the driver refuses is not expected to be destroyed
  // later.
  const VkResult res = gCreateModule(d, i, a, m);
  if (res == VK_SUCCESS) ++gLive.modules;
  return res;
}
VKAPI_ATTR void VKAPI_CALL count_destroy_module(VkDevice d, VkShaderModule m,
                                                const VkAllocationCallbacks* a) {
  if (m) --gLive.modules;
  gDestroyModule(d, m, a);
}

// Each test gets its own renderer, window and open session, so GPU state, programs and pipeline
// states do not carry over from one test to the next.
class Pipelines : public ::testing::Test {
protected:
  // A fatal failure here makes googletest skip the test body but still run TearDown, so the
  // teardown also has to cope with a session that did not open fully.
  void SetUp() override { ASSERT_TRUE(s.open()); }
  // Runs after failed tests too and ends whatever they left. The session goes first, while its
  // window and GPU records are still there, then the windows, then the GPUs.
  void TearDown() override {
    s.close();
    r.render_window_killall();
    r.gpu_killall();
  }

  // Looked up on each call and not stored, since the descriptor and its context belong to the GPU
  // of the open session. Not to be used after gpu_terminate.
  VulkanGpuContext* context() { return VulkanPLugin::desc_of(s.gpu)->current_context; }
  VulkanGpuDesc* desc() { return VulkanPLugin::desc_of(s.gpu); }

  // Stops at the first refused stage. The modules of the stages before it stay in the program,
  // which is why callers pass a fixture member and not a local.
  bool make_program(vorc::GpuProgramData& program, std::initializer_list<StageCode> stages) {
    for (const StageCode& st : stages)
      if (!r.gpu_program_shader_create(s.gpu, &program, st.slot, st.code, st.size, st.entry))
        return false;
    return true;
  }

  // A state for the program with the given fixed-function settings.
  vorc::GpuPipelineStateData* state_for(vorc::GpuProgramData* program, const char* name) {
    // The state is only created here, not built. Callers change its fields first and then build,
    // because the fixed-function settings go into the pipeline at build time.
    vorc::GpuPipelineStateData* state = r.gpu_pipeline_state_create(s.gpu);
    if (state) {
      state->set_name(name);
      state->program = program;
    }
    return state;
  }

  // One frame cleared to the clear colour, the state bound and `vertices`
  // drawn; the capture of it, or nothing when a step failed.
  std::vector<uint8_t> draw(vorc::GpuPipelineStateData* state, int vertices) {
    // Up to the opened command list a failure returns at once. After that each remaining step
    // still runs and ok only collects the results, so the list is closed and submitted and the
    // acquired image is presented even when the bind failed.
    std::vector<uint8_t> none;
    if (!r.swapchain_acquire_image(s.gpu, s.window)) return none;
    const int image = r.swapchain_get_image_index(s.gpu);
    vorc::GpuCommandList* list = s.list_for(image);
    if (!r.command_list_open(list)) return none;
    r.command_list_set_frame_index(list, image);
    // When the pass does not begin, the block below is skipped, end included, as there is no pass
    // to end. The close, submit and present after it still run.
    bool ok = r.command_list_render_pass_begin(list, 0);
    if (ok) {
      r.set_viewport_scissor(s.gpu, 0, 0, W, H);
      ok = r.gpu_pipeline_state_bind(state);
      if (ok) r.draw_arrays_triangles(vertices, 0);
      // The call stands left of && on purpose: with ok first, a failed bind would short-circuit
      // the end of the pass and leave it open in the list. The lines below use the same order.
      ok = r.command_list_render_pass_end(list) && ok;
    }
    ok = r.command_list_close(list) && ok;
    ok = r.command_list_submit(list) && ok;
    // The capture has to come between submit and present: before the submit there is nothing
    // drawn, and after the present the image belongs to the presentation engine.
    std::vector<uint8_t> px = ok ? s.capture() : none;
    ok = s.present() && ok;
    return ok ? px : none;
  }

  // Declaration order matters: the session takes the renderer's address and the window's handle,
  // so both must be constructed before it. Destruction runs the other way round, session first.
  VulkanPLugin r;
  // Programs outlive the test body: a failed step leaves their modules to
  // GPU termination, which empties them.
  vorc::GpuProgramData programs[2];
  TestWindow win{W, H};
  Session s{&r, win.hwnd};
};

const int kPixels = W * H;

TEST_F(Pipelines, CullModeAndFrontFaceDecideWhetherAClockwiseTriangleDraws) {
  vorc::GpuProgramData& program = programs[0];
  program.set_gpu_program_name("winding");
  // An empty entry-point name means "main".
  ASSERT_TRUE(make_program(program, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                     {vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag,
                                      sizeof(kHalfmagenta_frag), ""}}));
  r.set_clear_color(0, 0, 0, 1);
  // cull and ccw go into the state; drawn is what must come out for a triangle that is clockwise
  // on screen.
  struct Row {
    int cull;
    bool ccw;
    bool drawn;
  };
  // With counter-clockwise as front, the clockwise triangle is a back face: CULL_BACK drops it and
  // CULL_FRONT keeps it. With clockwise as front the two answers swap. No culling and culling both
  // faces do not depend on the winding.
  const Row rows[] = {
      {vorc::CULL_NONE, true, true},   {vorc::CULL_BACK, true, false},
      {vorc::CULL_BACK, false, true},  {vorc::CULL_FRONT, true, true},
      {vorc::CULL_FRONT, false, false}, {vorc::CULL_FRONT_AND_BACK, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "cull " << row.cull << (row.ccw ? " ccw" : " cw"));
    vorc::GpuPipelineStateData* state = state_for(&program, "winding");
    ASSERT_NE(state, nullptr);
    state->cull_mode = row.cull;
    state->front_face_ccw = row.ccw;
    ASSERT_TRUE(r.gpu_pipeline_state_build(state));
    const std::vector<uint8_t> px = draw(state, 3);
    // Checked before the counts, because an empty capture would give 0 magenta pixels and so meet
    // the first expectation of the culled rows.
    ASSERT_EQ(px.size(), size_t(kPixels) * 4);
    // The two counts together demand all 1024 pixels in one colour or the other, so a triangle
    // that covers only part of the window fails either way.
    EXPECT_EQ(count_rgb(px, 255, 0, 204), row.drawn ? kPixels : 0);
    EXPECT_EQ(count_rgb(px, 0, 0, 0), row.drawn ? 0 : kPixels);
    ASSERT_TRUE(r.gpu_pipeline_state_kill(state));
  }
  EXPECT_TRUE(r.gpu_program_cleanup(&program));
}

TEST_F(Pipelines, HalfAlphaBlendingGivesTheMidpoint) {
  vorc::GpuProgramData& program = programs[0];
  ASSERT_TRUE(make_program(program, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                     STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  vorc::GpuPipelineStateData* state = state_for(&program, "blend");
  // With these factors the result is source * alpha + target * (1 - alpha). At an alpha of one
  // half, red is 127.5 + 25.5 = 153, green 0 + 51 = 51 and blue 102 + 76.5 = 178.5. The last may
  // round either way, hence the tolerance of 1 below.
  state->blending = true;
  state->blend_src = vorc::BLEND_SRC_ALPHA;
  state->blend_dst = vorc::BLEND_ONE_MINUS_SRC_ALPHA;
  ASSERT_TRUE(r.gpu_pipeline_state_build(state));
  r.set_clear_color(0.2f, 0.4f, 0.6f, 1.0f); // (51, 102, 153)
  const std::vector<uint8_t> px = draw(state, 3);
  ASSERT_FALSE(px.empty());
  // Half of (255, 0, 204) over half of (51, 102, 153).
  EXPECT_EQ(count_rgb(px, 153, 51, 178, 1), kPixels)
      << "first pixel " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
  // The state is still alive here. Vulkan needs shader modules only while a pipeline is being
  // created, so they may be destroyed before the pipelines built from them.
  EXPECT_TRUE(r.gpu_program_cleanup(&program));
}

// The line width is dynamic: the bind sets the state's width (within what
// the GPU draws), so a wide line covers that many rows.
TEST_F(Pipelines, LineWidthIsSetWithTheBind) {
  vorc::GpuProgramData& program = programs[0];
  ASSERT_TRUE(make_program(program, {STAGE(vorc::GPU_SHADER_VERTEX, kHline_vert),
                                     STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  // Without the wideLines feature Vulkan permits only a width of 1.0, and with it the range has an
  // upper limit of its own. Unless both allow 5, the bind is expected to fall back to one row for
  // the wide case too.
  const bool wide = desc()->features.wideLines && desc()->limits.lineWidthRange[1] >= 5.0f;
  r.set_clear_color(0, 0, 0, 1);
  for (float width : {1.0f, 5.0f}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    vorc::GpuPipelineStateData* state = state_for(&program, "line");
    state->primitive_type = vorc::PRIMITIVE_LINES;
    state->line_width = width;
    ASSERT_TRUE(r.gpu_pipeline_state_build(state));
    const std::vector<uint8_t> px = draw(state, 2);
    ASSERT_FALSE(px.empty());
    // The line spans the full window width, so a width of 5 gives 5 * 32 = 160 coloured pixels and
    // 160 / 32 = 5 rows.
    const int rows = count_rgb(px, 255, 0, 204) / W;
    EXPECT_EQ(rows, wide ? static_cast<int>(width) : 1);
    ASSERT_TRUE(r.gpu_pipeline_state_kill(state));
  }
  EXPECT_TRUE(r.gpu_program_cleanup(&program));
}

TEST_F(Pipelines, TessellationProgramsAndPatches) {
  // A hard requirement, as the first part draws through all four stages and the last part switches
  // this flag off and back on.
  ASSERT_TRUE(desc()->features.tessellationShader) << "the driver tessellates";
  vorc::GpuProgramData& tess = programs[0];
  ASSERT_TRUE(make_program(tess, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                  STAGE(vorc::GPU_SHADER_TESS_CONTROL, kPatch_tesc),
                                  STAGE(vorc::GPU_SHADER_TESS_EVALUATION, kPatch_tese),
                                  STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  vorc::GpuProgramData& plain = programs[1];
  ASSERT_TRUE(make_program(plain, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                   STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  r.set_clear_color(0, 0, 0, 1);

  // With tessellation stages the state draws patches, whatever it asked.
  vorc::GpuPipelineStateData* patches = state_for(&tess, "tessellated");
  // Deliberately wrong. Vulkan accepts tessellation stages only with the patch topology, so the
  // build has to override it, and it writes the type it used back into the state, where the next
  // check reads it.
  patches->primitive_type = vorc::PRIMITIVE_TRIANGLE_STRIP;
  ASSERT_TRUE(r.gpu_pipeline_state_build(patches));
  EXPECT_EQ(patches->primitive_type, vorc::PRIMITIVE_PATCHES);
  EXPECT_EQ(static_cast<VulkanPipeline*>(patches->renderer_data)->stage_count, 4u);
  std::vector<uint8_t> px = draw(patches, 3);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(count_rgb(px, 255, 0, 204), kPixels);

  // Patches asked of a program without tessellation stages are triangles.
  vorc::GpuPipelineStateData* untessellated = state_for(&plain, "patches without tessellation");
  // The reverse case: a patch topology without tessellation stages is invalid in Vulkan, so the
  // build must choose another and record it in the state.
  untessellated->primitive_type = vorc::PRIMITIVE_PATCHES;
  ASSERT_TRUE(r.gpu_pipeline_state_build(untessellated));
  EXPECT_EQ(untessellated->primitive_type, vorc::PRIMITIVE_TRIANGLES);
  px = draw(untessellated, 3);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(count_rgb(px, 255, 0, 204), kPixels);

  // On a GPU without tessellation (or non-solid fills) the same program
  // builds two stages as triangles, filled.
  desc()->features.tessellationShader = VK_FALSE;
  desc()->features.fillModeNonSolid = VK_FALSE;
  vorc::GpuPipelineStateData* fallback = state_for(&tess, "no tessellation");
  fallback->primitive_type = vorc::PRIMITIVE_PATCHES;
  fallback->fill_mode = vorc::FILL_LINES;
  ASSERT_TRUE(r.gpu_pipeline_state_build(fallback));
  desc()->features.tessellationShader = VK_TRUE;
  desc()->features.fillModeNonSolid = VK_TRUE;
  EXPECT_EQ(fallback->primitive_type, vorc::PRIMITIVE_TRIANGLES);
  EXPECT_EQ(fallback->fill_mode, vorc::FILL_SOLID);
  // Of the four modules in the program only the vertex and fragment ones go in. Both tessellation
  // stages have to be dropped together, since Vulkan does not allow one without the other.
  EXPECT_EQ(static_cast<VulkanPipeline*>(fallback->renderer_data)->stage_count, 2u);
  px = draw(fallback, 3);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(count_rgb(px, 255, 0, 204), kPixels);

  EXPECT_EQ(r.gpu_pipeline_state_get_count(s.gpu), 3);
  // Vulkan forbids destroying a pipeline that a pending command buffer uses, and the last frame
  // drawn may still be running.
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
  EXPECT_TRUE(r.gpu_pipeline_state_killall(s.gpu));
  EXPECT_EQ(r.gpu_pipeline_state_get_count(s.gpu), 0);
  EXPECT_TRUE(r.gpu_program_cleanup(&tess));
  EXPECT_TRUE(r.gpu_program_cleanup(&plain));
}

TEST_F(Pipelines, TheComputeSlotIsNoGraphicsStage) {
  LogCapture log;
  vorc::GpuProgramData& mixed = programs[0];
  // The name is set before the build because the warning checked below contains it.
  mixed.set_gpu_program_name("mixed");
  ASSERT_TRUE(make_program(mixed, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                   STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag),
                                   STAGE(vorc::GPU_SHADER_COMPUTE, kIdle_comp)}));
  vorc::GpuPipelineStateData* state = state_for(&mixed, "mixed state");
  ASSERT_TRUE(r.gpu_pipeline_state_build(state));
  // Three modules in the program, two stages in the pipeline: the compute slot is skipped with a
  // log message and does not make the build fail.
  EXPECT_EQ(static_cast<VulkanPipeline*>(state->renderer_data)->stage_count, 2u);
  EXPECT_TRUE(log.contains("the compute shader of GPU program mixed is not a stage"));
  r.set_clear_color(0, 0, 0, 1);
  const std::vector<uint8_t> px = draw(state, 3);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(count_rgb(px, 255, 0, 204), kPixels);

  // A compute program alone makes no graphics pipeline.
  vorc::GpuProgramData& compute = programs[1];
  ASSERT_TRUE(make_program(compute, {STAGE(vorc::GPU_SHADER_COMPUTE, kIdle_comp)}));
  vorc::GpuPipelineStateData* refused = state_for(&compute, "compute only");
  EXPECT_FALSE(r.gpu_pipeline_state_build(refused));
  EXPECT_TRUE(log.has("pipeline object (compute only) - the GPU program has no vertex shader. "
                      "Pipeline build failed.",
                      vorc::LOG_ERROR));
  // The state keeps its renderer record after a refused build, so it can be read here. Only the
  // pipeline handle in it is null, and that is what makes the bind refuse.
  EXPECT_EQ(static_cast<VulkanPipeline*>(refused->renderer_data)->pipeline, VK_NULL_HANDLE);
  EXPECT_FALSE(r.gpu_pipeline_state_bind(refused)) << "nothing to bind";
  EXPECT_TRUE(r.gpu_program_cleanup(&mixed));
  EXPECT_TRUE(r.gpu_program_cleanup(&compute));
}

// Rebuilds replace the pipeline and its cache, a stage created again
// replaces its module, and whatever is left at GPU termination goes with
// the device: nothing outlives its owner.
TEST_F(Pipelines, RebuildsAndReplacedModulesLeaveNothingBehind) {
  // A reference, not a copy: the assignments below must change the table the renderer itself calls
  // through.
  VulkanEntryPoints& vk = context()->vk;
  gLive = LiveObjects();
  // The real pointers are saved before any wrapper goes in. In the other order the saved pointer
  // would be the wrapper, which would then call itself without end.
  gCreatePipelines = vk.vkCreateGraphicsPipelines;
  gDestroyPipeline = vk.vkDestroyPipeline;
  gCreateCache = vk.vkCreatePipelineCache;
  gDestroyCache = vk.vkDestroyPipelineCache;
  gCreateModule = vk.vkCreateShaderModule;
  gDestroyModule = vk.vkDestroyShaderModule;
  // Installed before the first program is made. A module or pipeline created earlier but destroyed
  // later would be counted only once and push its counter below zero.
  vk.vkCreateGraphicsPipelines = count_create_pipelines;
  vk.vkDestroyPipeline = count_destroy_pipeline;
  vk.vkCreatePipelineCache = count_create_cache;
  vk.vkDestroyPipelineCache = count_destroy_cache;
  vk.vkCreateShaderModule = count_create_module;
  vk.vkDestroyShaderModule = count_destroy_module;

  vorc::GpuProgramData& program = programs[0];
  ASSERT_TRUE(make_program(program, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                     STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  vorc::GpuPipelineStateData* state = state_for(&program, "rebuilt");
  r.set_clear_color(0, 0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    // Each round replaces the vertex module and rebuilds the state right
    // after a frame that draws with it.
    ASSERT_TRUE(r.gpu_program_shader_create(s.gpu, &program, vorc::GPU_SHADER_VERTEX,
                                            kBigtriangle_vert, sizeof(kBigtriangle_vert), "main"));
    // From the second round on the state already owns a pipeline and a cache that the frame before
    // has used. The build must make new ones and give up the old ones, or the counts below would
    // grow by one each round.
    ASSERT_TRUE(r.gpu_pipeline_state_build(state));
    ASSERT_FALSE(draw(state, 3).empty());
    // One vertex and one fragment module. Each round creates a third and destroys the one it
    // replaces, so 2 + 1 - 1 stays at 2.
    EXPECT_EQ(gLive.modules, 2);
    EXPECT_EQ(gLive.pipelines, 1);
    EXPECT_EQ(gLive.caches, 1);
  }
  // Read before the kill, so that the lookup afterwards needs nothing from the state itself.
  const int id = state->get_id();
  EXPECT_EQ(r.gpu_pipeline_state_get(id), state);
  EXPECT_EQ(r.gpu_pipeline_state_get_by_index(s.gpu, 0), state);
  EXPECT_TRUE(r.gpu_pipeline_state_kill(state));
  EXPECT_EQ(r.gpu_pipeline_state_get(id), nullptr);
  EXPECT_EQ(gLive.pipelines, 0);
  EXPECT_EQ(gLive.caches, 0);
  EXPECT_TRUE(r.gpu_program_cleanup(&program));
  EXPECT_EQ(gLive.modules, 0);
  EXPECT_EQ(program.shader_modules[vorc::GPU_SHADER_VERTEX], 0u);
  // The entry-point name is cleared together with the module. It reads as an empty string and not
  // as null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(program.get_entry_point_name(vorc::GPU_SHADER_VERTEX), "");

  // Left alive: a built state and a program's modules.
  vorc::GpuProgramData& kept = programs[1];
  ASSERT_TRUE(make_program(kept, {STAGE(vorc::GPU_SHADER_VERTEX, kBigtriangle_vert),
                                  STAGE(vorc::GPU_SHADER_FRAGMENT, kHalfmagenta_frag)}));
  vorc::GpuPipelineStateData* left = state_for(&kept, "left");
  ASSERT_TRUE(r.gpu_pipeline_state_build(left));
  ASSERT_FALSE(draw(left, 3).empty());
  // Taken while the GPU, the state and the program are still registered, so that the size after
  // termination can be compared with it.
  const size_t mapped = r.gpu_context_map_size();
  // The test ends the GPU itself, with no kill or cleanup before it, because the counters must be
  // read after termination and TearDown would come too late for that.
  ASSERT_TRUE(r.gpu_terminate(s.gpu, s.window));
  EXPECT_EQ(gLive.pipelines, 0);
  EXPECT_EQ(gLive.caches, 0);
  EXPECT_EQ(gLive.modules, 0);
  // Termination also resets the program, though the test owns that object. Stale module handles
  // would otherwise reach the cleanup below, after their device is gone.
  EXPECT_EQ(kept.renderer_id, 0);
  EXPECT_EQ(kept.shader_modules[vorc::GPU_SHADER_FRAGMENT], 0u);
  EXPECT_LT(r.gpu_context_map_size(), mapped);
  EXPECT_TRUE(r.gpu_program_cleanup(&kept)) << "nothing left to destroy";
}

TEST_F(Pipelines, RefusalsAndLookups) {
  LogCapture log;
  vorc::GpuProgramData& program = programs[0];
  // Valid code and a valid size, so that each refusal below comes from the single argument that is
  // wrong in that call.
  const uint32_t* code = kBigtriangle_vert;
  const unsigned int size = sizeof(kBigtriangle_vert);
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, nullptr, 0, code, size, "main"));
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, &program, 0, nullptr, size, "main"));
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, &program, 0, code, 0, "main"));
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, &program, 0, code, size - 2, "main"))
      << "not whole 32-bit words";
  // Slots 8 and -1 lie just outside the range on either side. The slot indexes the program's
  // module array, so it must be refused before it is used.
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, &program, 8, code, size, "main"));
  EXPECT_FALSE(r.gpu_program_shader_create(s.gpu, &program, -1, code, size, "main"));
  EXPECT_EQ(program.renderer_id, 0) << "refused before an id was made";
  EXPECT_FALSE(r.gpu_program_cleanup(nullptr));

  // A program without a vertex stage, and a state without a program.
  ASSERT_TRUE(r.gpu_program_shader_create(s.gpu, &program, vorc::GPU_SHADER_FRAGMENT,
                                          kHalfmagenta_frag, sizeof(kHalfmagenta_frag), "main"));
  // The first accepted stage gives the program its id; the refused calls above left it at 0.
  EXPECT_NE(program.renderer_id, 0);
  vorc::GpuPipelineStateData* state = state_for(&program, "fragment only");
  EXPECT_FALSE(r.gpu_pipeline_state_build(state));
  state->program = nullptr;
  EXPECT_FALSE(r.gpu_pipeline_state_build(state));

  // An unbuilt descriptor set has no pipeline layout.
  ASSERT_TRUE(r.gpu_program_shader_create(s.gpu, &program, vorc::GPU_SHADER_VERTEX, code, size,
                                          "main"));
  // The program now has both stages, so the next refusal can only come from the descriptor set.
  // The state keeps the name "fragment only", which is why the message carries it.
  state->program = &program;
  const int set = r.descriptorset_create(s.gpu);
  ASSERT_GT(set, 0);
  EXPECT_FALSE(r.gpu_pipeline_state_build_with_descriptorset(state, set));
  EXPECT_TRUE(log.has("pipeline object (fragment only) - descriptorset has an invalid pipeline "
                      "layout. Pipeline build failed.",
                      vorc::LOG_ERROR));
  ASSERT_TRUE(r.descriptorset_build(set));
  EXPECT_TRUE(r.gpu_pipeline_state_build_with_descriptorset(state, set));
  // An id that does not exist counts as no set and the build goes through, whereas a set that
  // exists but is not built stops it, as above.
  EXPECT_TRUE(r.gpu_pipeline_state_build_with_descriptorset(state, 987654)) << "no such set: none";
  // The state is built at this point, so the refusal is about the command list alone: this test
  // never opens one.
  EXPECT_FALSE(r.gpu_pipeline_state_bind(state)) << "no current command list";

  EXPECT_FALSE(r.gpu_pipeline_state_build(nullptr));
  EXPECT_FALSE(r.gpu_pipeline_state_bind(nullptr));
  EXPECT_FALSE(r.gpu_pipeline_state_kill(nullptr));
  // Only one state exists on this GPU, so index 1 is the first one past the end.
  EXPECT_EQ(r.gpu_pipeline_state_get_by_index(s.gpu, 1), nullptr);
  EXPECT_EQ(r.gpu_pipeline_state_get_by_index(s.gpu, -1), nullptr);
  EXPECT_EQ(r.gpu_pipeline_state_get(state->get_id() + 100000), nullptr);
  EXPECT_TRUE(r.gpu_pipeline_state_kill(state));
  EXPECT_TRUE(r.descriptorset_kill(set));
  EXPECT_TRUE(r.gpu_program_cleanup(&program));
  EXPECT_EQ(program.renderer_id, 0);
}

TEST(PipelineTables, CoreNumbersMapToVulkan) {
  struct Topology {
    int primitive;
    VkPrimitiveTopology topology;
  };
  // The core numbers are not Vulkan's: 0 is a triangle list here, while Vulkan's own value 0 is a
  // point list, so a plain cast would draw the wrong thing. Numbers outside the table, tested with
  // 9 and -1, fall back to the triangle list.
  const Topology topologies[] = {
      {0, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},  {1, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP},
      {2, VK_PRIMITIVE_TOPOLOGY_LINE_LIST},      {3, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP},
      {4, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},  {5, VK_PRIMITIVE_TOPOLOGY_LINE_LIST_WITH_ADJACENCY},
      {6, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP_WITH_ADJACENCY},
      {7, VK_PRIMITIVE_TOPOLOGY_PATCH_LIST},     {8, VK_PRIMITIVE_TOPOLOGY_POINT_LIST},
      {9, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},  {-1, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},
  };
  for (const Topology& t : topologies)
    EXPECT_EQ(vk_topology_from_primitive(t.primitive), t.topology) << t.primitive;

  struct Blend {
    int factor;
    VkBlendFactor vk;
  };
  // The order differs from Vulkan's after the first two: 2 is the source alpha here but the source
  // colour in Vulkan's enum. The first number past the table, 10, gives ZERO.
  const Blend blends[] = {
      {0, VK_BLEND_FACTOR_ZERO},           {1, VK_BLEND_FACTOR_ONE},
      {2, VK_BLEND_FACTOR_SRC_ALPHA},      {3, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
      {4, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR}, {5, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
      {6, VK_BLEND_FACTOR_DST_COLOR},      {7, VK_BLEND_FACTOR_DST_ALPHA},
      {8, VK_BLEND_FACTOR_SRC_COLOR},      {9, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
      {10, VK_BLEND_FACTOR_ZERO},
  };
  for (const Blend& b : blends) EXPECT_EQ(vk_blend_factor_from_core(b.factor), b.vk) << b.factor;

  EXPECT_EQ(vk_cull_mode_from_core(1), VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
  EXPECT_EQ(vk_cull_mode_from_core(3), VkCullModeFlags(VK_CULL_MODE_FRONT_AND_BACK));
  // Past the last mode the answer is no culling, so an unknown number cannot make geometry
  // disappear.
  EXPECT_EQ(vk_cull_mode_from_core(4), VkCullModeFlags(VK_CULL_MODE_NONE));
  EXPECT_EQ(vk_compare_op_from_core(0), VK_COMPARE_OP_NEVER);
  EXPECT_EQ(vk_compare_op_from_core(4), VK_COMPARE_OP_GREATER_OR_EQUAL);
  EXPECT_EQ(vk_compare_op_from_core(7), VK_COMPARE_OP_ALWAYS);
  // An unknown comparison becomes LESS_OR_EQUAL.
  EXPECT_EQ(vk_compare_op_from_core(9), VK_COMPARE_OP_LESS_OR_EQUAL);
}

// Which vertex attributes a vertex stage reads decides whether its pipeline
// takes the mesh layout.
TEST(PipelineTables, VertexInputsAreReadFromTheCode) {
  // The result is a bit mask with one bit per location: 0x5 is binary 101, so the shader reads
  // locations 0 and 2. The length is passed in words, hence the division by four.
  EXPECT_EQ(vk_spirv_input_locations(kAttribs_vert, sizeof(kAttribs_vert) / 4), 0x5u);
  EXPECT_EQ(vk_spirv_input_locations(kBigtriangle_vert, sizeof(kBigtriangle_vert) / 4), 0u)
      << "gl_VertexIndex is no attribute";
  EXPECT_EQ(vk_spirv_input_locations(kHalfmagenta_frag, sizeof(kHalfmagenta_frag) / 4), 0u);
  const uint32_t notSpirv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Code that cannot be parsed answers with all bits set, which differs from 0, the answer for a
  // shader that reads no attributes.
  EXPECT_EQ(vk_spirv_input_locations(notSpirv, 8), 0xFFFFFFFFu);
  // Cut short inside an instruction.
  EXPECT_EQ(vk_spirv_input_locations(kAttribs_vert, 8), 0xFFFFFFFFu);
}

} // namespace
