// GPU programs and pipeline states. A program's stages become shader modules
// kept in the program by stage slot; a pipeline state, its program, an
// optional descriptor set and an optional render target become one graphics
// pipeline with the plug-in's fixed vertex layout. Both live on one GPU
// context: states are owned by it, programs are the host's and lose their
// modules with it.

#include "VulkanPLugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Core numbering to Vulkan

VkPrimitiveTopology vk_topology_from_primitive(int primitive) {
  // The index is the core's primitive number, so the order of the entries is a contract with the
  // host and a new kind goes at the end. The number can't be cast to the Vulkan enum: 0 is
  // triangles here, but 0 is the point list in Vulkan.
  static const VkPrimitiveTopology kTopologies[] = {
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,                 // 0 triangles
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,                // 1
      VK_PRIMITIVE_TOPOLOGY_LINE_LIST,                     // 2
      VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,                    // 3
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,                 // 4 fans
      VK_PRIMITIVE_TOPOLOGY_LINE_LIST_WITH_ADJACENCY,      // 5
      VK_PRIMITIVE_TOPOLOGY_LINE_STRIP_WITH_ADJACENCY,     // 6
      VK_PRIMITIVE_TOPOLOGY_PATCH_LIST,                    // 7
      VK_PRIMITIVE_TOPOLOGY_POINT_LIST,                    // 8
  };
  // The bound comes from the table's own size, so it follows when an entry is added. With nine
  // entries, both 9 and -1 draw as a triangle list.
  if (primitive < 0 || primitive >= static_cast<int>(sizeof(kTopologies) / sizeof(kTopologies[0])))
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  return kTopologies[primitive];
}

// Turns a core blend number into Vulkan's factor through a table, because the two numberings part
// after the first two entries: core 2 is source alpha, while 2 in Vulkan is source colour. The
// usual transparency pair is 2 for the source and 5 for the destination.
VkBlendFactor vk_blend_factor_from_core(int factor) {
  static const VkBlendFactor kFactors[] = {
      VK_BLEND_FACTOR_ZERO,                VK_BLEND_FACTOR_ONE,
      VK_BLEND_FACTOR_SRC_ALPHA,           VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
      VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
      VK_BLEND_FACTOR_DST_COLOR,           VK_BLEND_FACTOR_DST_ALPHA,
      VK_BLEND_FACTOR_SRC_COLOR,           VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
  };
  // Ten entries are valid, 0 to 9. A number outside them becomes ZERO, so that side of the blend
  // adds nothing to the colour.
  if (factor < 0 || factor >= static_cast<int>(sizeof(kFactors) / sizeof(kFactors[0])))
    return VK_BLEND_FACTOR_ZERO;
  return kFactors[factor];
}

// The core counts back faces as 1 and front faces as 2, the reverse of Vulkan's bits, so a plain
// cast would cull the wrong side. An unknown number culls nothing, which keeps the geometry
// visible.
VkCullModeFlags vk_cull_mode_from_core(int cull) {
  static const VkCullModeFlags kModes[] = {VK_CULL_MODE_NONE, VK_CULL_MODE_BACK_BIT,
                                           VK_CULL_MODE_FRONT_BIT, VK_CULL_MODE_FRONT_AND_BACK};
  if (cull < 0 || cull >= static_cast<int>(sizeof(kModes) / sizeof(kModes[0])))
    return VK_CULL_MODE_NONE;
  return kModes[cull];
}

// The core's order of comparisons differs from Vulkan's: core 2 is "less or equal" and core 5 is
// "equal", while Vulkan's 2 is "equal". A number outside 0 to 7 falls back to "less or equal".
VkCompareOp vk_compare_op_from_core(int depthFunc) {
  static const VkCompareOp kOps[] = {
      VK_COMPARE_OP_NEVER,         VK_COMPARE_OP_LESS,    VK_COMPARE_OP_LESS_OR_EQUAL,
      VK_COMPARE_OP_GREATER,       VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_EQUAL,
      VK_COMPARE_OP_NOT_EQUAL,     VK_COMPARE_OP_ALWAYS,
  };
  if (depthFunc < 0 || depthFunc >= static_cast<int>(sizeof(kOps) / sizeof(kOps[0])))
    return VK_COMPARE_OP_LESS_OR_EQUAL;
  return kOps[depthFunc];
}

// ---------------------------------------------------------------------------
// Vertex inputs a stage reads

uint32_t vk_spirv_input_locations(const uint32_t* words, size_t count) {
  // The result has bit n set when the stage reads an input at location n. All bits set means the
  // words could not be read. That value is not zero, so the pipeline build then treats the stage
  // as one that reads attributes and gives it the mesh layout.
  const uint32_t kUnknown = 0xFFFFFFFFu;
  const uint32_t kMagic = 0x07230203u, kOpDecorate = 71, kOpVariable = 59;
  const uint32_t kDecorationLocation = 30, kStorageInput = 1;
  // A SPIR-V module opens with a header of five words, the first being the magic number. Words in
  // the other byte order fail this test too and end as unknown.
  if (!words || count < 5 || words[0] != kMagic) return kUnknown;
  // The fourth header word is the id bound: ids in the module are below it, which lets plain
  // arrays indexed by id serve as lookup tables.
  const uint32_t bound = words[3];
  // The bound sizes both tables, so it is capped at 4194304 ids before anything is allocated from
  // a number the module itself supplies.
  if (bound == 0 || bound > (1u << 22)) return kUnknown;
  std::vector<int> location(bound, -1);
  std::vector<char> input(bound, 0);
  for (size_t i = 5; i < count;) {
    // The first word of an instruction packs its length in words in the high half and its opcode
    // in the low half. For example 0x00040047 is an instruction of 4 words with opcode 71, a
    // decoration.
    const uint32_t wordCount = words[i] >> 16, opcode = words[i] & 0xFFFFu;
    // A length of zero would keep the loop on the same word forever, and one past the end would
    // read outside the array. The subtraction can't wrap because the loop holds i below count.
    if (wordCount == 0 || wordCount > count - i) return kUnknown;
    // A location decoration holds the target id, the decoration and the location, in words 1 to 3.
    // A variable holds its result type, its own id and its storage class there, which is why the
    // id is at i + 1 in one case and at i + 2 in the other.
    if (opcode == kOpDecorate && wordCount >= 4 && words[i + 2] == kDecorationLocation &&
        words[i + 1] < bound)
      location[words[i + 1]] = static_cast<int>(words[i + 3] & 31u);
    else if (opcode == kOpVariable && wordCount >= 4 && words[i + 3] == kStorageInput &&
             words[i + 2] < bound)
      input[words[i + 2]] = 1;
    i += wordCount;
  }
  uint32_t mask = 0;
  // The two facts are joined only after the whole scan, since a decoration and the variable it
  // names are separate instructions. Built-in inputs such as the vertex index carry no location,
  // stay at -1 and are not counted. Inputs at locations 0 and 2 give the mask 5.
  for (uint32_t id = 0; id < bound; ++id)
    if (input[id] && location[id] >= 0) mask |= 1u << location[id];
  return mask;
}

// ---------------------------------------------------------------------------
// Shader modules, kept in the program as 64-bit handles

static VkShaderModule module_at(const vorc::GpuProgramData* program, int stage) {
  // The handle is copied as bytes because Vulkan defines it as a pointer on some platforms and as
  // a 64-bit integer on others, so no single cast fits both. The stage is not checked here:
  // callers pass a slot below GPU_SHADER_SLOT_COUNT.
  VkShaderModule module = VK_NULL_HANDLE;
  static_assert(sizeof(module) == sizeof(program->shader_modules[0]), "64-bit handles");
  std::memcpy(&module, &program->shader_modules[stage], sizeof(module));
  return module;
}

// Only overwrites the slot. A module already in it must be destroyed by the caller first, or its
// handle is lost.
static void set_module_at(vorc::GpuProgramData* program, int stage, VkShaderModule module) {
  std::memcpy(&program->shader_modules[stage], &module, sizeof(module));
}

// Destroys every module of the program and clears its slots and names.
static void release_modules(VulkanGpuContext* ctx, vorc::GpuProgramData* program) {
  // Goes through every slot, the compute one included, although compute modules never reach a
  // graphics pipeline.
  for (int stage = 0; stage < vorc::GPU_SHADER_SLOT_COUNT; ++stage) {
    VkShaderModule module = module_at(program, stage);
    if (!module) continue;
    // Without a context there is no device left to destroy on, but the slots are still cleared
    // below so that the program keeps no stale handles.
    if (ctx && ctx->device) ctx->vk.vkDestroyShaderModule(ctx->device, module, nullptr);
    set_module_at(program, stage, VK_NULL_HANDLE);
    program->set_entry_point_name(stage, nullptr);
  }
  // The mask describes the vertex module just released, so it goes with it.
  program->vertex_inputs = 0;
}

// Compiles one stage into the program and may be called once per stage, or again to replace a
// stage. The first call gives the program its renderer id and ties it to this GPU context; later
// calls with another live context are refused. Pipelines already built keep working with the old
// code until their state is built again.
bool VulkanPLugin::gpu_program_shader_create(vorc::RendererGpu* gpu, vorc::GpuProgramData* program,
                                             int stage, const void* code, unsigned int size,
                                             const char* entryPoint) {
  // SPIR-V is a sequence of 32-bit words.
  if (!program || !code || size == 0 || size % 4 != 0) return false;
  // The stage indexes the program's slots directly in module_at and set_module_at, so it has to be
  // checked before either is called.
  if (stage < 0 || stage >= vorc::GPU_SHADER_SLOT_COUNT) return false;
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || !ctx->device) return false;
  // A program's modules live on one device: they are destroyed there.
  if (program->renderer_id != 0) {
    // The id may belong to no context, in which case the lookup gives null and the program is
    // taken on by the context passed in.
    VulkanGpuContext* owner = gpu_context_by_id_get(program->renderer_id);
    if (owner && owner != ctx) return false;
  } else {
    program->renderer_id = vorc::utils::gen_id();
  }
  register_gpu_resource_id(program->renderer_id, ctx);

  // The caller's bytes need not be aligned for 32-bit words.
  std::vector<uint32_t> words(size / 4);
  // The copy has to live until the end of the function: the create call reads it through pCode,
  // and the vertex inputs are scanned from it afterwards.
  std::memcpy(words.data(), code, size);
  VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size;
  info.pCode = words.data();
  VkShaderModule module = VK_NULL_HANDLE;
  const VkResult res = ctx->vk.vkCreateShaderModule(ctx->device, &info, nullptr, &module);
  // The old module is still in its slot at this point, so a failed replacement leaves the
  // program's earlier shader usable.
  if (res != VK_SUCCESS) {
    tracef_error("GPU program %s - %s shader creation failed - error: %s.",
                 program->get_gpu_program_name(), vorc::GpuProgramData::shader_type_to_string(stage),
                 vk_result_to_string(res));
    return false;
  }
  // Pipelines keep what they need of a module: the one replaced can go now.
  if (VkShaderModule old = module_at(program, stage))
    ctx->vk.vkDestroyShaderModule(ctx->device, old, nullptr);
  set_module_at(program, stage, module);
  program->set_entry_point_name(stage, entryPoint);
  // Only the vertex stage is fed by the mesh layout, so the mask is left alone for the other
  // stages. It has to be refreshed with each new vertex module because the pipeline build reads
  // it.
  if (stage == vorc::GPU_SHADER_VERTEX)
    program->vertex_inputs = vk_spirv_input_locations(words.data(), words.size());
  // A program with several stages comes through here several times but must be listed once, since
  // vk_pipelines_release walks this list to take the modules back.
  if (std::find(ctx->programs.begin(), ctx->programs.end(), program) == ctx->programs.end())
    ctx->programs.push_back(program);
  program->renderer = this;
  tracef_debug("%s shader module creation ok (GPU program: %s).",
               vorc::GpuProgramData::shader_type_to_string(stage), program->get_gpu_program_name());
  return true;
}

// Detaches the program from its context without deleting it, as the host owns it. Afterwards its
// renderer id is 0, so new shaders can be created in it on any context. There is no wait for the
// GPU, as pipelines don't need their modules once they are created.
bool VulkanPLugin::gpu_program_cleanup(vorc::GpuProgramData* program) {
  if (!program) return false;
  VulkanGpuContext* ctx = nullptr;
  if (program->renderer_id != 0) {
    // The context is looked up before the id is unregistered, because the id is the only link from
    // the program to its context.
    ctx = gpu_context_by_id_get(program->renderer_id);
    unregister_gpu_resource_id(program->renderer_id);
    program->renderer_id = 0;
  }
  release_modules(ctx, program);
  program->renderer = nullptr;
  if (ctx)
    ctx->programs.erase(std::remove(ctx->programs.begin(), ctx->programs.end(), program),
                        ctx->programs.end());
  return true;
}

// ---------------------------------------------------------------------------
// Pipeline states: creation, release and lookups

vorc::GpuPipelineStateData* VulkanPLugin::gpu_pipeline_state_create(vorc::RendererGpu* gpu) {
  // Makes an empty state that can't be bound yet: it gets a Vulkan pipeline only from one of the
  // build methods. The context's list owns the state until it is killed.
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || !ctx->device) return nullptr;
  vorc::GpuPipelineStateData* state = new vorc::GpuPipelineStateData;
  VulkanPipeline* pipe = new VulkanPipeline;
  pipe->id = vorc::utils::gen_id();
  state->renderer_data = pipe;
  ctx->pipeline_states.push_back(state);
  // The registry is keyed by the state's own id, not by the pipe's id. Build, bind and kill find
  // their context through it.
  register_gpu_resource_id(state->get_id(), ctx);
  return state;
}

// Destroys the state's Vulkan objects and deletes it. The caller has made
// sure no frame in flight still uses the pipeline.
static void release_state(VulkanGpuContext* ctx, vorc::GpuPipelineStateData* state) {
  // The device objects go before the record that holds their handles. A state that was never built
  // has null handles and only its memory is freed.
  if (VulkanPipeline* pipe = static_cast<VulkanPipeline*>(state->renderer_data)) {
    if (pipe->pipeline) ctx->vk.vkDestroyPipeline(ctx->device, pipe->pipeline, nullptr);
    if (pipe->cache) ctx->vk.vkDestroyPipelineCache(ctx->device, pipe->cache, nullptr);
    delete pipe;
    state->renderer_data = nullptr;
  }
  delete state;
}

// Returns false and deletes nothing when the state's id has no context or the state is not in that
// context's list. After true the pointer is dead.
bool VulkanPLugin::gpu_pipeline_state_kill(vorc::GpuPipelineStateData* state) {
  if (!state) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(state->get_id());
  if (!ctx) return false;
  auto it = std::find(ctx->pipeline_states.begin(), ctx->pipeline_states.end(), state);
  if (it == ctx->pipeline_states.end()) return false;
  // Erasing shifts the later states down by one, so indexes obtained for
  // gpu_pipeline_state_get_by_index are no longer valid after a kill.
  ctx->pipeline_states.erase(it);
  // A recorded frame may still draw with this pipeline, and Vulkan forbids destroying one in use.
  wait_for_frames(ctx);
  unregister_gpu_resource_id(state->get_id());
  release_state(ctx, state);
  return true;
}

// Does not wait for the GPU itself: the caller has to do so first, as gpu_pipeline_state_killall
// does.
void VulkanPLugin::vk_pipeline_states_killall(VulkanGpuContext* ctx) {
  // The id is read before the release because release_state deletes the state. The list holds dead
  // pointers until it is cleared after the loop, so nothing may look up states in between.
  for (vorc::GpuPipelineStateData* state : ctx->pipeline_states) {
    unregister_gpu_resource_id(state->get_id());
    release_state(ctx, state);
  }
  ctx->pipeline_states.clear();
}

// Gives back everything this part created on the context's device, so the device must still exist
// and be done with the pipelines. Programs are only detached, not deleted.
void VulkanPLugin::vk_pipelines_release(VulkanGpuContext* ctx) {
  vk_pipeline_states_killall(ctx);
  for (vorc::GpuProgramData* program : ctx->programs) {
    release_modules(ctx, program);
    unregister_gpu_resource_id(program->renderer_id);
    // With the id back at 0, the host can load shaders into the same program on another context
    // later.
    program->renderer_id = 0;
    program->renderer = nullptr;
  }
  ctx->programs.clear();
  if (ctx->empty_pipeline_layout)
    ctx->vk.vkDestroyPipelineLayout(ctx->device, ctx->empty_pipeline_layout, nullptr);
  // The null handle makes the next build without a descriptor set create the layout anew.
  ctx->empty_pipeline_layout = VK_NULL_HANDLE;
}

bool VulkanPLugin::gpu_pipeline_state_killall(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return false;
  wait_for_frames(ctx);
  vk_pipeline_states_killall(ctx);
  return true;
}

int VulkanPLugin::gpu_pipeline_state_get_count(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? static_cast<int>(ctx->pipeline_states.size()) : 0;
}

vorc::GpuPipelineStateData* VulkanPLugin::gpu_pipeline_state_get_by_index(vorc::RendererGpu* gpu,
                                                                          int index) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || index < 0 || index >= static_cast<int>(ctx->pipeline_states.size())) return nullptr;
  return ctx->pipeline_states[size_t(index)];
}

// Other resources such as programs and depth buffers are registered under ids too, so finding a
// context doesn't prove that the id is a state's. The list search settles that and gives null for
// the others.
vorc::GpuPipelineStateData* VulkanPLugin::gpu_pipeline_state_get(int id) {
  VulkanGpuContext* ctx = gpu_context_by_id_get(id);
  if (!ctx) return nullptr;
  for (vorc::GpuPipelineStateData* state : ctx->pipeline_states)
    if (state->get_id() == id) return state;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Building

bool VulkanPLugin::gpu_pipeline_state_build(vorc::GpuPipelineStateData* state) {
  // Set id 0 stands for no descriptor set, and the next method passes target 0 for no render
  // target. All three build methods thus end in gpu_pipeline_state_build_for_render_target.
  return gpu_pipeline_state_build_with_descriptorset(state, 0);
}

bool VulkanPLugin::gpu_pipeline_state_build_with_descriptorset(vorc::GpuPipelineStateData* state,
                                                               int set) {
  return gpu_pipeline_state_build_for_render_target(state, set, 0);
}

// The render pass a render target draws with, and the number of colour
// attachments of its subpass; no pass for a target never initialised.
static VkRenderPass render_target_pass(vorc::GpuRenderTarget* rt, uint32_t* colorCount) {
  const VulkanRenderTarget* rec = static_cast<const VulkanRenderTarget*>(rt->renderer_data);
  // The count is left as the caller set it in this case; the caller stops on the null pass before
  // using it.
  if (!rec) return VK_NULL_HANDLE;
  *colorCount = rec->color_count;
  return rec->render_pass;
}

// The pipeline's shader stages from the program's modules. Tessellation
// needs both of its stages and the GPU's feature; a compute module is never
// a stage of a graphics pipeline.
struct ProgramStages {
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  bool tessellation = false;
  bool compute_left_out = false;
};

// Collects the stages in pipeline order and skips empty slots, so a program with just vertex and
// fragment modules yields two entries. Whether compute was left out is reported back for the
// caller to log.
static ProgramStages program_stages(const vorc::GpuProgramData* program, bool tessellationFeature) {
  struct Slot {
    int stage;
    VkShaderStageFlagBits bit;
  };
  static const Slot kOrder[] = {
      {vorc::GPU_SHADER_VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
      {vorc::GPU_SHADER_TESS_CONTROL, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT},
      {vorc::GPU_SHADER_TESS_EVALUATION, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT},
      {vorc::GPU_SHADER_GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
      {vorc::GPU_SHADER_FRAGMENT, VK_SHADER_STAGE_FRAGMENT_BIT},
  };
  ProgramStages out;
  // Decided before the loop because each tessellation stage depends on the other one being there:
  // Vulkan accepts both or neither.
  out.tessellation = tessellationFeature && module_at(program, vorc::GPU_SHADER_TESS_CONTROL) &&
                     module_at(program, vorc::GPU_SHADER_TESS_EVALUATION);
  for (const Slot& slot : kOrder) {
    const VkShaderModule module = module_at(program, slot.stage);
    if (!module) continue;
    const bool tess = slot.stage == vorc::GPU_SHADER_TESS_CONTROL ||
                      slot.stage == vorc::GPU_SHADER_TESS_EVALUATION;
    if (tess && !out.tessellation) continue;
    VkPipelineShaderStageCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = slot.bit;
    info.module = module;
    const char* name = program->get_entry_point_name(slot.stage);
    // A missing or empty name falls back to "main". The struct only borrows the pointer, so the
    // program's names must not change until the pipeline has been created.
    info.pName = (name && *name) ? name : "main";
    out.stages.push_back(info);
  }
  out.compute_left_out = module_at(program, vorc::GPU_SHADER_COMPUTE) != VK_NULL_HANDLE;
  return out;
}

// A state's line width as the GPU can draw it.
static float drawable_line_width(float width, const float range[2]) {
  // The negated comparison also catches NaN, which would otherwise pass through the clamp
  // unpredictably. With a range of 1 to 8, a width of 12 becomes 8, 0.5 becomes 1, and 0 or a
  // negative width becomes 1.
  if (!(width > 0.0f) || std::isnan(width)) return 1.0f;
  return std::min(std::max(width, range[0]), range[1]);
}

// Checks everything it depends on, fills in the fixed-function structs, creates the new pipeline
// and only then drops the old one. A failed build therefore leaves the last pipeline bindable. It
// can write to the state: the primitive type and fill mode are changed to what the program and GPU
// can do.
bool VulkanPLugin::gpu_pipeline_state_build_for_render_target(vorc::GpuPipelineStateData* state,
                                                              int setId, int renderTarget) {
  VulkanPipeline* pipe = state ? static_cast<VulkanPipeline*>(state->renderer_data) : nullptr;
  if (!pipe) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(state->get_id());
  if (!ctx || !ctx->device) return false;
  const char* name = state->get_name();

  VkPipelineLayout layout = VK_NULL_HANDLE;
  if (VulkanDescriptorSet* set = setId != 0 ? descriptorset_get(setId) : nullptr) {
    if (!set->pipeline_layout) {
      tracef_error("pipeline object (%s) - descriptorset has an invalid pipeline layout. Pipeline "
                   "build failed.",
                   name);
      return false;
    }
    // A layout belongs to the device that created it, so a set from another context can't be used
    // in this pipeline.
    if (gpu_context_by_id_get(setId) != ctx) {
      tracef_error("pipeline object (%s) descriptorset have a different logical device. Pipeline "
                   "build failed.",
                   name);
      return false;
    }
    layout = set->pipeline_layout;
  }

  VulkanGpuDesc* desc = desc_at(ctx->gpu_index);
  if (!desc) return false;
  const VkPhysicalDeviceFeatures& features = desc->features;

  VkRenderPass renderPass = VK_NULL_HANDLE;
  // The default of one matches the swapchain passes, which have a single colour attachment;
  // render_target_pass replaces it for a render target.
  uint32_t colorCount = 1;
  if (vorc::GpuRenderTarget* rt = renderTarget != 0 ? gpu_render_target_get(renderTarget) : nullptr)
    renderPass = render_target_pass(rt, &colorCount);
  else if (ctx->rp1)
    renderPass = ctx->rp1->render_pass;
  // A render target that was found but has no pass ends here too, as it does not fall back to rp1.
  if (!renderPass) {
    tracef_error("pipeline object (%s) - no render pass to build for. Pipeline build failed.", name);
    return false;
  }

  const vorc::GpuProgramData* program = state->program;
  // The vertex stage is the only one a program must have; the other graphics stages are optional.
  if (!program || !module_at(program, vorc::GPU_SHADER_VERTEX)) {
    tracef_error("pipeline object (%s) - the GPU program has no vertex shader. Pipeline build "
                 "failed.",
                 name);
    return false;
  }
  const ProgramStages stages = program_stages(program, features.tessellationShader != VK_FALSE);
  if (stages.compute_left_out)
    tracef_warning("pipeline object (%s) - the compute shader of GPU program %s is not a stage of "
                   "a graphics pipeline: left out.",
                   name, program->get_gpu_program_name());

  // Patches are drawn exactly when the pipeline tessellates.
  if (stages.tessellation)
    state->primitive_type = vorc::PRIMITIVE_PATCHES;
  else if (state->primitive_type == vorc::PRIMITIVE_PATCHES)
    state->primitive_type = vorc::PRIMITIVE_TRIANGLES;
  // Line and point polygon modes need a device feature, and asking for them without it is invalid,
  // so the state draws filled instead.
  if (state->fill_mode != vorc::FILL_SOLID && !features.fillModeNonSolid)
    state->fill_mode = vorc::FILL_SOLID;

  // The one vertex layout of meshes; a vertex stage that reads no attribute
  // (positions from the vertex index) draws without a mesh bound.
  VkVertexInputBindingDescription binding = {0, 64, VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attributes[4];
  // All four attributes or none: the mask's individual bits don't matter, only whether it is zero.
  // An unreadable shader has a non-zero mask and so gets the full layout.
  const uint32_t attributeCount = program->vertex_inputs ? 4 : 0;
  // Four vectors of four floats, 16 bytes each, start at offsets 0, 16, 32 and 48 and fill the
  // stride of 64.
  for (uint32_t i = 0; i < attributeCount; ++i)
    attributes[i] = {i, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i};
  VkPipelineVertexInputStateCreateInfo vertexInput = {
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertexInput.vertexBindingDescriptionCount = attributeCount ? 1 : 0;
  vertexInput.pVertexBindingDescriptions = &binding;
  vertexInput.vertexAttributeDescriptionCount = attributeCount;
  vertexInput.pVertexAttributeDescriptions = attributes;

  VkPipelineInputAssemblyStateCreateInfo inputAssembly = {
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  inputAssembly.topology = vk_topology_from_primitive(state->primitive_type);
  inputAssembly.primitiveRestartEnable = VK_FALSE;

  VkPipelineTessellationStateCreateInfo tessellation = {
      VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO};
  // Each patch takes three vertices, so a mesh of triangles can be fed to the tessellation stages
  // with its indices as they are.
  tessellation.patchControlPoints = 3;

  VkPipelineViewportStateCreateInfo viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed here. The rectangles are dynamic and the bind doesn't set them, so
  // they have to be put on the command list before a draw.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  // Without the wide line feature Vulkan allows only a width of 1. The range is kept in the pipe
  // because the bind clamps again, with the state's width at that time.
  if (features.wideLines) {
    pipe->line_width_range[0] = desc->limits.lineWidthRange[0];
    pipe->line_width_range[1] = std::max(desc->limits.lineWidthRange[0], desc->limits.lineWidthRange[1]);
  } else {
    pipe->line_width_range[0] = pipe->line_width_range[1] = 1.0f;
  }
  VkPipelineRasterizationStateCreateInfo raster = {
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.depthClampEnable = VK_FALSE;
  raster.rasterizerDiscardEnable = VK_FALSE;
  raster.polygonMode = state->fill_mode == vorc::FILL_POINTS  ? VK_POLYGON_MODE_POINT
                       : state->fill_mode == vorc::FILL_LINES ? VK_POLYGON_MODE_LINE
                                                              : VK_POLYGON_MODE_FILL;
  raster.cullMode = vk_cull_mode_from_core(state->cull_mode);
  raster.frontFace = state->front_face_ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  raster.depthBiasEnable = VK_FALSE;
  // The width is also a dynamic state, so draws use the one set at bind and a change of line_width
  // needs no rebuild.
  raster.lineWidth = drawable_line_width(state->line_width, pipe->line_width_range);

  VkPipelineMultisampleStateCreateInfo multisample = {
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  // The sample count has to equal that of the pass's attachments; rp1 and rp2 use one sample.
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  // With these operations the stencil test passes for each fragment and leaves the stencil values
  // as they are.
  VkStencilOpState stencilFace = {VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP,
                                  VK_COMPARE_OP_ALWAYS, 0, 0, 0};
  VkPipelineDepthStencilStateCreateInfo depthStencil = {
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  depthStencil.depthTestEnable = state->depth_test ? VK_TRUE : VK_FALSE;
  // Vulkan writes depth only while the depth test is on, so a state with the test off writes none,
  // whatever this flag says.
  depthStencil.depthWriteEnable = state->depth_writes_off ? VK_FALSE : VK_TRUE;
  depthStencil.depthCompareOp = vk_compare_op_from_core(state->depth_func);
  depthStencil.depthBoundsTestEnable = VK_FALSE;
  depthStencil.stencilTestEnable = state->stencil_test ? VK_TRUE : VK_FALSE;
  depthStencil.front = depthStencil.back = stencilFace;

  VkPipelineColorBlendAttachmentState blendAttachment = {};
  blendAttachment.blendEnable = state->blending ? VK_TRUE : VK_FALSE;
  blendAttachment.srcColorBlendFactor = vk_blend_factor_from_core(state->blend_src);
  blendAttachment.dstColorBlendFactor = vk_blend_factor_from_core(state->blend_dst);
  blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
  blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
  blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
  blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
  blendAttachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                   VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.logicOpEnable = VK_FALSE;
  blend.logicOp = VK_LOGIC_OP_NO_OP;
  // A depth-only target's subpass writes no colour.
  blend.attachmentCount = colorCount ? 1 : 0;
  blend.pAttachments = &blendAttachment;
  for (int i = 0; i < 4; ++i) blend.blendConstants[i] = 1.0f;

  // Line width and blend constants are set with the pipeline's bind.
  const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                          VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                                          VK_DYNAMIC_STATE_LINE_WIDTH};
  VkPipelineDynamicStateCreateInfo dynamic = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamicStates;

  VulkanEntryPoints& vk = ctx->vk;
  if (!layout) {
    // A state without a descriptor set reads no resources.
    if (!ctx->empty_pipeline_layout) {
      VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
      const VkResult res = vk.vkCreatePipelineLayout(ctx->device, &info, nullptr,
                                                     &ctx->empty_pipeline_layout);
      if (res != VK_SUCCESS) {
        ctx->empty_pipeline_layout = VK_NULL_HANDLE;
        tracef_error("pipeline state object (%s) creation failed (err: %s).", name,
                     vk_result_to_string(res));
        return false;
      }
    }
    layout = ctx->empty_pipeline_layout;
  }

  VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = static_cast<uint32_t>(stages.stages.size());
  info.pStages = stages.stages.data();
  info.pVertexInputState = &vertexInput;
  info.pInputAssemblyState = &inputAssembly;
  info.pTessellationState = stages.tessellation ? &tessellation : nullptr;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depthStencil;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = layout;
  // The pipeline works in any pass compatible with this one. One built for rp1 also draws in rp2,
  // because the two differ only in load operations and initial layouts.
  info.renderPass = renderPass;
  info.subpass = 0;
  info.basePipelineHandle = VK_NULL_HANDLE;
  info.basePipelineIndex = -1;

  VkPipelineCache cache = VK_NULL_HANDLE;
  VkPipelineCacheCreateInfo cacheInfo = {VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  // A cache only speeds up creation, so failing to make one is not an error: Vulkan accepts a null
  // cache.
  if (vk.vkCreatePipelineCache(ctx->device, &cacheInfo, nullptr, &cache) != VK_SUCCESS)
    cache = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  const VkResult res = vk.vkCreateGraphicsPipelines(ctx->device, cache, 1, &info, nullptr, &pipeline);
  if (res != VK_SUCCESS) {
    if (cache) vk.vkDestroyPipelineCache(ctx->device, cache, nullptr);
    tracef_error("pipeline state object (%s) creation failed (err: %s).", name,
                 vk_result_to_string(res));
    return false;
  }
  // A rebuild replaces the pipeline and cache of the last build, which a
  // frame in flight may still be drawing with.
  if (pipe->pipeline || pipe->cache) {
    wait_for_frames(ctx);
    if (pipe->pipeline) vk.vkDestroyPipeline(ctx->device, pipe->pipeline, nullptr);
    if (pipe->cache) vk.vkDestroyPipelineCache(ctx->device, pipe->cache, nullptr);
  }
  pipe->pipeline = pipeline;
  pipe->cache = cache;
  pipe->stage_count = info.stageCount;
  tracef_debug("pipeline object %s successfully created.", name);
  return true;
}

// ---------------------------------------------------------------------------
// Binding

bool VulkanPLugin::gpu_pipeline_state_bind(vorc::GpuPipelineStateData* state) {
  // Needs a state that has been built and a command list currently open on its context, and
  // records nothing otherwise.
  VulkanPipeline* pipe = state ? static_cast<VulkanPipeline*>(state->renderer_data) : nullptr;
  if (!pipe || !pipe->pipeline) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(state->get_id());
  VulkanCommandList* list = ctx ? vk_command_list_record(ctx->current_list) : nullptr;
  if (!list || !list->command_buffer) return false;
  VulkanEntryPoints& vk = ctx->vk;
  vk.vkCmdBindPipeline(list->command_buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe->pipeline);
  // The pipeline leaves these two to the command list.
  vk.vkCmdSetLineWidth(list->command_buffer,
                       drawable_line_width(state->line_width, pipe->line_width_range));
  // Read from the state at each bind, so new constants take effect without a rebuild, but only
  // from the next bind on.
  vk.vkCmdSetBlendConstants(list->command_buffer, state->blend_constants);
  list->last_pipeline = pipe->pipeline;
  return true;
}
