#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "gpu/gpu_backend.h"
#include "gpu/idle_staging.h"
#include "gpu/vk_backend.h"
#include "gpu/vk_dispatch.h"
#include "gpu/vk_memory.h"
#include "platform/window.h"

namespace loam::gpu::vk {

// The Vulkan back end's own objects, shared by its source files.

struct InstanceCore {
  GlobalFunctions global;
  InstanceFunctions fn;
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  VulkanOptions options;
  bool surfaces = false;                // VK_KHR_surface is enabled
  std::vector<std::string> extensions;  // every enabled instance extension
};

// ---- window surfaces (vk_surface.cpp) ----

// The window-system extensions an instance enables, of those the loader offers; none without
// VK_KHR_surface.
std::vector<std::string> window_system_extensions(const GlobalFunctions& global);
// A swapchain surface for a window whose back end offers Vulkan surfaces.
Result<std::unique_ptr<backend::SurfaceImpl>> create_window_surface(const InstanceCore& core,
                                                                    const platform::WindowHandle& window);
// Whether the queue family of the physical device can present to the surface.
bool can_present(const InstanceCore& core, VkPhysicalDevice physical, std::uint32_t queue_family,
                 backend::SurfaceImpl& surface);
// The hardware behind an adapter of this back end (vk_instance.cpp).
struct AdapterTarget {
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
};
AdapterTarget adapter_target(backend::AdapterImpl& adapter);

VkFormat vk_format(TextureFormat format);
// The command buffer a finished encoder recorded.
VkCommandBuffer command_buffer_of(const CommandBuffer& command_buffer);
VkImageAspectFlags aspect_of(TextureFormat format);

// One command buffer with a pool of its own, so that encoders on different threads never share a
// pool; recycled once the submission that ran it has completed.
struct Recorder {
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
};

// A stretch of staging memory for one queue write.
struct VulkanBuffer;

struct StagingSpan {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  std::uint8_t* bytes = nullptr;
};

class VulkanDevice final : public backend::DeviceImpl {
 public:
  VulkanDevice(const InstanceCore& instance, VkPhysicalDevice physical, VkDevice device, DeviceFunctions fn,
               std::uint32_t queue_family, const VkPhysicalDeviceMemoryProperties& memory, VkDeviceSize granularity,
               backend::DeviceLostSink lost);
  ~VulkanDevice() override;
  Result<void> init();

  Result<std::unique_ptr<backend::BufferImpl>> create_buffer(const BufferDescriptor& descriptor,
                                                             std::span<const std::uint8_t> contents) override;
  Result<std::unique_ptr<backend::TextureImpl>> create_texture(const TextureDescriptor& descriptor) override;
  Result<std::unique_ptr<backend::SamplerImpl>> create_sampler(const SamplerDescriptor& descriptor) override;
  Result<std::unique_ptr<backend::BindGroupLayoutImpl>> create_bind_group_layout(
      const BindGroupLayoutDescriptor& descriptor) override;
  Result<std::unique_ptr<backend::BindGroupImpl>> create_bind_group(const BindGroupDescriptor& descriptor) override;
  Result<std::unique_ptr<backend::PipelineLayoutImpl>> create_pipeline_layout(
      const PipelineLayoutDescriptor& descriptor) override;
  Result<std::unique_ptr<backend::ShaderModuleImpl>> create_shader_module(std::string_view label,
                                                                          const RegisteredShader& shader) override;
  Result<std::unique_ptr<backend::RenderPipelineImpl>> create_render_pipeline(
      const RenderPipelineDescriptor& descriptor) override;
  // Pipelines are made without a pipeline cache, the one part of their creation that is externally
  // synchronised; the rest reads immutable layouts and modules.
  bool builds_pipelines_concurrently() const override { return true; }
  std::unique_ptr<backend::CommandEncoderImpl> create_command_encoder(std::string_view label) override;
  std::unique_ptr<backend::RenderBundleEncoderImpl> create_render_bundle_encoder(
      const RenderBundleEncoderDescriptor& descriptor) override;

  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) override;
  void write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t threads) override;
  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                     const TexelCopyBufferLayout& layout, const Extent3d& size) override;
  void write_texture_with(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout& layout,
                          const Extent3d& size, std::size_t bytes, const Queue::TexelFill& fill) override;
  void submit(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) override;
  Result<SubmissionIndex> poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) override;
  void destroy() override;

  // Runs `release` once every submission that may use the object has completed: those made so far,
  // and the next one when queue writes wait for it.
  void defer(std::function<void()> release);
  // Releases not run yet and staging chunks still held by submissions.
  std::size_t pending_releases();
  // Every queue submission made so far, numbered or not.
  std::uint64_t submissions_made();
  // A recorded, begun command buffer, fresh or recycled.
  Result<Recorder> take_recorder();
  void recycle(Recorder recorder);
  // Gives a debug name to an object when validation is on.
  void name(VkObjectType type, std::uint64_t handle, std::string_view label) const;
  // A full barrier between everything before and after it, and optionally the host's reads.
  void full_barrier(VkCommandBuffer commands, bool host_reads = false) const;
  // Runs `record` into the upload command buffer that goes ahead of the next submission.
  void record_upload(const std::function<void(VkCommandBuffer)>& record);
  // A submission outside the numbered ones (swapchain image transitions), in queue order with them.
  VkResult submit_unnumbered(const VkSubmitInfo2& info, VkFence fence);
  VkResult present(const VkPresentInfoKHR& info);
  void wait_queue_idle();
  // Copies `data` into the buffer at `offset` ahead of the next submission.
  Result<void> stage_buffer_write(VulkanBuffer& target, std::uint64_t offset, std::span<const std::uint8_t> data);
  // Records the copy of `size` staged bytes into the buffer at `offset` and answers where the bytes
  // go; `queue_mutex_` held until they are in.
  Result<std::uint8_t*> stage_buffer_copy(VulkanBuffer& target, std::uint64_t offset, std::size_t size);
  // A buffer mapped before the submission that carries its queue writes would read stale bytes;
  // such writes run at once instead.
  Result<void> finish_writes_to(const VulkanBuffer& buffer);

  const InstanceCore& instance;
  const DeviceFunctions fn;
  VkPhysicalDevice physical;
  VkDevice device;
  std::uint32_t queue_family;
  VkQueue queue = VK_NULL_HANDLE;
  std::unique_ptr<Allocator> allocator;
  std::mutex descriptor_mutex;  // the descriptor pools
  std::vector<VkDescriptorPool> descriptor_pools;

 private:
  struct Garbage {
    std::uint64_t after = 0;
    std::function<void()> release;
  };
  struct StagingChunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation memory;
    VkDeviceSize size = 0;
    VkDeviceSize used = 0;
    std::uint64_t submission = 0;
    backend::StagingClock::time_point idle_since{};
  };

  // Guarded by `queue_mutex_`.
  Result<StagingSpan> reserve_staging(VkDeviceSize size);
  // Reserves staging memory for a tightly packed texture write, has `write` fill it and records the
  // copy into the image.
  void stage_texture_write(const TexelCopyTextureInfo& destination, const Extent3d& size,
                           const std::function<void(std::uint8_t*, std::size_t)>& write);
  Result<StagingChunk> new_staging_chunk(VkDeviceSize size);
  void destroy_staging_chunk(StagingChunk& chunk);
  Result<VkCommandBuffer> upload_commands();
  // The mapped memory of `target` from `offset` on when a queue write may go there at once, else null.
  std::uint8_t* unused_mapping(const VulkanBuffer& target, std::uint64_t offset) const;
  VkResult submit_locked(std::span<const CommandBuffer> command_buffers, SubmissionIndex index);
  void complete(std::uint64_t completed);
  void report_lost(VkResult result);

  backend::DeviceLostSink lost_;
  std::atomic<bool> lost_reported_{false};
  VkSemaphore timeline_ = VK_NULL_HANDLE;

  std::mutex recorder_mutex_;
  std::vector<Recorder> free_recorders_;

  // Submitting, polling, queue writes and deferred destruction.
  std::mutex queue_mutex_;
  std::uint64_t submitted_ = 0;
  std::uint64_t submissions_ = 0;  // every queue submission, numbered or not
  std::deque<Garbage> garbage_;
  std::optional<Recorder> upload_;
  std::uint64_t upload_serial_ = 0;  // counts upload command buffers, to tell which one a write is in
  std::vector<StagingChunk> staging_in_flight_;
  std::optional<StagingChunk> staging_current_;
  std::vector<StagingChunk> staging_free_;
};

// ---- objects ----

// Every object keeps its device, which outlives it and takes its Vulkan handles when it goes.
template <typename Base>
struct DeviceObject : Base {
  explicit DeviceObject(VulkanDevice& d) : device(d) {}
  VulkanDevice& device;
};

struct VulkanBuffer final : DeviceObject<backend::BufferImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanBuffer() override;
  Result<std::span<const std::uint8_t>> map_read() override;
  void unmap() override {}
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation memory;
  std::uint64_t size = 0;
  std::uint64_t upload_serial = 0;  // the upload command buffer of its last queue write; guarded by the queue lock
  std::uint64_t created_at = 0;     // the device's count of submissions when it was made
};

struct VulkanTexture final : DeviceObject<backend::TextureImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanTexture() override;
  Result<std::unique_ptr<backend::TextureViewImpl>> create_view(
      const backend::ResolvedViewDescriptor& descriptor) override;
  VkImage image = VK_NULL_HANDLE;
  Allocation memory;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  Extent3d size;
  bool owns_image = true;  // a swapchain image belongs to its swapchain
};

struct VulkanTextureView final : DeviceObject<backend::TextureViewImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanTextureView() override;
  VkImageView view = VK_NULL_HANDLE;
  VkImage image = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  Extent3d size;
};

struct VulkanSampler final : DeviceObject<backend::SamplerImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanSampler() override;
  VkSampler sampler = VK_NULL_HANDLE;
};

struct VulkanBindGroupLayout final : DeviceObject<backend::BindGroupLayoutImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanBindGroupLayout() override;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
};

struct VulkanBindGroup final : DeviceObject<backend::BindGroupImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanBindGroup() override;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
};

struct VulkanPipelineLayout final : DeviceObject<backend::PipelineLayoutImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanPipelineLayout() override;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::uint32_t groups = 0;
};

struct VulkanShaderModule final : DeviceObject<backend::ShaderModuleImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanShaderModule() override;
  std::map<std::string, VkShaderModule, std::less<>> entry_points;  // each entry point is its own SPIR-V `main`
};

struct VulkanPipeline final : DeviceObject<backend::RenderPipelineImpl> {
  using DeviceObject::DeviceObject;
  ~VulkanPipeline() override;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;  // owned by the pipeline layout, which outlives this
  std::uint32_t groups = 0;
};

}  // namespace loam::gpu::vk
