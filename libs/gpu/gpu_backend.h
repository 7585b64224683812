#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "gpu/gpu.h"
#include "gpu/shader_registry.h"

namespace loam::gpu::backend {

// What a back end implements. The front end (gpu.cpp) validates every call first, so a back end only
// sees calls that follow the rules, on objects of its own making; it reaches the objects named in a
// descriptor through `impl(handle)` and their descriptors through the handles' getters.
//
// Threads: instance, adapter and device calls may come from several threads at once (the back end
// serialises what needs it); encoder, pass and bundle calls come from one thread per encoder.
// Lifetimes: the front end drops an object's implementation when its last handle goes and keeps a
// parent's implementation alive while any child's exists. Objects still used by a submission that
// has not completed are the back end's to keep until it has.

class BufferImpl {
 public:
  virtual ~BufferImpl() = default;
  // The whole buffer's bytes, mapped for reading; called once its submissions have completed, and
  // valid until `unmap`.
  virtual Result<std::span<const std::uint8_t>> map_read() = 0;
  virtual void unmap() = 0;
};

class TextureViewImpl {
 public:
  virtual ~TextureViewImpl() = default;
};

// The view descriptor with every optional field resolved against the texture.
struct ResolvedViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureViewDimension dimension = TextureViewDimension::D2;
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = 1;
};

class TextureImpl {
 public:
  virtual ~TextureImpl() = default;
  virtual Result<std::unique_ptr<TextureViewImpl>> create_view(const ResolvedViewDescriptor& descriptor) = 0;
};

class SamplerImpl {
 public:
  virtual ~SamplerImpl() = default;
};
class BindGroupLayoutImpl {
 public:
  virtual ~BindGroupLayoutImpl() = default;
};
class BindGroupImpl {
 public:
  virtual ~BindGroupImpl() = default;
};
class PipelineLayoutImpl {
 public:
  virtual ~PipelineLayoutImpl() = default;
};
class ShaderModuleImpl {
 public:
  virtual ~ShaderModuleImpl() = default;
};
class RenderPipelineImpl {
 public:
  virtual ~RenderPipelineImpl() = default;
};
class CommandBufferImpl {
 public:
  virtual ~CommandBufferImpl() = default;
};
class RenderBundleImpl {
 public:
  virtual ~RenderBundleImpl() = default;
};

// The commands passes and bundles share.
class RenderCommandsImpl {
 public:
  virtual ~RenderCommandsImpl() = default;
  virtual void set_pipeline(const RenderPipeline& pipeline) = 0;
  virtual void set_bind_group(std::uint32_t index, const BindGroup& group) = 0;
  virtual void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer) = 0;
  virtual void set_index_buffer(const Buffer& buffer, IndexFormat format) = 0;
  virtual void draw(Range vertices, Range instances) = 0;
  virtual void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) = 0;
};

class RenderPassImpl : public RenderCommandsImpl {
 public:
  virtual void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) = 0;
  // After the bundles the pass has no pipeline, bind groups, vertex or index buffers.
  virtual void execute_bundles(std::span<const RenderBundle> bundles) = 0;
  virtual void end() = 0;
};

class RenderBundleEncoderImpl : public RenderCommandsImpl {
 public:
  virtual Result<std::unique_ptr<RenderBundleImpl>> finish(const RenderBundleDescriptor& descriptor) = 0;
};

class CommandEncoderImpl {
 public:
  virtual ~CommandEncoderImpl() = default;
  virtual std::unique_ptr<RenderPassImpl> begin_render_pass(const RenderPassDescriptor& descriptor) = 0;
  virtual void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                                      const Extent3d& size) = 0;
  virtual Result<std::unique_ptr<CommandBufferImpl>> finish() = 0;
};

// Called by the back end when it loses the device, from any thread; the front end reports it once.
using DeviceLostSink = std::function<void(DeviceLostReason reason, std::string message)>;

class DeviceImpl {
 public:
  virtual ~DeviceImpl() = default;
  // `contents` is empty or exactly `descriptor.size` bytes.
  virtual Result<std::unique_ptr<BufferImpl>> create_buffer(const BufferDescriptor& descriptor,
                                                            std::span<const std::uint8_t> contents) = 0;
  virtual Result<std::unique_ptr<TextureImpl>> create_texture(const TextureDescriptor& descriptor) = 0;
  virtual Result<std::unique_ptr<SamplerImpl>> create_sampler(const SamplerDescriptor& descriptor) = 0;
  virtual Result<std::unique_ptr<BindGroupLayoutImpl>> create_bind_group_layout(
      const BindGroupLayoutDescriptor& descriptor) = 0;
  virtual Result<std::unique_ptr<BindGroupImpl>> create_bind_group(const BindGroupDescriptor& descriptor) = 0;
  virtual Result<std::unique_ptr<PipelineLayoutImpl>> create_pipeline_layout(
      const PipelineLayoutDescriptor& descriptor) = 0;
  // `shader` is the registered record of the text: reflection and compiled code.
  virtual Result<std::unique_ptr<ShaderModuleImpl>> create_shader_module(std::string_view label,
                                                                         const RegisteredShader& shader) = 0;
  virtual Result<std::unique_ptr<RenderPipelineImpl>> create_render_pipeline(
      const RenderPipelineDescriptor& descriptor) = 0;
  // Whether `create_render_pipeline` may run on several threads at once. Only then does a
  // `PipelineBatch` hold pipelines back for `create_render_pipelines`.
  virtual bool builds_pipelines_concurrently() const { return false; }
  // `create_render_pipeline` of each, answered in the same order, on up to `threads` threads.
  virtual std::vector<Result<std::unique_ptr<RenderPipelineImpl>>> create_render_pipelines(
      std::span<const RenderPipelineDescriptor> descriptors, std::size_t threads);
  virtual std::unique_ptr<CommandEncoderImpl> create_command_encoder(std::string_view label) = 0;
  virtual std::unique_ptr<RenderBundleEncoderImpl> create_render_bundle_encoder(
      const RenderBundleEncoderDescriptor& descriptor) = 0;

  virtual void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  // The writes in their order, with `threads` at least 1. Back ends that put the bytes in memory of
  // their own hand the places to `write_side_by_side`; others write through a temporary.
  virtual void write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t threads);
  virtual void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                             const TexelCopyBufferLayout& layout, const Extent3d& size) = 0;
  // `layout` is tight. Back ends without memory of their own to fill write through a temporary.
  virtual void write_texture_with(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout& layout,
                                  const Extent3d& size, std::size_t bytes, const Queue::TexelFill& fill) {
    std::vector<std::uint8_t> texels(bytes);
    fill(texels);
    write_texture(destination, texels, layout, size);
  }
  // The front end numbers submissions from 1 and calls this in that order, one call at a time.
  virtual void submit(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) = 0;
  // Waits as `Device::poll` describes and answers the newest completed submission.
  virtual Result<SubmissionIndex> poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) = 0;
  virtual void destroy() = 0;
};

class AdapterImpl {
 public:
  virtual ~AdapterImpl() = default;
  virtual AdapterInfo info() const = 0;
  virtual Result<std::unique_ptr<DeviceImpl>> request_device(const DeviceDescriptor& descriptor,
                                                             DeviceLostSink lost) = 0;
  // Runs once the front end holds the new device: a back end whose device may come up and then draw
  // nothing tries it here, and the error refuses the device.
  virtual Result<void> check_device(const Device&) { return {}; }
};

// An acquisition: a texture for `Ready` and `Suboptimal`, none otherwise.
struct AcquiredTexture {
  SurfaceTextureStatus status = SurfaceTextureStatus::Ready;
  std::unique_ptr<TextureImpl> texture;
};

class SurfaceImpl {
 public:
  virtual ~SurfaceImpl() = default;
  virtual SurfaceCapabilities capabilities(AdapterImpl& adapter) = 0;
  virtual Result<void> configure(DeviceImpl& device, const SurfaceConfiguration& configuration) = 0;
  virtual AcquiredTexture acquire() = 0;
  virtual void present() = 0;
};

class InstanceImpl {
 public:
  virtual ~InstanceImpl() = default;
  virtual Result<std::unique_ptr<SurfaceImpl>> create_surface(const platform::WindowHandle& window) = 0;
  virtual std::optional<std::unique_ptr<AdapterImpl>> request_adapter(const RequestAdapterOptions& options,
                                                                      SurfaceImpl* compatible_surface) = 0;
};

// Where a write's bytes go.
struct PlacedWrite {
  std::uint8_t* to = nullptr;
  const Queue::BufferWrite* write = nullptr;
};

// Makes the writes, whose places must not overlap, on up to `threads` threads (the calling one among
// them) in pieces of a megabyte or so; threads are started only for as many megabytes as would each
// be worth one.
void write_side_by_side(std::span<const PlacedWrite> writes, std::size_t threads);

// Makes the writes of any bytes side by side in the places `stage(write)` answers for them in turn:
// a back end's staging memory, its copy from there recorded.
void write_staged(std::span<const Queue::BufferWrite> writes, std::size_t threads,
                  const std::function<std::uint8_t*(const Queue::BufferWrite&)>& stage);

// Wraps a back end's instance in the front end; the back end's `InstanceFactory` entry calls it.
Instance make_instance(const InstanceDescriptor& descriptor, std::unique_ptr<InstanceImpl> impl);

// The back end's own object behind a valid handle (validation never lets an invalid one through).
BufferImpl& impl(const Buffer& handle);
TextureImpl& impl(const Texture& handle);
TextureViewImpl& impl(const TextureView& handle);
SamplerImpl& impl(const Sampler& handle);
BindGroupLayoutImpl& impl(const BindGroupLayout& handle);
BindGroupImpl& impl(const BindGroup& handle);
PipelineLayoutImpl& impl(const PipelineLayout& handle);
ShaderModuleImpl& impl(const ShaderModule& handle);
RenderPipelineImpl& impl(const RenderPipeline& handle);
CommandBufferImpl& impl(const CommandBuffer& handle);
RenderBundleImpl& impl(const RenderBundle& handle);
DeviceImpl& impl(const Device& handle);

}  // namespace loam::gpu::backend
