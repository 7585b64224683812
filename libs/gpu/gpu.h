#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gpu/gpu_types.h"
#include "platform/window.h"
#include "resources/png.h"

namespace loam::gpu {

// The GPU layer every renderer codes against: WebGPU's objects and calls, validated here the same
// way on every back end. Handles are reference-counted and copyable; an object lives while any handle
// (or an object built from it) does. A call that breaks a rule reports it to the instance's
// validation handler and yields an invalid object, whose later use is reported again.
//
// Threads: instances, adapters, devices, queues, buffer mapping and `Device::poll` may be used from
// several threads at once; an encoder, a render pass and a bundle encoder stay on the thread that
// records them.

namespace detail {

class Object;  // the state behind each handle, private to the layer

// Owns one object's state and deletes it with the last handle.
struct ObjectCell {
  explicit ObjectCell(Object* o) : object(o) {}
  ObjectCell(const ObjectCell&) = delete;
  ObjectCell& operator=(const ObjectCell&) = delete;
  ~ObjectCell();
  Object* object;
};
using ObjectRef = Shared<ObjectCell>;

class Handle {
 public:
  Handle() = default;
  explicit Handle(ObjectRef ref) : ref_(std::move(ref)) {}

  explicit operator bool() const { return static_cast<bool>(ref_); }
  // The label given at creation; labels need not be unique. Empty for an empty handle.
  const std::string& label() const;
  const ObjectRef& ref() const { return ref_; }
  friend bool same_object(const Handle& a, const Handle& b) { return ObjectRef::same(a.ref_, b.ref_); }

 private:
  ObjectRef ref_{};
};

}  // namespace detail

class Adapter;
class Buffer;
class BindGroup;
class BindGroupLayout;
class CommandBuffer;
class CommandEncoder;
class Device;
class PipelineLayout;
class Queue;
class RenderBundle;
class RenderBundleEncoder;
class RenderPass;
class RenderPipeline;
class Sampler;
class ShaderModule;
class Surface;
class SurfaceTexture;
class Texture;
class TextureView;
struct BindGroupDescriptor;
struct BufferInitDescriptor;
struct DeviceDescriptor;
struct InstanceDescriptor;
struct PipelineLayoutDescriptor;
struct RenderBundleEncoderDescriptor;
struct RenderPassDescriptor;
struct RenderPipelineDescriptor;
struct RequestAdapterOptions;
struct TexelCopyBufferInfo;
struct TexelCopyTextureInfo;

using ValidationHandler = std::function<void(const ValidationError&)>;
using DeviceLostCallback = std::function<void(DeviceLostReason reason, std::string_view message)>;
// Receives the outcome of `Buffer::map_async`, on the thread whose `Device::poll` completed it.
using MapCallback = std::function<void(Result<void> outcome)>;

class Instance : public detail::Handle {
 public:
  using Handle::Handle;
  // Through the default `InstanceFactory`: Direct3D 12 fails at once, Vulkan when the machine has
  // no Vulkan loader.
  static Result<Instance> create(InstanceDescriptor descriptor);

  Backend backend() const;
  Result<Surface> create_surface(const platform::WindowHandle& window) const;
  // Blocks until the back end answers; none when no adapter fits.
  std::optional<Adapter> request_adapter(const RequestAdapterOptions& options) const;
};

class Adapter : public detail::Handle {
 public:
  using Handle::Handle;
  AdapterInfo info() const;
  // Blocks until the device exists or the back end refuses it.
  Result<Device> request_device(const DeviceDescriptor& descriptor) const;
};

class Device : public detail::Handle {
 public:
  using Handle::Handle;
  // The limits the device was requested with.
  const Limits& limits() const;
  Queue queue() const;
  // Called at most once, on any thread: `Unknown` when the back end lost the device, `Destroyed` after
  // `destroy()`. Dropping the last handle reports nothing. Set after a loss, it is called at once.
  void set_device_lost_callback(DeviceLostCallback callback) const;

  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  // A buffer holding `contents`, its size rounded up to a multiple of 4.
  Buffer create_buffer(const BufferInitDescriptor& descriptor) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  // The text must be registered with its reflection (shader_registry.h); an unknown text is a
  // validation error naming the label.
  ShaderModule create_shader_module(std::string_view label, std::string_view wgsl) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string_view label) const;
  RenderBundleEncoder create_render_bundle_encoder(const RenderBundleEncoderDescriptor& descriptor) const;

  // Waits until submission `wait_for` (if any) has completed, at most `timeout`, then runs the map
  // callbacks whose buffers' submissions have completed. Fails on a time-out or a lost device.
  Result<void> poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) const;
  // Loses the device on purpose; its lost callback then reports `Destroyed`. Later calls on it or its
  // objects are validation errors.
  void destroy() const;
};

// While a batch is open, the render pipelines its thread makes on its device are checked and their
// rule breaks reported at once, as ever, but the back end builds them together at `finish`, side by
// side on up to `threads` threads where it can build pipelines concurrently: a software driver
// compiles each pipeline's shaders on the CPU, a millisecond or more apiece. On a back end that
// cannot, each is built as it is made. A pipeline of the batch is not usable before `finish`, which
// the destructor calls; one batch at a time per device.
class PipelineBatch {
 public:
  PipelineBatch(const Device& device, std::size_t threads);
  PipelineBatch(const PipelineBatch&) = delete;
  PipelineBatch& operator=(const PipelineBatch&) = delete;
  ~PipelineBatch();
  void finish();

 private:
  Device device_;
  std::size_t threads_;
  bool open_ = true;
};

class Queue : public detail::Handle {
 public:
  using Handle::Handle;
  // Writes take effect in queue order, before the command buffers of the next submission run.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const;
  // One write of `write_buffers`: the bytes of `data`, or, when `fill` is given, `size` bytes that it
  // puts in place itself, handed them from byte `at` of the write on in pieces of whole `unit`s (the
  // last may end in part of one), possibly on several threads at once.
  using BufferFill = std::function<void(std::span<std::uint8_t> out, std::uint64_t at)>;
  struct BufferWrite {
    const Buffer* buffer = nullptr;
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> data{};
    BufferFill fill{};
    std::uint64_t size = 0;
    std::uint64_t unit = 1;
    std::uint64_t bytes() const { return fill ? size : data.size(); }
  };
  // As `write_buffer` of each write in turn, each checked and refused on its own, while the back end
  // may make their bytes on up to `threads` threads, the calling one among them: a new mesh's lists
  // are hundreds of megabytes of fresh memory, which one thread fills several times slower.
  void write_buffers(std::span<const BufferWrite> writes, std::size_t threads) const;
  // Mip level 0; `bytes_per_row` needs no 256-byte alignment here.
  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                     const TexelCopyBufferLayout& layout, const Extent3d& size) const;
  // As `write_texture` of the tightly packed texels that `fill` writes into the span it is handed,
  // rows of `size.width` texels: the back end may hand out its own staging memory, which saves a
  // frame-sized write its copy. `fill` is not called when a broken rule refuses the write.
  using TexelFill = std::function<void(std::span<std::uint8_t>)>;
  void write_texture_with(const TexelCopyTextureInfo& destination, const Extent3d& size, const TexelFill& fill) const;
  // The submission's index, or 0 when a broken rule refused it.
  SubmissionIndex submit(std::span<const CommandBuffer> command_buffers) const;
  SubmissionIndex submit(std::initializer_list<CommandBuffer> command_buffers) const;
};

class Buffer : public detail::Handle {
 public:
  using Handle::Handle;
  std::uint64_t size() const;
  BufferUsage usage() const;
  // Maps the whole buffer for reading once its last submission has completed; `callback` runs from
  // the `Device::poll` that sees it complete (at once with an error when the device is lost).
  void map_async(MapMode mode, MapCallback callback) const;
  // The mapped bytes, valid until `unmap`; empty (and a validation error) when not mapped.
  std::span<const std::uint8_t> get_mapped_range() const;
  void unmap() const;
};

class Texture : public detail::Handle {
 public:
  using Handle::Handle;
  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
  Extent3d size() const;
  TextureFormat format() const;
  TextureUsage usage() const;
};

class TextureView : public detail::Handle {
 public:
  using Handle::Handle;
  Texture texture() const;
  TextureFormat format() const;
  TextureViewDimension dimension() const;
};

class Sampler : public detail::Handle {
 public:
  using Handle::Handle;
};

class BindGroupLayout : public detail::Handle {
 public:
  using Handle::Handle;
};

class BindGroup : public detail::Handle {
 public:
  using Handle::Handle;
};

class PipelineLayout : public detail::Handle {
 public:
  using Handle::Handle;
};

class ShaderModule : public detail::Handle {
 public:
  using Handle::Handle;
};

class RenderPipeline : public detail::Handle {
 public:
  using Handle::Handle;
};

class CommandBuffer : public detail::Handle {
 public:
  using Handle::Handle;
};

class RenderBundle : public detail::Handle {
 public:
  using Handle::Handle;
};

// The commands render passes and render bundle encoders share.
class RenderCommands : public detail::Handle {
 public:
  using Handle::Handle;
  void set_pipeline(const RenderPipeline& pipeline) const;
  void set_bind_group(std::uint32_t index, const BindGroup& group) const;
  // Binds the whole buffer.
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer) const;
  // Binds the whole buffer.
  void set_index_buffer(const Buffer& buffer, IndexFormat format) const;
  void draw(Range vertices, Range instances) const;
  // Draws the vertices the bound index buffer names at `indices`, each index added to `base_vertex`.
  void draw_indexed(Range indices, std::int32_t base_vertex, Range instances) const;
};

class RenderPass : public RenderCommands {
 public:
  using RenderCommands::RenderCommands;
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) const;
  // Runs the bundles, then clears the pass's pipeline, bind groups, vertex and index buffers: a draw after it
  // needs `set_pipeline` again.
  void execute_bundles(std::span<const RenderBundle> bundles) const;
  void end() const;
};

class RenderBundleEncoder : public RenderCommands {
 public:
  using RenderCommands::RenderCommands;
  RenderBundle finish(const RenderBundleDescriptor& descriptor = {}) const;
};

class CommandEncoder : public detail::Handle {
 public:
  using Handle::Handle;
  // Exactly one colour attachment and an optional depth attachment; the pass must be ended before
  // the encoder is used again.
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor) const;
  // Rows of the buffer are multiples of 256 bytes.
  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                              const Extent3d& size) const;
  CommandBuffer finish() const;
};

class Surface : public detail::Handle {
 public:
  using Handle::Handle;
  SurfaceCapabilities capabilities(const Adapter& adapter) const;
  // Render-attachment use, the first format and present mode, automatic alpha, frame latency 2; none
  // when the surface offers no format or present mode for the adapter.
  std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter, std::uint32_t width,
                                                            std::uint32_t height) const;
  void configure(const Device& device, const SurfaceConfiguration& configuration) const;
  // `Validation` when the surface is not configured, or while the previous texture is neither
  // presented nor dropped.
  SurfaceTexture get_current_texture() const;
  // Whether the GPU still works on as many presented frames as the frame latency allows, so that
  // `get_current_texture` would wait for it; never blocks.
  bool frame_would_wait() const;
  // The last frame presented to an off-screen surface, as RGBA bytes; blocks until the GPU has
  // copied it. Fails for window surfaces and before the first presentation.
  Result<RgbaImage> read_presented() const;
};

// An acquired surface texture; `texture` is set for `Ready` and `Suboptimal`. Dropping it without
// `present` gives the texture back unshown.
class SurfaceTexture {
 public:
  SurfaceTexture() = default;
  SurfaceTexture(Surface surface, Texture texture, SurfaceTextureStatus status)
      : texture(std::move(texture)), status(status), surface_(std::move(surface)) {}

  Texture texture{};
  SurfaceTextureStatus status = SurfaceTextureStatus::Validation;

  void present();

 private:
  Surface surface_{};
};

struct InstanceDescriptor {
  Backend backend = Backend::Vulkan;
  // Empty: write "GPU validation error: ..." to standard error and stop the program.
  ValidationHandler on_validation_error{};
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::HighPerformance;
  // True takes only a fallback (software) adapter; false does not exclude one.
  bool force_fallback_adapter = false;
  Surface compatible_surface{};  // empty: any
};

struct DeviceDescriptor {
  std::string label{};
  Limits required_limits = Limits::webgpu_defaults();
  MemoryHints memory_hints = MemoryHints::Performance;
};

struct BufferInitDescriptor {
  std::string label{};
  std::span<const std::uint8_t> contents{};
  BufferUsage usage = BufferUsage::None;
};

using BindingResource = std::variant<Buffer, Sampler, TextureView>;

struct BindGroupEntry {
  std::uint32_t binding = 0;
  BindingResource resource{};  // a buffer binds whole
};

struct BindGroupDescriptor {
  std::string label{};
  BindGroupLayout layout{};
  std::vector<BindGroupEntry> entries{};
};

struct PipelineLayoutDescriptor {
  std::string label{};
  std::vector<BindGroupLayout> bind_group_layouts{};
};

struct VertexState {
  ShaderModule module{};
  std::string entry_point{};
  std::vector<VertexBufferLayout> buffers{};
};

struct FragmentState {
  ShaderModule module{};
  std::string entry_point{};
  std::vector<ColorTargetState> targets{};
};

struct RenderPipelineDescriptor {
  std::string label{};
  PipelineLayout layout{};
  VertexState vertex{};
  PrimitiveState primitive{};
  std::optional<DepthStencilState> depth_stencil{};
  MultisampleState multisample{};
  std::optional<FragmentState> fragment{};
};

struct RenderPassColorAttachment {
  TextureView view{};
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value{};
};

struct RenderPassDepthStencilAttachment {
  TextureView view{};
  LoadOp depth_load_op = LoadOp::Clear;
  StoreOp depth_store_op = StoreOp::Store;
  float depth_clear_value = 1.0f;
};

struct RenderPassDescriptor {
  std::string label{};
  std::vector<RenderPassColorAttachment> color_attachments{};
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment{};
};

struct TexelCopyTextureInfo {
  Texture texture{};
  std::uint32_t mip_level = 0;
  Origin3d origin{};
  TextureAspect aspect = TextureAspect::All;
};

struct TexelCopyBufferInfo {
  Buffer buffer{};
  TexelCopyBufferLayout layout{};
};

struct RenderBundleEncoderDescriptor {
  std::string label{};
  std::vector<TextureFormat> color_formats{};
  std::optional<TextureFormat> depth_stencil_format{};
  std::uint32_t sample_count = 1;
  // mesh worker and terrain cache: whether the bundle's draws leave depth, or stencil, unwritten
  bool depth_read_only = false;
  bool stencil_read_only = false;
};

// Builds instances by back end. The default one holds the Direct3D 12 stub and the Vulkan back end;
// tests put the recording back end in either place.
class InstanceFactory {
 public:
  using Entry = std::function<Result<Instance>(const InstanceDescriptor&)>;

  static InstanceFactory defaults();

  void set(Backend backend, Entry entry) { entries_[backend] = std::move(entry); }
  Result<Instance> create(const InstanceDescriptor& descriptor) const;

 private:
  std::map<Backend, Entry> entries_{};
};

inline constexpr std::string_view kDirect3D12Unavailable = "Direct3D 12 is not available in this build";

}  // namespace loam::gpu
