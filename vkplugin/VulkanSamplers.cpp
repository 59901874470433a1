// Texture samplers: made by filter and addressing kind, owned by their GPU
// context until killed alone or with it.

#include "VulkanPLugin.h"

#include <algorithm>

// Turns a filter kind, an addressing kind and an anisotropy value into a Vulkan sampler and keeps
// it in the samplers list of a GPU context. Creation lists the sampler and registers its id
// against the context before the Vulkan call, so killing and lookup by id both go from the id to
// the context and then to its list. Killing one sampler takes it out of the list first and then
// releases it; killing all of them releases the entries in turn and clears the list afterwards.
struct SamplerFilters {
  VkFilter mag, min;
  VkSamplerMipmapMode mip;
};

// Both linear kinds blend texels inside a mip level, but only the trilinear one also blends
// between two levels. An unknown value gets nearest filtering instead of an error.
static SamplerFilters filters_for(int filter) {
  switch (filter) {
  case vorc::SAMPLER_FILTER_LINEAR:
    return {VK_FILTER_LINEAR, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST};
  case vorc::SAMPLER_FILTER_TRILINEAR:
    return {VK_FILTER_LINEAR, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR};
  default:
    return {VK_FILTER_NEAREST, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST};
  }
}

// One mode serves all three axes. An unknown value means repeat, so a bad argument still yields a
// usable mode.
static VkSamplerAddressMode address_for(int addressing) {
  switch (addressing) {
  case vorc::SAMPLER_ADDRESS_CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  case vorc::SAMPLER_ADDRESS_MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
  }
}

VkSamplerCreateInfo vk_sampler_info(const VkPhysicalDeviceFeatures& features,
                                    const VkPhysicalDeviceLimits& limits, int filter,
                                    int addressing, float anisotropy) {
  const SamplerFilters f = filters_for(filter);
  const VkSamplerAddressMode address = address_for(addressing);
  VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = f.mag;
  info.minFilter = f.min;
  info.mipmapMode = f.mip;
  info.addressModeU = info.addressModeV = info.addressModeW = address;
  info.mipLodBias = 0.0f;
  // Asked anisotropy is bounded by the GPU's limit: beyond it the sampler
  // is invalid.
  info.anisotropyEnable = VK_FALSE;
  info.maxAnisotropy = 1.0f;
  if (features.samplerAnisotropy && anisotropy > 1.0f) {
    info.anisotropyEnable = VK_TRUE;
    // The inner max keeps the bound at 1 or above even if the limit reads lower. With a limit of
    // 8, a request of 16 becomes 8 and a request of 4 stays 4; with a limit of 0 the result is 1.
    info.maxAnisotropy = std::min(anisotropy, std::max(1.0f, limits.maxSamplerAnisotropy));
  }
  info.compareEnable = VK_FALSE;
  info.compareOp = VK_COMPARE_OP_ALWAYS;
  info.minLod = 0.0f;
  // Higher than the level count of any real mip chain, so the whole chain stays reachable.
  info.maxLod = 100.0f;
  info.borderColor = VK_BORDER_COLOR_INT_OPAQUE_BLACK;
  info.unnormalizedCoordinates = VK_FALSE;
  return info;
}

vorc::TextureSampler* VulkanPLugin::texture_sampler_create(vorc::RendererGpu* gpu, int filter,
                                                           int addressing, float anisotropy,
                                                           int userValue) {
  VulkanGpuContext* ctx = context_of(gpu);
  VulkanGpuDesc* desc = desc_or_current(gpu);
  if (!ctx || !ctx->device || !desc) return nullptr;

  vorc::TextureSampler* sampler = new vorc::TextureSampler;
  VulkanSampler* rec = new VulkanSampler;
  rec->id = vorc::utils::gen_id();
  sampler->renderer_data = rec;
  // Listing and registering come before vkCreateSampler because the failure path below calls
  // texture_sampler_kill, which finds the context by id and the sampler in this list.
  ctx->samplers.push_back(sampler);
  register_gpu_resource_id(sampler->get_id(), ctx);
  sampler->filter = filter;
  sampler->address_u = sampler->address_v = sampler->address_w = addressing;
  sampler->anisotropy = anisotropy;
  sampler->user_value = userValue;

  const VkSamplerCreateInfo info =
      vk_sampler_info(desc->features, desc->limits, filter, addressing, anisotropy);
  const VkResult res = ctx->vk.vkCreateSampler(ctx->device, &info, nullptr, &rec->sampler);
  if (res != VK_SUCCESS) {
    // A null handle makes vk_sampler_release skip vkDestroySampler while it still frees both
    // objects.
    rec->sampler = VK_NULL_HANDLE;
    texture_sampler_kill(sampler);
    tracef_error("unable to create a texture sampler (err: %s)", vk_result_to_string(res));
    return nullptr;
  }
  return sampler;
}

// Frees the Vulkan handle, the record and the sampler itself, but leaves ctx->samplers alone: the
// caller must drop the entry. The id is unregistered first, while the sampler can still be asked
// for it. The GPU must have finished with the sampler.
bool VulkanPLugin::vk_sampler_release(VulkanGpuContext* ctx, vorc::TextureSampler* sampler) {
  VulkanSampler* rec = static_cast<VulkanSampler*>(sampler->renderer_data);
  if (!rec || !ctx) return false;
  unregister_gpu_resource_id(sampler->get_id());
  if (rec->sampler) ctx->vk.vkDestroySampler(ctx->device, rec->sampler, nullptr);
  delete rec;
  delete sampler;
  return true;
}

bool VulkanPLugin::texture_sampler_kill(vorc::TextureSampler* sampler) {
  if (!sampler) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(sampler->get_id());
  if (!ctx) return false;
  auto it = std::find(ctx->samplers.begin(), ctx->samplers.end(), sampler);
  if (it == ctx->samplers.end()) return false;
  ctx->samplers.erase(it);
  return vk_sampler_release(ctx, sampler);
}

void VulkanPLugin::vk_samplers_killall(VulkanGpuContext* ctx) {
  // The loop is valid because vk_sampler_release does not change the list. The pointers dangle
  // until the clear below.
  for (vorc::TextureSampler* sampler : ctx->samplers) vk_sampler_release(ctx, sampler);
  ctx->samplers.clear();
}

bool VulkanPLugin::texture_sampler_killall(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return false;
  vk_samplers_killall(ctx);
  return true;
}

int VulkanPLugin::texture_sampler_get_count(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? static_cast<int>(ctx->samplers.size()) : 0;
}

vorc::TextureSampler* VulkanPLugin::texture_sampler_get_by_index(vorc::RendererGpu* gpu,
                                                                 int index) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || index < 0 || index >= static_cast<int>(ctx->samplers.size())) return nullptr;
  return ctx->samplers[size_t(index)];
}

// The id leads to the owning context, so no gpu argument is needed; the list is then searched
// linearly.
vorc::TextureSampler* VulkanPLugin::texture_sampler_get(int id) {
  VulkanGpuContext* ctx = gpu_context_by_id_get(id);
  if (!ctx) return nullptr;
  for (vorc::TextureSampler* sampler : ctx->samplers)
    if (sampler->get_id() == id) return sampler;
  return nullptr;
}
