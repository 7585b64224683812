#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/gpu_backend.h"

namespace loam::gpu::detail {

// The state behind the handles, shared by the front end and the validation rules. Children hold a
// reference to their device (and the device to its instance), never the other way round, so that
// dropping handles frees everything.

class Object {
 public:
  Object(std::string_view kind, std::string label) : kind(kind), label(std::move(label)) {}
  virtual ~Object() = default;
  std::string_view kind;  // the object kind messages name: "bind group"
  std::string label;
};

template <typename State>
State& state_of(const Handle& handle) {
  return static_cast<State&>(*handle.ref()->object);
}

template <typename H, typename State>
H wrap(State* state) {
  return H(ObjectRef::make(static_cast<Object*>(state)));
}

struct InstanceState final : Object {
  InstanceState() : Object("instance", "") {}
  Backend backend = Backend::Vulkan;
  ValidationHandler handler;
  std::unique_ptr<backend::InstanceImpl> impl;

  void report(std::string_view kind, std::string_view label, std::string rule) const;
};

struct AdapterState final : Object {
  AdapterState() : Object("adapter", "") {}
  ObjectRef instance;
  std::unique_ptr<backend::AdapterImpl> impl;
};

struct BufferState;

// What a pending `map_async` waits for.
struct PendingMap {
  BufferState* buffer = nullptr;
  MapCallback callback;
  std::optional<Error> failure;  // reported at the next poll instead of mapping
};

struct DeviceState final : Object {
  explicit DeviceState(std::string label) : Object("device", std::move(label)) {}
  ~DeviceState() override;

  ObjectRef instance;
  ObjectRef adapter;  // surfaces read their capabilities through it
  const InstanceState* instance_state = nullptr;
  Limits limits;
  std::unique_ptr<backend::DeviceImpl> impl;
  // Held through a whole submission so that indices reach the back end in order; never held while
  // calling user code.
  std::mutex submit_mutex;

  // Guards everything below, the buffers' map states and last submissions.
  mutable std::mutex mutex;
  DeviceLostCallback lost_callback;
  std::optional<std::pair<DeviceLostReason, std::string>> lost;
  bool lost_reported = false;
  bool destroyed = false;
  bool dropping = false;
  std::uint64_t submissions = 0;
  std::vector<PendingMap> pending_maps;
  // The open `PipelineBatch`'s thread, and the pipelines it made that wait for their back-end objects
  // (each held, so that it lives until built).
  struct PendingPipeline {
    ObjectRef pipeline;
    RenderPipelineDescriptor descriptor;
  };
  std::optional<std::thread::id> batch_thread;
  std::vector<PendingPipeline> batched_pipelines;

  void report(std::string_view kind, std::string_view label, std::string rule) const {
    instance_state->report(kind, label, std::move(rule));
  }
  // The back end lost the device, or `destroy` did.
  void on_lost(DeviceLostReason reason, std::string message);
  bool is_destroyed() const {
    std::lock_guard lock(mutex);
    return destroyed;
  }
};

// Every object made by a device.
struct DeviceChild : Object {
  DeviceChild(std::string_view kind, std::string label, ObjectRef device)
      : Object(kind, std::move(label)), device(std::move(device)) {}
  DeviceState& device_state() const { return static_cast<DeviceState&>(*device->object); }
  ObjectRef device;
  bool valid = false;
};

struct QueueState final : DeviceChild {
  QueueState(std::string label, ObjectRef device) : DeviceChild("queue", std::move(label), std::move(device)) {}
};

enum class MapState : std::uint8_t { Unmapped, Pending, Mapped };

struct BufferState final : DeviceChild {
  BufferState(std::string label, ObjectRef device) : DeviceChild("buffer", std::move(label), std::move(device)) {}
  ~BufferState() override;
  BufferDescriptor descriptor;
  std::unique_ptr<backend::BufferImpl> impl;
  // Guarded by the device's mutex.
  MapState map_state = MapState::Unmapped;
  std::span<const std::uint8_t> mapped;
  SubmissionIndex last_submission;
};

struct TextureState final : DeviceChild {
  TextureState(std::string label, ObjectRef device) : DeviceChild("texture", std::move(label), std::move(device)) {}
  TextureDescriptor descriptor;
  std::unique_ptr<backend::TextureImpl> impl;
};

struct TextureViewState final : DeviceChild {
  TextureViewState(std::string label, ObjectRef device)
      : DeviceChild("texture view", std::move(label), std::move(device)) {}
  ObjectRef texture;
  backend::ResolvedViewDescriptor descriptor;
  std::unique_ptr<backend::TextureViewImpl> impl;
  const TextureState& texture_state() const { return static_cast<const TextureState&>(*texture->object); }
};

struct SamplerState final : DeviceChild {
  SamplerState(std::string label, ObjectRef device) : DeviceChild("sampler", std::move(label), std::move(device)) {}
  SamplerDescriptor descriptor;
  std::unique_ptr<backend::SamplerImpl> impl;
};

struct BindGroupLayoutState final : DeviceChild {
  BindGroupLayoutState(std::string label, ObjectRef device)
      : DeviceChild("bind group layout", std::move(label), std::move(device)) {}
  std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
  std::unique_ptr<backend::BindGroupLayoutImpl> impl;
  const BindGroupLayoutEntry* find(std::uint32_t binding) const;
};

struct BindGroupState final : DeviceChild {
  BindGroupState(std::string label, ObjectRef device)
      : DeviceChild("bind group", std::move(label), std::move(device)) {}
  ObjectRef layout;
  std::vector<BindGroupEntry> entries;  // keeps the resources alive
  std::unique_ptr<backend::BindGroupImpl> impl;
  const BindGroupLayoutState& layout_state() const { return static_cast<const BindGroupLayoutState&>(*layout->object); }
};

struct PipelineLayoutState final : DeviceChild {
  PipelineLayoutState(std::string label, ObjectRef device)
      : DeviceChild("pipeline layout", std::move(label), std::move(device)) {}
  std::vector<BindGroupLayout> bind_group_layouts;
  std::unique_ptr<backend::PipelineLayoutImpl> impl;
};

struct ShaderModuleState final : DeviceChild {
  ShaderModuleState(std::string label, ObjectRef device)
      : DeviceChild("shader module", std::move(label), std::move(device)) {}
  Shared<RegisteredShader> shader;
  std::unique_ptr<backend::ShaderModuleImpl> impl;
};

struct RenderPipelineState final : DeviceChild {
  RenderPipelineState(std::string label, ObjectRef device)
      : DeviceChild("render pipeline", std::move(label), std::move(device)) {}
  std::vector<BindGroupLayout> bind_group_layouts;
  std::vector<VertexBufferLayout> vertex_buffers;
  std::vector<TextureFormat> color_formats;
  std::optional<TextureFormat> depth_format;
  // Uniform sizes the shaders read, checked against the bound buffers at each draw.
  struct UniformUse {
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
    std::uint64_t size = 0;
  };
  std::vector<UniformUse> uniforms;
  std::vector<ObjectRef> keep;  // layout and modules
  std::unique_ptr<backend::RenderPipelineImpl> impl;
};

// Bind group and vertex buffer slots of a pass: the WebGPU defaults, which validation never lets a
// call pass, whatever limits a device was asked for.
inline constexpr std::size_t kMaxBindGroupSlots = 4;
inline constexpr std::size_t kMaxVertexBufferSlots = 8;

// What a pass or bundle encoder has bound, for the draw rules.
struct RenderState {
  std::vector<TextureFormat> color_formats;
  std::optional<TextureFormat> depth_format;
  ObjectRef pipeline;
  std::array<ObjectRef, kMaxBindGroupSlots> bind_groups;
  std::array<ObjectRef, kMaxVertexBufferSlots> vertex_buffers;
  ObjectRef index_buffer;
  IndexFormat index_format = IndexFormat::Uint32;
  void reset() {
    pipeline = {};
    bind_groups = {};
    vertex_buffers = {};
    index_buffer = {};
  }
};

struct CommandBufferState final : DeviceChild {
  CommandBufferState(std::string label, ObjectRef device)
      : DeviceChild("command buffer", std::move(label), std::move(device)) {}
  std::vector<ObjectRef> used;     // everything the commands name, alive until submitted
  std::vector<ObjectRef> buffers;  // the buffers among them, for the map rules
  bool submitted = false;
  std::unique_ptr<backend::CommandBufferImpl> impl;
};

struct CommandEncoderState final : DeviceChild {
  CommandEncoderState(std::string label, ObjectRef device)
      : DeviceChild("command encoder", std::move(label), std::move(device)) {}
  std::vector<ObjectRef> used;
  std::vector<ObjectRef> buffers;
  bool pass_open = false;
  bool finished = false;
  std::unique_ptr<backend::CommandEncoderImpl> impl;
  void use(const Handle& handle) { used.push_back(handle.ref()); }
  void use_buffer(const Handle& handle) {
    used.push_back(handle.ref());
    buffers.push_back(handle.ref());
  }
};

struct RenderPassState final : DeviceChild {
  RenderPassState(std::string label, ObjectRef device)
      : DeviceChild("render pass", std::move(label), std::move(device)) {}
  ObjectRef encoder;
  RenderState render;
  Extent3d attachment_size;
  bool ended = false;
  std::unique_ptr<backend::RenderPassImpl> impl;
  CommandEncoderState& encoder_state() const { return static_cast<CommandEncoderState&>(*encoder->object); }
};

struct RenderBundleState final : DeviceChild {
  RenderBundleState(std::string label, ObjectRef device)
      : DeviceChild("render bundle", std::move(label), std::move(device)) {}
  std::vector<TextureFormat> color_formats;
  std::optional<TextureFormat> depth_format;
  std::vector<ObjectRef> used;
  std::vector<ObjectRef> buffers;
  std::unique_ptr<backend::RenderBundleImpl> impl;
};

struct RenderBundleEncoderState final : DeviceChild {
  RenderBundleEncoderState(std::string label, ObjectRef device)
      : DeviceChild("render bundle encoder", std::move(label), std::move(device)) {}
  RenderState render;
  std::vector<ObjectRef> used;
  std::vector<ObjectRef> buffers;
  bool finished = false;
  std::unique_ptr<backend::RenderBundleEncoderImpl> impl;
};

struct SurfaceState final : Object {
  SurfaceState() : Object("surface", "") {}
  ObjectRef instance;
  const InstanceState* instance_state = nullptr;
  ObjectRef device;  // the configured device; declared first so that it outlives `impl`
  std::unique_ptr<backend::SurfaceImpl> impl;
  std::mutex mutex;
  std::optional<SurfaceConfiguration> configuration;
  // The last acquired texture until it is presented; while anything else still holds it, the next
  // acquisition is refused.
  Texture outstanding;
  // Off-screen surfaces keep the last presented texture for `read_presented`.
  bool offscreen = false;
  Texture presented;
  // Off-screen surfaces: the newest submission at each present not known to be finished yet, oldest
  // first, so that acquiring waits for the GPU as a swapchain's does.
  std::deque<SubmissionIndex> frames_in_flight;
};

// Reports each of `problems` against one object; true when there were none.
bool accept(const InstanceState& instance, std::string_view kind, std::string_view label,
            std::vector<std::string>& problems);
// Adds a problem when the device was destroyed.
void usable(std::vector<std::string>& problems, const DeviceState& device);

}  // namespace loam::gpu::detail
