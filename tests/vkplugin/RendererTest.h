#pragma once
// Test plumbing shared by the programs that link the renderer directly:
// fixtures that tear the renderer down after each test, and a small raw
// graphics pipeline of the test's own, for drawing with the plug-in's
// passes, lists and resources without going through its pipeline states.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "VulkanPLugin.h"
#include "WindowHost.h"

// The renderer's records on the host's buffers and textures alive when a
// test starts; by the time its renderer is terminated, there are as many
// again: each record went with its object or with the renderer.
class LiveRecordCheck {
public:
  void expect_none_left() const {
    EXPECT_EQ(VulkanBuffer::live(), m_buffers) << "buffer records left behind";
    EXPECT_EQ(VulkanTexture::live(), m_textures) << "texture records left behind";
  }

private:
  int m_buffers = VulkanBuffer::live();
  int m_textures = VulkanTexture::live();
};

// A renderer torn down after each test, windows and GPUs included.
class RendererTest : public ::testing::Test {
protected:
  void TearDown() override {
    r.terminate();
    r.render_window_killall();
    r.gpu_killall();
    liveRecords.expect_none_left();
  }
  VulkanGpuContext* context() { return VulkanPLugin::desc_of(r.gpu_get_current())->current_context; }

  // One frame in "rp1" of the session's window: the image acquired, its list
  // opened, the pass begun, `pipeline` bound (when given) and `record` run on
  // the list, then the pass ended and the list closed and submitted. The
  // image stays acquired for a capture. False when a step or `record` fails.
  bool record_frame(Session& s, VkPipeline pipeline,
                    const std::function<bool(vorc::GpuCommandList*)>& record) {
    if (!r.swapchain_acquire_image(s.gpu, s.window)) return false;
    const int image = r.swapchain_get_image_index(s.gpu);
    vorc::GpuCommandList* list = s.list_for(image);
    if (!r.command_list_open(list)) return false;
    r.command_list_set_frame_index(list, image);
    if (!r.command_list_render_pass_begin(list, 0)) return false;
    if (pipeline)
      context()->vk.vkCmdBindPipeline(vk_command_list_record(list)->command_buffer,
                                      VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    const bool recorded = record(list);
    return r.command_list_render_pass_end(list) && r.command_list_close(list) &&
           r.command_list_submit(list) && recorded;
  }

  LiveRecordCheck liveRecords;
  VulkanPLugin r;
};

// A renderer whose current GPU is initialised without a window, torn down
// after each test.
class WindowlessGpuTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(r.initialize());
    gpu = r.gpu_get_current();
    ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  }
  void TearDown() override {
    r.terminate();
    r.gpu_killall();
    liveRecords.expect_none_left();
  }
  LiveRecordCheck liveRecords;
  VulkanPLugin r;
  vorc::RendererGpu* gpu = nullptr;
};

// What the tests' pipelines differ in; the rest is fixed: a triangle list,
// viewport and scissor dynamic, filled, no culling, one sample, one colour
// attachment written without blending.
struct TestPipelineOptions {
  // The pass drawn in; "rp1" of the context when null.
  VkRenderPass pass = VK_NULL_HANDLE;
  // The pipeline layout (e.g. a descriptor set's); when null the pipeline
  // makes and owns an empty one.
  VkPipelineLayout layout = VK_NULL_HANDLE;
  // Vertex input of the mesh buffers' interleaved layout (binding 0, stride
  // 64, four vec4 at 0, 16, 32, 48) instead of none.
  bool mesh_vertices = false;
  // Depth tested (less or equal) and written.
  bool depth = false;

  TestPipelineOptions& in_pass(VkRenderPass p) { pass = p; return *this; }
  TestPipelineOptions& with_layout(VkPipelineLayout l) { layout = l; return *this; }
  TestPipelineOptions& with_mesh_vertices() { mesh_vertices = true; return *this; }
  TestPipelineOptions& depth_tested() { depth = true; return *this; }
};

// A shader module from SPIR-V words; null on failure.
inline VkShaderModule make_shader_module(VulkanGpuContext* ctx, const uint32_t* code,
                                         size_t bytes) {
  VkShaderModuleCreateInfo sm = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  sm.codeSize = bytes;
  sm.pCode = code;
  VkShaderModule module = VK_NULL_HANDLE;
  ctx->vk.vkCreateShaderModule(ctx->device, &sm, nullptr, &module);
  return module;
}
template <size_t N>
VkShaderModule make_shader_module(VulkanGpuContext* ctx, const uint32_t (&code)[N]) {
  return make_shader_module(ctx, code, sizeof(code));
}

// A graphics pipeline from a vertex and a fragment shader; `pipeline` stays
// null when it cannot be made. Owns its shader modules and, when it made
// it, its layout.
class TestPipeline {
public:
  template <size_t V, size_t F>
  TestPipeline(VulkanGpuContext* c, const uint32_t (&vs)[V], const uint32_t (&fs)[F],
               const TestPipelineOptions& o = TestPipelineOptions())
      : TestPipeline(c, vs, sizeof(vs), make_shader_module(c, fs), o) {}
  ~TestPipeline() {
    VulkanEntryPoints& vk = ctx->vk;
    vk.vkDestroyPipeline(ctx->device, pipeline, nullptr);
    if (owned_layout) vk.vkDestroyPipelineLayout(ctx->device, owned_layout, nullptr);
    vk.vkDestroyShaderModule(ctx->device, vert, nullptr);
    vk.vkDestroyShaderModule(ctx->device, frag, nullptr);
  }
  TestPipeline(const TestPipeline&) = delete;
  TestPipeline& operator=(const TestPipeline&) = delete;

  VulkanGpuContext* ctx;
  VkShaderModule vert = VK_NULL_HANDLE, frag = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;

private:
  TestPipeline(VulkanGpuContext* c, const uint32_t* vs, size_t vsBytes, VkShaderModule fragment,
               const TestPipelineOptions& o)
      : ctx(c), frag(fragment), layout(o.layout) {
    VulkanEntryPoints& vk = ctx->vk;
    vert = make_shader_module(ctx, vs, vsBytes);
    if (!layout) {
      VkPipelineLayoutCreateInfo pl = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
      vk.vkCreatePipelineLayout(ctx->device, &pl, nullptr, &owned_layout);
      layout = owned_layout;
    }

    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vert;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = frag;
    stages[1].pName = "main";
    const VkVertexInputBindingDescription binding = {0, 64, VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attribs[4];
    for (uint32_t i = 0; i < 4; ++i)
      attribs[i] = {i, 0, VK_FORMAT_R32G32B32A32_SFLOAT, i * 16};
    VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (o.mesh_vertices) {
      vi.vertexBindingDescriptionCount = 1;
      vi.pVertexBindingDescriptions = &binding;
      vi.vertexAttributeDescriptionCount = 4;
      vi.pVertexAttributeDescriptions = attribs;
    }
    VkPipelineInputAssemblyStateCreateInfo ia = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo vp = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vp.viewportCount = 1;
    vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = VK_CULL_MODE_NONE;
    rs.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo ds = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    if (o.depth) {
      ds.depthTestEnable = VK_TRUE;
      ds.depthWriteEnable = VK_TRUE;
      ds.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    }
    VkPipelineColorBlendAttachmentState att = {};
    att.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo cb = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cb.attachmentCount = 1;
    cb.pAttachments = &att;
    const VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dy = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dy.dynamicStateCount = 2;
    dy.pDynamicStates = dyn;
    VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vi;
    info.pInputAssemblyState = &ia;
    info.pViewportState = &vp;
    info.pRasterizationState = &rs;
    info.pMultisampleState = &ms;
    info.pDepthStencilState = &ds;
    info.pColorBlendState = &cb;
    info.pDynamicState = &dy;
    info.layout = layout;
    info.renderPass = o.pass ? o.pass : ctx->rp1->render_pass;
    if (vert && frag && layout)
      vk.vkCreateGraphicsPipelines(ctx->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  }

  VkPipelineLayout owned_layout = VK_NULL_HANDLE;
};
