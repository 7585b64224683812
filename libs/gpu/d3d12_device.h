#pragma once

// Methods that return a structure do so through a hidden pointer, as the Direct3D runtime expects.
#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#include <d3d12.h>
#include <dxgi1_4.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gpu/d3d12_backend.h"
#include "gpu/gpu_backend.h"
#include "gpu/idle_staging.h"

namespace loam::gpu::d3d12 {

// The Direct3D 12 back end's own objects, shared by its source files.

// One reference to a COM object.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Com() { reset(); }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For the creation calls: the reference they write.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* p_ = nullptr;
};

// "D3D12CreateDevice failed (HRESULT 0x887A0004)".
Error hresult_error(std::string_view call, HRESULT result);

struct InstanceCore {
  Com<IDXGIFactory4> factory;
  Direct3D12Options options;
};

DXGI_FORMAT dxgi_format(TextureFormat format);
D3D12_COMPARISON_FUNC comparison_func(CompareFunction f);
// What a texture's memory is made as: depth formats a shader samples are typeless.
DXGI_FORMAT resource_format(TextureFormat format, bool sampled);
DXGI_FORMAT shader_view_format(TextureFormat format);

// Single descriptors in heaps the CPU alone sees: render targets, depth targets and the shader
// views bind groups copy from. Heaps are added as they fill.
class DescriptorSlots {
 public:
  DescriptorSlots(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type);
  Result<D3D12_CPU_DESCRIPTOR_HANDLE> take();
  void give(D3D12_CPU_DESCRIPTOR_HANDLE slot);

 private:
  ID3D12Device* device_;
  D3D12_DESCRIPTOR_HEAP_TYPE type_;
  UINT increment_;
  std::mutex mutex_;
  std::vector<Com<ID3D12DescriptorHeap>> heaps_;
  std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> free_;
};

// A shader-visible heap as command lists bind it: a table's descriptors are found from its start.
struct BoundHeap {
  Com<ID3D12DescriptorHeap> heap;
  D3D12_GPU_DESCRIPTOR_HANDLE gpu_start{};
  UINT increment = 0;
  D3D12_GPU_DESCRIPTOR_HANDLE gpu(UINT index) const { return {gpu_start.ptr + UINT64{index} * increment}; }
};

// One shader-visible heap handed out in contiguous ranges, one per bind group and kind. It starts at
// the size the program's renderers use and doubles when a range does not fit. A device holds one heap
// of each kind and no other view heap: on some drivers every view heap, whatever its size and whether
// shaders see it or not, costs much memory and time (Wine's over a software Vulkan device makes each
// one's descriptor sets at the device's largest size, about 1.5 GB). So descriptors are written straight
// into the heap, and each range keeps the writer that filled it: a larger heap is filled anew by them,
// every descriptor at its old index. A command list keeps the heaps it bound (`BoundHeap` holds a
// reference) until it has run, and moves to the newest at its next draw.
class DescriptorRanges {
 public:
  DescriptorRanges(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, UINT capacity, UINT limit);
  Result<void> init();
  // Takes `count` consecutive descriptors and has `write` fill each (its index in the range, where to
  // write), growing the heap if it must. `write` is kept until the range is forgotten, to fill a larger
  // heap: it holds what it writes.
  using Writer = std::function<void(UINT, D3D12_CPU_DESCRIPTOR_HANDLE)>;
  Result<UINT> take(UINT count, Writer write);
  // The range is no longer bound by anything recorded from now on: a larger heap leaves it unwritten.
  // Its resources may go at once; the range itself is given back once passes recorded with it have run.
  void forget(UINT start);
  void give(UINT start, UINT count);
  BoundHeap bound() const;

 private:
  struct Heap {
    Com<ID3D12DescriptorHeap> heap;
    D3D12_CPU_DESCRIPTOR_HANDLE cpu_start{};
    D3D12_GPU_DESCRIPTOR_HANDLE gpu_start{};
  };
  struct Written {
    UINT count = 0;
    Writer write;
  };
  Result<Heap> make_heap(UINT capacity) const;
  D3D12_CPU_DESCRIPTOR_HANDLE at(D3D12_CPU_DESCRIPTOR_HANDLE start, UINT index) const {
    return {start.ptr + SIZE_T{index} * increment_};
  }
  void fill(const Heap& heap, UINT start, const Written& written) const;
  std::optional<UINT> take_free(UINT count);
  void give_locked(UINT start, UINT count);

  ID3D12Device* device_;
  D3D12_DESCRIPTOR_HEAP_TYPE type_;
  UINT capacity_;
  UINT limit_;
  UINT increment_ = 0;
  mutable std::mutex mutex_;
  Heap heap_;
  std::map<UINT, UINT> free_;        // start -> count
  std::map<UINT, Written> written_;  // the ranges that a larger heap fills again
};

// A command list with an allocator of its own, so that encoders on different threads never share
// one; recycled once the submission that ran it has completed.
struct Recorder {
  Com<ID3D12CommandAllocator> allocator;
  Com<ID3D12GraphicsCommandList> list;
};

struct D3D12Buffer;
struct D3D12Texture;

class D3D12Device final : public backend::DeviceImpl {
 public:
  D3D12Device(const InstanceCore& instance, Com<ID3D12Device> device, backend::DeviceLostSink lost);
  ~D3D12Device() override;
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
  // The device's creation calls are free-threaded; a pipeline reads only its immutable layout and
  // modules.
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

  // Runs `release` once every submission that may use the object has completed.
  void defer(std::function<void()> release);
  Result<Recorder> take_recorder();
  void recycle(Recorder recorder);
  // Waits until the queue has run everything given to it, numbered or not.
  void wait_idle();
  // A buffer mapped before the submission that carries its queue writes would read stale bytes;
  // such writes run at once instead.
  Result<void> finish_writes_to(const D3D12Buffer& buffer);
  // Presentation goes through the queue's lock: it is queue work too.
  HRESULT present(IDXGISwapChain3& swap_chain, UINT sync_interval);
  void report_removed(HRESULT result);

  const InstanceCore& instance;
  Com<ID3D12Device> device;
  Com<ID3D12CommandQueue> queue;
  DescriptorSlots rtv_slots;
  DescriptorSlots dsv_slots;
  DescriptorRanges views;     // shader-visible: uniform buffers, textures, storage
  DescriptorRanges samplers;  // shader-visible samplers

 private:
  struct Garbage {
    std::uint64_t after = 0;
    std::function<void()> release;
  };
  struct StagingChunk {
    Com<ID3D12Resource> resource;
    std::uint8_t* mapped = nullptr;
    std::uint64_t size = 0;
    std::uint64_t used = 0;
    std::uint64_t submission = 0;
    backend::StagingClock::time_point idle_since{};
  };
  struct StagingSpan {
    ID3D12Resource* resource = nullptr;
    std::uint64_t offset = 0;
    std::uint8_t* bytes = nullptr;
  };

  // Guarded by `queue_mutex_`.
  Result<StagingSpan> reserve_staging(std::uint64_t size);
  Result<ID3D12GraphicsCommandList*> upload_list();
  void stage_texture_write(const TexelCopyTextureInfo& destination, const Extent3d& size,
                           const std::function<void(std::uint8_t* out, std::uint32_t pitch)>& write);
  Result<void> stage_buffer_write(D3D12Buffer& target, std::uint64_t offset, std::span<const std::uint8_t> data);
  // Records the copy of `size` staged bytes into the buffer at `offset` and answers where the bytes
  // go, to be written before the lock is let go.
  Result<std::uint8_t*> stage_buffer_copy(D3D12Buffer& target, std::uint64_t offset, std::size_t size);
  void complete(std::uint64_t completed);
  void wait_idle_locked();
  bool removed() const { return instance.options.removed && instance.options.removed(); }
  // The fence's value; all ones once the device is removed.
  std::uint64_t completed_value(ID3D12Fence& fence) const {
    return removed() ? std::numeric_limits<UINT64>::max() : fence.GetCompletedValue();
  }

  backend::DeviceLostSink lost_;
  std::atomic<bool> lost_reported_{false};
  Com<ID3D12Fence> fence_;       // signalled with each submission's number
  Com<ID3D12Fence> idle_fence_;  // signalled by the waits for an idle queue
  std::uint64_t idle_value_ = 0;

  std::mutex recorder_mutex_;
  std::vector<Recorder> free_recorders_;

  std::mutex queue_mutex_;
  std::uint64_t submitted_ = 0;
  std::deque<Garbage> garbage_;
  std::optional<Recorder> upload_;
  std::uint64_t upload_serial_ = 0;
  std::vector<StagingChunk> staging_in_flight_;
  std::optional<StagingChunk> staging_current_;
  std::vector<StagingChunk> staging_free_;
};

// ---- objects ----

template <typename Base>
struct DeviceObject : Base {
  explicit DeviceObject(D3D12Device& d) : device(d) {}
  D3D12Device& device;
};

enum class MemoryKind : std::uint8_t { Device, Readback };

struct D3D12Buffer final : DeviceObject<backend::BufferImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12Buffer() override;
  Result<std::span<const std::uint8_t>> map_read() override;
  void unmap() override;
  Com<ID3D12Resource> resource;
  std::uint64_t size = 0;    // as asked for
  std::uint64_t padded = 0;  // as made: uniform buffers take whole 256-byte blocks
  MemoryKind memory = MemoryKind::Device;
  std::uint64_t upload_serial = 0;  // the upload list of its last queue write; guarded by the queue lock
};

struct D3D12Texture final : DeviceObject<backend::TextureImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12Texture() override;
  Result<std::unique_ptr<backend::TextureViewImpl>> create_view(
      const backend::ResolvedViewDescriptor& descriptor) override;
  Com<ID3D12Resource> owned;
  ID3D12Resource* resource = nullptr;  // a swap chain's buffer belongs to the swap chain
  TextureFormat format = TextureFormat::Rgba8Unorm;
  Extent3d size;
  TextureUsage usage = TextureUsage::None;
  // The state the texture keeps between passes and copies; each leaves it there again.
  D3D12_RESOURCE_STATES rest = D3D12_RESOURCE_STATE_COMMON;
};

struct D3D12TextureView final : DeviceObject<backend::TextureViewImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12TextureView() override;
  D3D12Texture* texture = nullptr;  // the front end keeps the texture while its views live
  TextureFormat format = TextureFormat::Rgba8Unorm;
  Extent3d size;
  std::optional<D3D12_CPU_DESCRIPTOR_HANDLE> rtv;
  std::optional<D3D12_CPU_DESCRIPTOR_HANDLE> dsv;
  std::optional<D3D12_SHADER_RESOURCE_VIEW_DESC> srv;  // written into each bind group's table that takes it
};

struct D3D12Sampler final : DeviceObject<backend::SamplerImpl> {
  using DeviceObject::DeviceObject;
  D3D12_SAMPLER_DESC desc{};
};

// A layout's entries by binding: uniform buffers are root constant buffer views of their own, the
// views (textures, storage) and the samplers one table each.
struct D3D12BindGroupLayout final : DeviceObject<backend::BindGroupLayoutImpl> {
  using DeviceObject::DeviceObject;
  std::vector<BindGroupLayoutEntry> uniforms;
  std::vector<BindGroupLayoutEntry> views;
  std::vector<BindGroupLayoutEntry> samplers;
};

struct D3D12BindGroup final : DeviceObject<backend::BindGroupImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12BindGroup() override;
  std::vector<D3D12_GPU_VIRTUAL_ADDRESS> uniforms;  // in the layout's order
  std::optional<UINT> views;                        // first descriptor of each table in the shader-visible heaps
  UINT view_count = 0;
  std::optional<UINT> samplers;
  UINT sampler_count = 0;
};

// Root parameters of each group's tables; none when a group has no entries of the kind.
struct GroupParameters {
  UINT first_uniform = 0;  // the group's uniform buffers take consecutive parameters from here
  UINT uniform_count = 0;
  std::optional<UINT> views;
  std::optional<UINT> samplers;
};

struct D3D12PipelineLayout final : DeviceObject<backend::PipelineLayoutImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12PipelineLayout() override;
  Com<ID3D12RootSignature> root;
  std::vector<GroupParameters> groups;
};

struct D3D12ShaderModule final : DeviceObject<backend::ShaderModuleImpl> {
  using DeviceObject::DeviceObject;
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> dxbc;  // by entry point
};

struct D3D12Pipeline final : DeviceObject<backend::RenderPipelineImpl> {
  using DeviceObject::DeviceObject;
  ~D3D12Pipeline() override;
  Com<ID3D12PipelineState> state;
  Com<ID3D12RootSignature> root;
  std::vector<GroupParameters> groups;
  std::vector<UINT> strides;  // by vertex buffer slot
  D3D12_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
};

// Moves the whole texture between states, nothing when they are the same.
void transition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES from,
                D3D12_RESOURCE_STATES to);
// The state a texture rests in between uses.
D3D12_RESOURCE_STATES rest_state(TextureFormat format, TextureUsage usage);

// The command list a finished encoder recorded.
ID3D12GraphicsCommandList* command_list_of(const CommandBuffer& command_buffer);

// ---- window surfaces (d3d12_surface.cpp) ----

Result<std::unique_ptr<backend::SurfaceImpl>> create_window_surface(const InstanceCore& core,
                                                                    const platform::WindowHandle& window);

}  // namespace loam::gpu::d3d12
