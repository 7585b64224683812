/*
 * Creates and destroys the Vulkan objects behind buffers, textures, views, samplers, layouts, bind
 * groups and shader modules. A create function makes the wrapper first and fills in its handles as
 * it goes, so an early error return lets the wrapper's destructor clean up what exists by then.
 * Destructors pass copies of the handles to device.defer, and the callbacks never touch the
 * wrapper, which is gone once the destructor returns. Buffers and textures take their memory from
 * the shared allocator, and bind groups take their sets from a list of pools guarded by
 * descriptor_mutex. Textures enter the general layout at creation, and the bind groups rely on
 * that.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "gpu/vk_device.h"

namespace loam::gpu::vk {
namespace {

// name() takes a handle as a 64-bit integer next to its object type, so handles of different types
// go through one conversion.
template <typename T>
std::uint64_t handle_bits(T handle) {
  return reinterpret_cast<std::uint64_t>(handle);
}

VkBufferUsageFlags buffer_usage(BufferUsage u) {
  // Every buffer can be a copy destination: contents and queue writes arrive through staging.
  VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  // MapRead has no flag here: it steers the choice of memory type in create_buffer instead.
  if (contains(u, BufferUsage::CopySrc)) flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (contains(u, BufferUsage::Index)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (contains(u, BufferUsage::Vertex)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (contains(u, BufferUsage::Uniform)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (contains(u, BufferUsage::Storage)) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (contains(u, BufferUsage::Indirect)) flags |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  return flags;
}

VkImageUsageFlags image_usage(TextureUsage u, TextureFormat format) {
  VkImageUsageFlags flags = 0;
  if (contains(u, TextureUsage::CopySrc)) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (contains(u, TextureUsage::CopyDst)) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (contains(u, TextureUsage::TextureBinding)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (contains(u, TextureUsage::StorageBinding)) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (contains(u, TextureUsage::RenderAttachment)) {
    // One Vulkan bit covers depth and stencil attachments, so a format with either aspect takes
    // it; the colour bit is not valid for such formats.
    flags |= texture_format_has_depth(format) || texture_format_has_stencil(format)
                 ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                 : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  }
  return flags;
}

VkSamplerAddressMode address_mode(AddressMode m) {
  switch (m) {
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  }
  // Reached only by a value outside the enumerators.
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter filter(FilterMode m) { return m == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// Bits other than vertex and fragment add nothing, and an empty visibility gives 0, a binding that
// no stage can access.
VkShaderStageFlags stages(ShaderStage s) {
  VkShaderStageFlags flags = 0;
  if (contains(s, ShaderStage::Vertex)) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (contains(s, ShaderStage::Fragment)) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

// The type chosen here must match what create_bind_group writes for the same binding, and its
// pools must hold descriptors of that type. An entry that is neither buffer nor sampler counts as
// a texture.
VkDescriptorType descriptor_type(const BindGroupLayoutEntry& e) {
  if (e.buffer) return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  if (e.sampler) return VK_DESCRIPTOR_TYPE_SAMPLER;
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

}  // namespace

// ---- buffers ----

Result<std::unique_ptr<backend::BufferImpl>> VulkanDevice::create_buffer(const BufferDescriptor& d,
                                                                         std::span<const std::uint8_t> contents) {
  auto b = std::make_unique<VulkanBuffer>(*this);
  // The requested size is kept apart from the created one: an empty buffer has real memory behind
  // it, yet map_read still returns an empty span.
  b->size = d.size;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  // Vulkan has no empty buffers; an empty one is never read, so any size does.
  info.size = std::max<VkDeviceSize>(d.size, kCopyBufferAlignment);
  info.usage = buffer_usage(d.usage);
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (VkResult r = fn.vkCreateBuffer(device, &info, nullptr, &b->buffer); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateBuffer", r));
  }
  // The driver may ask for more bytes and a stricter alignment than the buffer's own size
  // suggests, so the allocation follows these numbers and not info.size.
  VkMemoryRequirements requirements;
  fn.vkGetBufferMemoryRequirements(device, b->buffer, &requirements);
  // Readback insists on host-visible memory, without which map_read fails. Other buffers prefer
  // device-local memory, which may be mapped as well on devices that share memory with the host.
  const MemoryUse use = contains(d.usage, BufferUsage::MapRead) ? MemoryUse::Readback : MemoryUse::Device;
  auto memory = allocator->allocate(requirements, use);
  if (!memory) {
    // No command has used the buffer yet, so it can be destroyed at once. Clearing the handle
    // keeps the destructor from destroying it a second time.
    fn.vkDestroyBuffer(device, b->buffer, nullptr);
    b->buffer = VK_NULL_HANDLE;
    return std::unexpected(std::move(memory).error().context("cannot allocate buffer memory"));
  }
  b->memory = *memory;
  b->created_at = submissions_made();
  // Binding comes before the contents are written, because a copy command needs a buffer with
  // memory behind it.
  fn.vkBindBufferMemory(device, b->buffer, b->memory.memory, b->memory.offset);
  name(VK_OBJECT_TYPE_BUFFER, handle_bits(b->buffer), d.label);
  if (!contents.empty()) {
    // A new buffer is used by no submission yet, so mapped memory can take its contents at once.
    if (b->memory.mapped != nullptr && b->memory.coherent) {
      // Nothing is flushed after this copy, which is why the branch asks for coherent memory;
      // mapped memory without that flag goes through staging. The contents must fit the buffer.
      // The mapped pointer already includes the allocation's offset.
      std::memcpy(b->memory.mapped, contents.data(), contents.size());
    } else {
      LOAM_TRY(stage_buffer_write(*b, 0, contents));
    }
  }
  return b;
}

VulkanBuffer::~VulkanBuffer() {
  // The buffer goes before its memory, since release may hand the range to another resource right
  // away. After a failed creation both handles are null, which vkDestroyBuffer and release accept.
  device.defer([d = &device, buffer = buffer, memory = memory] {
    d->fn.vkDestroyBuffer(d->device, buffer, nullptr);
    d->allocator->release(memory);
  });
}

Result<std::span<const std::uint8_t>> VulkanBuffer::map_read() {
  if (memory.mapped == nullptr) return fail("the buffer's memory is not host-visible");
  // The order matters: the writes must be finished before the host's view of the memory is
  // refreshed, or the caches could be filled with old bytes again. The span points straight into
  // the mapped memory, so it must not outlive the buffer.
  LOAM_TRY(device.finish_writes_to(*this));
  device.allocator->invalidate(memory);
  return std::span<const std::uint8_t>(memory.mapped, size);
}

// ---- textures and views ----

Result<std::unique_ptr<backend::TextureImpl>> VulkanDevice::create_texture(const TextureDescriptor& d) {
  auto t = std::make_unique<VulkanTexture>(*this);
  t->format = d.format;
  t->size = d.size;
  VkImageCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  const std::uint32_t layers = d.size.depth_or_array_layers;
  // Vulkan allows a cube view only on an image created with this flag. A 512x512 texture with 6
  // layers gets it; 512x256 with 6 layers does not.
  if (layers == 6 && d.size.width == d.size.height) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  // A view in another format, such as an sRGB view of a linear texture, needs a mutable image.
  // Listing the texture's own format again does not set the flag.
  if (std::any_of(d.view_formats.begin(), d.view_formats.end(), [&](TextureFormat f) { return f != d.format; })) {
    info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  }
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = vk_format(d.format);
  info.extent = {d.size.width, d.size.height, 1};
  // One level and one sample per texture; the barrier below and create_view cover level 0 alone
  // and must change along with this.
  info.mipLevels = 1;
  info.arrayLayers = layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = image_usage(d.usage, d.format);
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // Checked before the call, since an image cannot be created with an undefined format.
  if (info.format == VK_FORMAT_UNDEFINED) {
    return fail(fmt::format("format {} has no Vulkan equivalent", texture_format_name(d.format)));
  }
  if (VkResult r = fn.vkCreateImage(device, &info, nullptr, &t->image); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateImage", r));
  }
  VkMemoryRequirements requirements;
  fn.vkGetImageMemoryRequirements(device, t->image, &requirements);
  auto memory = allocator->allocate(requirements, MemoryUse::Device);
  if (!memory) {
    fn.vkDestroyImage(device, t->image, nullptr);
    t->image = VK_NULL_HANDLE;
    return std::unexpected(std::move(memory).error().context("cannot allocate texture memory"));
  }
  t->memory = *memory;
  fn.vkBindImageMemory(device, t->image, t->memory.memory, t->memory.offset);
  name(VK_OBJECT_TYPE_IMAGE, handle_bits(t->image), d.label);
  // Images outside the swapchain live in the general layout, entered once ahead of their first use,
  // so that no pass or copy needs to know what came before it.
  const VkImage image = t->image;
  const VkImageAspectFlags aspect = aspect_of(d.format);
  record_upload([&](VkCommandBuffer commands) {
    // Nothing has touched the image yet, so there is no earlier stage to wait for, and the
    // undefined old layout says that its contents may be dropped. The destination covers all
    // commands and all memory access because the first use may be of any kind.
    VkImageMemoryBarrier2 barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Level 0 of every layer, with both aspects for a combined depth-stencil format, so that no
    // part of the image stays in the undefined layout.
    barrier.subresourceRange = {aspect, 0, 1, 0, layers};
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    fn.vkCmdPipelineBarrier2(commands, &dependency);
  });
  return t;
}

VulkanTexture::~VulkanTexture() {
  // A wrapper that does not own its image must leave both the image and its memory alone.
  if (!owns_image) return;
  device.defer([d = &device, image = image, memory = memory] {
    d->fn.vkDestroyImage(d->device, image, nullptr);
    d->allocator->release(memory);
  });
}

Result<std::unique_ptr<backend::TextureViewImpl>> VulkanTexture::create_view(const backend::ResolvedViewDescriptor& d) {
  auto v = std::make_unique<VulkanTextureView>(device);
  // The view borrows the image: its destructor destroys the view handle only. The size copied
  // below is that of the whole texture, whatever layers the view selects.
  v->image = image;
  v->format = d.format;
  v->size = size;
  VkImageViewCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  info.image = image;
  // Vulkan wants exactly six layers for a cube view, and an image that create_texture marked as
  // cube compatible.
  info.viewType = d.dimension == TextureViewDimension::Cube ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_2D;
  info.format = vk_format(d.format);
  info.subresourceRange = {aspect_of(d.format), 0, 1, d.base_array_layer, d.array_layer_count};
  if (VkResult r = device.fn.vkCreateImageView(device.device, &info, nullptr, &v->view); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateImageView", r));
  }
  device.name(VK_OBJECT_TYPE_IMAGE_VIEW, handle_bits(v->view), d.label);
  return v;
}

VulkanTextureView::~VulkanTextureView() {
  device.defer([d = &device, view = view] { d->fn.vkDestroyImageView(d->device, view, nullptr); });
}

// ---- samplers ----

Result<std::unique_ptr<backend::SamplerImpl>> VulkanDevice::create_sampler(const SamplerDescriptor& d) {
  auto s = std::make_unique<VulkanSampler>(*this);
  VkSamplerCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  info.magFilter = filter(d.mag_filter);
  info.minFilter = filter(d.min_filter);
  info.mipmapMode =
      d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = address_mode(d.address_mode_u);
  info.addressModeV = address_mode(d.address_mode_v);
  info.addressModeW = address_mode(d.address_mode_w);
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  // A value of 1 means no anisotropic filtering, and Vulkan then ignores maxAnisotropy; 16 turns
  // it on with a limit of 16.0.
  info.anisotropyEnable = d.max_anisotropy > 1 ? VK_TRUE : VK_FALSE;
  info.maxAnisotropy = static_cast<float>(d.max_anisotropy);
  if (VkResult r = fn.vkCreateSampler(device, &info, nullptr, &s->sampler); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateSampler", r));
  }
  name(VK_OBJECT_TYPE_SAMPLER, handle_bits(s->sampler), d.label);
  return s;
}

VulkanSampler::~VulkanSampler() {
  device.defer([d = &device, sampler = sampler] { d->fn.vkDestroySampler(d->device, sampler, nullptr); });
}

// ---- layouts and bind groups ----

Result<std::unique_ptr<backend::BindGroupLayoutImpl>> VulkanDevice::create_bind_group_layout(
    const BindGroupLayoutDescriptor& d) {
  auto l = std::make_unique<VulkanBindGroupLayout>(*this);
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& e : d.entries) {
    // One descriptor per binding and no immutable samplers, so the samplers come from the bind
    // group.
    bindings.push_back({e.binding, descriptor_type(e), 1, stages(e.visibility), nullptr});
  }
  VkDescriptorSetLayoutCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (VkResult r = fn.vkCreateDescriptorSetLayout(device, &info, nullptr, &l->layout); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateDescriptorSetLayout", r));
  }
  name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, handle_bits(l->layout), d.label);
  return l;
}

VulkanBindGroupLayout::~VulkanBindGroupLayout() {
  device.defer([d = &device, layout = layout] { d->fn.vkDestroyDescriptorSetLayout(d->device, layout, nullptr); });
}

namespace {

// Sets per pool, and descriptors of each kind per pool; a full pool is followed by a fresh one.
constexpr std::uint32_t kSetsPerPool = 256;
// A pool is full at whichever limit comes first. Sets with 4 uniform buffers reach both together
// (256 * 4 = 1024); with 8 each, the buffers run out after 128 sets.
constexpr std::uint32_t kDescriptorsPerPool = 1024;

}  // namespace

// Takes a descriptor set from a pool with room, adding a pool if needed, then writes the group's
// resources into it.
Result<std::unique_ptr<backend::BindGroupImpl>> VulkanDevice::create_bind_group(const BindGroupDescriptor& d) {
  auto g = std::make_unique<VulkanBindGroup>(*this);
  const VkDescriptorSetLayout layout = static_cast<VulkanBindGroupLayout&>(backend::impl(d.layout)).layout;
  {
    // Vulkan requires that a pool is not used by two threads at once, and the pool list is shared
    // too. The new set is still private to this call, so it is filled in after the lock is
    // dropped.
    std::lock_guard lock(descriptor_mutex);
    for (int attempt = 0; attempt < 2 && g->set == VK_NULL_HANDLE; ++attempt) {
      // The first attempt uses the existing pools and creates one only when there are none; the
      // second always adds a fresh pool. A set that does not fit even that one ends in the error
      // below.
      if (attempt == 1 || descriptor_pools.empty()) {
        const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kDescriptorsPerPool},
                                              {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kDescriptorsPerPool},
                                              {VK_DESCRIPTOR_TYPE_SAMPLER, kDescriptorsPerPool}};
        VkDescriptorPoolCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        // The destructor frees sets one by one, which Vulkan allows only for pools created with
        // this flag.
        info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        info.maxSets = kSetsPerPool;
        info.poolSizeCount = 3;
        info.pPoolSizes = sizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        if (VkResult r = fn.vkCreateDescriptorPool(device, &info, nullptr, &pool); r != VK_SUCCESS) {
          return std::unexpected(vk_error("vkCreateDescriptorPool", r));
        }
        descriptor_pools.push_back(pool);
      }
      // Earlier pools may have room again after sets were freed; the newest is tried first.
      for (auto it = descriptor_pools.rbegin(); it != descriptor_pools.rend(); ++it) {
        VkDescriptorSetAllocateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        info.descriptorPool = *it;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        // Any failure counts as a full pool and moves the search on to the next one. The pool is
        // remembered on success because freeing the set needs it.
        if (fn.vkAllocateDescriptorSets(device, &info, &g->set) == VK_SUCCESS) {
          g->pool = *it;
          break;
        }
        // The loop condition and the check after it take a null set to mean that nothing was
        // allocated.
        g->set = VK_NULL_HANDLE;
      }
    }
  }
  if (g->set == VK_NULL_HANDLE) return fail("no descriptor pool has room for the bind group");
  name(VK_OBJECT_TYPE_DESCRIPTOR_SET, handle_bits(g->set), d.label);

  std::vector<VkDescriptorBufferInfo> buffers;
  std::vector<VkDescriptorImageInfo> images;
  // The writes keep pointers to elements of these vectors. Each entry adds at most one element, so
  // with this capacity neither vector reallocates and the pointers stay valid until
  // vkUpdateDescriptorSets has read them.
  buffers.reserve(d.entries.size());
  images.reserve(d.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  for (const BindGroupEntry& e : d.entries) {
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = g->set;
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    if (const Buffer* b = std::get_if<Buffer>(&e.resource)) {
      const auto& vb = static_cast<VulkanBuffer&>(backend::impl(*b));
      buffers.push_back({vb.buffer, 0, vb.size});
      w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
      w.pBufferInfo = &buffers.back();
    } else if (const Sampler* s = std::get_if<Sampler>(&e.resource)) {
      images.push_back(
          {static_cast<VulkanSampler&>(backend::impl(*s)).sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
      w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
      w.pImageInfo = &images.back();
    } else {
      const auto& view = static_cast<VulkanTextureView&>(backend::impl(std::get<TextureView>(e.resource)));
      // Must name the layout the image is really in, which is the one create_texture's barrier
      // moves it to.
      images.push_back({VK_NULL_HANDLE, view.view, VK_IMAGE_LAYOUT_GENERAL});
      w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
      w.pImageInfo = &images.back();
    }
    writes.push_back(w);
  }
  fn.vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return g;
}

VulkanBindGroup::~VulkanBindGroup() {
  device.defer([d = &device, pool = pool, set = set] {
    // Freeing a set changes its pool, so it takes the same lock as the allocation in
    // create_bind_group.
    std::lock_guard lock(d->descriptor_mutex);
    d->fn.vkFreeDescriptorSets(d->device, pool, 1, &set);
  });
}

Result<std::unique_ptr<backend::PipelineLayoutImpl>> VulkanDevice::create_pipeline_layout(
    const PipelineLayoutDescriptor& d) {
  auto l = std::make_unique<VulkanPipelineLayout>(*this);
  std::vector<VkDescriptorSetLayout> sets;
  for (const BindGroupLayout& g : d.bind_group_layouts) {
    // Position decides the set number: the first layout becomes set 0, the second set 1.
    sets.push_back(static_cast<VulkanBindGroupLayout&>(backend::impl(g)).layout);
  }
  l->groups = static_cast<std::uint32_t>(sets.size());
  VkPipelineLayoutCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  info.setLayoutCount = l->groups;
  info.pSetLayouts = sets.data();
  if (VkResult r = fn.vkCreatePipelineLayout(device, &info, nullptr, &l->layout); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreatePipelineLayout", r));
  }
  name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, handle_bits(l->layout), d.label);
  return l;
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
  device.defer([d = &device, layout = layout] { d->fn.vkDestroyPipelineLayout(d->device, layout, nullptr); });
}

// ---- shader modules ----

Result<std::unique_ptr<backend::ShaderModuleImpl>> VulkanDevice::create_shader_module(std::string_view label,
                                                                                      const RegisteredShader& shader) {
  auto m = std::make_unique<VulkanShaderModule>(*this);
  for (const ShaderEntryPoint& e : shader.reflection.entry_points) {
    if (e.spirv.empty()) continue;  // a pipeline naming it is refused when it is built
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan wants the size in bytes, while the code itself is passed as 32-bit words.
    info.codeSize = e.spirv.size_bytes();
    info.pCode = e.spirv.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (VkResult r = fn.vkCreateShaderModule(device, &info, nullptr, &module); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkCreateShaderModule", r));
    }
    // Stored as soon as it exists, so that if a later entry point fails, the wrapper's destructor
    // still destroys this module.
    m->entry_points.emplace(e.name, module);
    name(VK_OBJECT_TYPE_SHADER_MODULE, handle_bits(module), fmt::format("{} {}", label, e.name));
  }
  return m;
}

VulkanShaderModule::~VulkanShaderModule() {
  // The map dies with the wrapper, so the handles are gathered into a vector that the callback
  // owns.
  std::vector<VkShaderModule> modules;
  for (const auto& [name, module] : entry_points) modules.push_back(module);
  device.defer([d = &device, modules = std::move(modules)] {
    for (VkShaderModule m : modules) d->fn.vkDestroyShaderModule(d->device, m, nullptr);
  });
}

}  // namespace loam::gpu::vk
