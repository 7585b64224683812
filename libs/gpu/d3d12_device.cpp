/*
 * Implements the Direct3D 12 device: it makes buffers, textures, samplers and bind groups, carries
 * queue writes to the GPU, and numbers submissions on a fence. Queue writes land in mapped staging
 * chunks, and their copies are recorded on one open upload list, which submit runs ahead of the
 * caller's command buffers. Objects that die hand their resources and descriptor ranges to defer,
 * and complete releases them once the fence has passed the submission that may still use them.
 * Upload list, staging, garbage and submission number share queue_mutex_, so the helpers that
 * touch them expect it held.
 */
#include "gpu/d3d12_device.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "gpu/gpu_object.h"

namespace loam::gpu {
namespace d3d12 {
namespace {

// Queue writes are copied into chunks of this size, reused once their submission completes; a
// larger write gets a chunk of its own size.
constexpr std::uint64_t kStagingChunkSize = std::uint64_t{4} << 20;
// Texture copies read their rows from offsets of this alignment.
constexpr std::uint64_t kStagingAlignment = D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT;
// The shader-visible heaps at their start, where one bind group takes a few descriptors of each: the
// menu's screens and a play window's passes fit, and a heap grows when they do not. Their limits are
// the most Direct3D 12 lets every device bind.
constexpr UINT kViewDescriptors = 1024;
constexpr UINT kViewDescriptorLimit = 1000000;
constexpr UINT kSamplerDescriptors = 64;
constexpr UINT kSamplerDescriptorLimit = 2048;
// Slots in one CPU-only heap of DescriptorSlots. Running out adds another heap of this size and
// leaves the earlier ones in place, so handles already given out stay valid.
constexpr UINT kSlotsPerHeap = 256;
// The ceiling of the doubling pause in poll, which runs 50, 100, 200, 400, 800 and then 1000
// microseconds.
constexpr std::chrono::microseconds kMaxPollPause{1000};

// Rounds up by dividing, so the alignment need not be a power of two, but it must not be zero and
// value + alignment - 1 must not overflow. With an alignment of 256, 1000 gives 1255 / 256 = 4
// blocks, so 1024, while 1024 stays 1024.
std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Node mask 1 names the first GPU node, both for where the memory lives and for who sees it.
D3D12_HEAP_PROPERTIES heap_properties(D3D12_HEAP_TYPE type) {
  D3D12_HEAP_PROPERTIES p{};
  p.Type = type;
  p.CreationNodeMask = 1;
  p.VisibleNodeMask = 1;
  return p;
}

// Direct3D 12 accepts a buffer only in this shape: the byte size as the width, every other extent
// one, no format and a row-major layout.
D3D12_RESOURCE_DESC buffer_desc(std::uint64_t size, D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE) {
  D3D12_RESOURCE_DESC d{};
  d.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  d.Width = size;
  d.Height = 1;
  d.DepthOrArraySize = 1;
  d.MipLevels = 1;
  d.Format = DXGI_FORMAT_UNKNOWN;
  d.SampleDesc.Count = 1;
  d.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
  d.Flags = flags;
  return d;
}

// The return after the switch catches a value outside the enumeration; comparison_func ends the
// same way.
D3D12_TEXTURE_ADDRESS_MODE address_mode(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge: return D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    case AddressMode::Repeat: return D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    case AddressMode::MirrorRepeat: return D3D12_TEXTURE_ADDRESS_MODE_MIRROR;
  }
  return D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
}

// Builds the filter from its bit fields, since D3D12_FILTER packs one type each for min, mag and
// mip plus a reduction. All three linear give 0x10 | 0x04 | 0x01 = 0x15, which is
// MIN_MAG_MIP_LINEAR; with a compare function the reduction adds 0x80, giving 0x95. Anisotropy
// above 1 takes over and ignores the three filter modes.
D3D12_FILTER filter(const SamplerDescriptor& d) {
  if (d.max_anisotropy > 1) return d.compare ? D3D12_FILTER_COMPARISON_ANISOTROPIC : D3D12_FILTER_ANISOTROPIC;
  const int bits = (d.min_filter == FilterMode::Linear ? D3D12_FILTER_TYPE_LINEAR : 0) << D3D12_MIN_FILTER_SHIFT |
                   (d.mag_filter == FilterMode::Linear ? D3D12_FILTER_TYPE_LINEAR : 0) << D3D12_MAG_FILTER_SHIFT |
                   (d.mipmap_filter == FilterMode::Linear ? D3D12_FILTER_TYPE_LINEAR : 0) << D3D12_MIP_FILTER_SHIFT;
  const int reduction = d.compare ? D3D12_FILTER_REDUCTION_TYPE_COMPARISON : D3D12_FILTER_REDUCTION_TYPE_STANDARD;
  return static_cast<D3D12_FILTER>(bits | reduction << D3D12_FILTER_REDUCTION_TYPE_SHIFT);
}

}  // namespace

// The cast to unsigned keeps the usual eight hex digits: a failed HRESULT is negative, and would
// otherwise print with a minus sign.
Error hresult_error(std::string_view call, HRESULT result) {
  return Error::msg(fmt::format("{} failed (HRESULT 0x{:08X})", call, static_cast<std::uint32_t>(result)));
}

// ---- formats ----

D3D12_COMPARISON_FUNC comparison_func(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return D3D12_COMPARISON_FUNC_NEVER;
    case CompareFunction::Less: return D3D12_COMPARISON_FUNC_LESS;
    case CompareFunction::Equal: return D3D12_COMPARISON_FUNC_EQUAL;
    case CompareFunction::LessEqual: return D3D12_COMPARISON_FUNC_LESS_EQUAL;
    case CompareFunction::Greater: return D3D12_COMPARISON_FUNC_GREATER;
    case CompareFunction::NotEqual: return D3D12_COMPARISON_FUNC_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return D3D12_COMPARISON_FUNC_GREATER_EQUAL;
    case CompareFunction::Always: return D3D12_COMPARISON_FUNC_ALWAYS;
  }
  return D3D12_COMPARISON_FUNC_ALWAYS;
}

// Maps each format to its fully typed DXGI one. Stencil8, Depth24Plus and Depth24PlusStencil8 all
// land on D24_UNORM_S8_UINT, so code that switches on the result cannot tell them apart. UNKNOWN
// means there is no counterpart, and create_texture turns that into an error.
DXGI_FORMAT dxgi_format(TextureFormat format) {
  using F = TextureFormat;
  switch (format) {
    case F::R8Unorm: return DXGI_FORMAT_R8_UNORM;
    case F::R8Snorm: return DXGI_FORMAT_R8_SNORM;
    case F::R8Uint: return DXGI_FORMAT_R8_UINT;
    case F::R8Sint: return DXGI_FORMAT_R8_SINT;
    case F::R16Unorm: return DXGI_FORMAT_R16_UNORM;
    case F::R16Snorm: return DXGI_FORMAT_R16_SNORM;
    case F::R16Uint: return DXGI_FORMAT_R16_UINT;
    case F::R16Sint: return DXGI_FORMAT_R16_SINT;
    case F::R16Float: return DXGI_FORMAT_R16_FLOAT;
    case F::Rg8Unorm: return DXGI_FORMAT_R8G8_UNORM;
    case F::Rg8Snorm: return DXGI_FORMAT_R8G8_SNORM;
    case F::Rg8Uint: return DXGI_FORMAT_R8G8_UINT;
    case F::Rg8Sint: return DXGI_FORMAT_R8G8_SINT;
    case F::R32Uint: return DXGI_FORMAT_R32_UINT;
    case F::R32Sint: return DXGI_FORMAT_R32_SINT;
    case F::R32Float: return DXGI_FORMAT_R32_FLOAT;
    case F::Rg16Unorm: return DXGI_FORMAT_R16G16_UNORM;
    case F::Rg16Snorm: return DXGI_FORMAT_R16G16_SNORM;
    case F::Rg16Uint: return DXGI_FORMAT_R16G16_UINT;
    case F::Rg16Sint: return DXGI_FORMAT_R16G16_SINT;
    case F::Rg16Float: return DXGI_FORMAT_R16G16_FLOAT;
    case F::Rgba8Unorm: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case F::Rgba8UnormSrgb: return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    case F::Rgba8Snorm: return DXGI_FORMAT_R8G8B8A8_SNORM;
    case F::Rgba8Uint: return DXGI_FORMAT_R8G8B8A8_UINT;
    case F::Rgba8Sint: return DXGI_FORMAT_R8G8B8A8_SINT;
    case F::Bgra8Unorm: return DXGI_FORMAT_B8G8R8A8_UNORM;
    case F::Bgra8UnormSrgb: return DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    case F::Rgb9e5Ufloat: return DXGI_FORMAT_R9G9B9E5_SHAREDEXP;
    case F::Rgb10a2Uint: return DXGI_FORMAT_R10G10B10A2_UINT;
    case F::Rgb10a2Unorm: return DXGI_FORMAT_R10G10B10A2_UNORM;
    case F::Rg11b10Ufloat: return DXGI_FORMAT_R11G11B10_FLOAT;
    case F::Rg32Uint: return DXGI_FORMAT_R32G32_UINT;
    case F::Rg32Sint: return DXGI_FORMAT_R32G32_SINT;
    case F::Rg32Float: return DXGI_FORMAT_R32G32_FLOAT;
    case F::Rgba16Unorm: return DXGI_FORMAT_R16G16B16A16_UNORM;
    case F::Rgba16Snorm: return DXGI_FORMAT_R16G16B16A16_SNORM;
    case F::Rgba16Uint: return DXGI_FORMAT_R16G16B16A16_UINT;
    case F::Rgba16Sint: return DXGI_FORMAT_R16G16B16A16_SINT;
    case F::Rgba16Float: return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case F::Rgba32Uint: return DXGI_FORMAT_R32G32B32A32_UINT;
    case F::Rgba32Sint: return DXGI_FORMAT_R32G32B32A32_SINT;
    case F::Rgba32Float: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case F::Stencil8: return DXGI_FORMAT_D24_UNORM_S8_UINT;
    case F::Depth16Unorm: return DXGI_FORMAT_D16_UNORM;
    case F::Depth24Plus: return DXGI_FORMAT_D24_UNORM_S8_UINT;
    case F::Depth24PlusStencil8: return DXGI_FORMAT_D24_UNORM_S8_UINT;
    case F::Depth32Float: return DXGI_FORMAT_D32_FLOAT;
    case F::Depth32FloatStencil8: return DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    case F::Bc1RgbaUnorm: return DXGI_FORMAT_BC1_UNORM;
    case F::Bc1RgbaUnormSrgb: return DXGI_FORMAT_BC1_UNORM_SRGB;
    case F::Bc2RgbaUnorm: return DXGI_FORMAT_BC2_UNORM;
    case F::Bc2RgbaUnormSrgb: return DXGI_FORMAT_BC2_UNORM_SRGB;
    case F::Bc3RgbaUnorm: return DXGI_FORMAT_BC3_UNORM;
    case F::Bc3RgbaUnormSrgb: return DXGI_FORMAT_BC3_UNORM_SRGB;
    case F::Bc4RUnorm: return DXGI_FORMAT_BC4_UNORM;
    case F::Bc4RSnorm: return DXGI_FORMAT_BC4_SNORM;
    case F::Bc5RgUnorm: return DXGI_FORMAT_BC5_UNORM;
    case F::Bc5RgSnorm: return DXGI_FORMAT_BC5_SNORM;
    case F::Bc6hRgbUfloat: return DXGI_FORMAT_BC6H_UF16;
    case F::Bc6hRgbFloat: return DXGI_FORMAT_BC6H_SF16;
    case F::Bc7RgbaUnorm: return DXGI_FORMAT_BC7_UNORM;
    case F::Bc7RgbaUnormSrgb: return DXGI_FORMAT_BC7_UNORM_SRGB;
    default: return DXGI_FORMAT_UNKNOWN;  // ETC2, EAC and ASTC: Direct3D has none
  }
}

// The format the resource itself is created with. Direct3D lets a depth texture carry both a depth
// view and a shader view only when the resource is typeless, so sampled depth formats become their
// typeless family; D32_FLOAT, for instance, becomes R32_TYPELESS. The views then name the exact
// format. Colour formats come back as they are.
DXGI_FORMAT resource_format(TextureFormat format, bool sampled) {
  if (!sampled) return dxgi_format(format);
  switch (dxgi_format(format)) {
    case DXGI_FORMAT_D16_UNORM: return DXGI_FORMAT_R16_TYPELESS;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return DXGI_FORMAT_R24G8_TYPELESS;
    case DXGI_FORMAT_D32_FLOAT: return DXGI_FORMAT_R32_TYPELESS;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT: return DXGI_FORMAT_R32G8X24_TYPELESS;
    default: return dxgi_format(format);
  }
}

// The counterpart of resource_format for shader views: a shader reads depth through a colour-like
// format of the same family, as a depth format is not valid in a shader resource view. D32_FLOAT
// is read as R32_FLOAT.
DXGI_FORMAT shader_view_format(TextureFormat format) {
  switch (dxgi_format(format)) {
    case DXGI_FORMAT_D16_UNORM: return DXGI_FORMAT_R16_UNORM;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    case DXGI_FORMAT_D32_FLOAT: return DXGI_FORMAT_R32_FLOAT;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT: return DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS;
    default: return dxgi_format(format);
  }
}

// The state a texture is created in and returned to after an upload. Sampling is tested first, so
// a render target that is also sampled rests as a shader resource, and work that draws to it has
// to move it out of that state and back. Code that leaves a texture in another state breaks the
// StateBefore of the next transition.
D3D12_RESOURCE_STATES rest_state(TextureFormat format, TextureUsage usage) {
  if (contains(usage, TextureUsage::TextureBinding)) {
    return D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
  }
  if (contains(usage, TextureUsage::RenderAttachment)) {
    return texture_format_has_depth(format) || texture_format_has_stencil(format) ? D3D12_RESOURCE_STATE_DEPTH_WRITE
                                                                                  : D3D12_RESOURCE_STATE_RENDER_TARGET;
  }
  return D3D12_RESOURCE_STATE_COMMON;
}

void transition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES from,
                D3D12_RESOURCE_STATES to) {
  // Direct3D rejects a transition whose two states are equal, so callers may pass the same state
  // twice and get no barrier.
  if (from == to) return;
  D3D12_RESOURCE_BARRIER barrier{};
  barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
  barrier.Transition.pResource = resource;
  barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
  barrier.Transition.StateBefore = from;
  barrier.Transition.StateAfter = to;
  list->ResourceBarrier(1, &barrier);
}

// ---- descriptor heaps ----

DescriptorSlots::DescriptorSlots(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type)
    : device_(device), type_(type), increment_(device->GetDescriptorHandleIncrementSize(type)) {}

// Hands out a CPU descriptor for a render target or depth view. The heap has no shader-visible
// flag, so these slots serve only for creating and binding such views. When a new heap cannot be
// made, the free list is left as it was and the error goes back to the caller.
Result<D3D12_CPU_DESCRIPTOR_HANDLE> DescriptorSlots::take() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) {
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = type_;
    desc.NumDescriptors = kSlotsPerHeap;
    Com<ID3D12DescriptorHeap> heap;
    if (HRESULT r = device_->CreateDescriptorHeap(&desc, IID_PPV_ARGS(heap.put())); FAILED(r)) {
      return std::unexpected(hresult_error("CreateDescriptorHeap", r));
    }
    D3D12_CPU_DESCRIPTOR_HANDLE start;
    heap->GetCPUDescriptorHandleForHeapStart(&start);
    // Pushed from the last slot to the first, because slots are taken from the back: a fresh heap
    // gives out slot 0, then 1, and so on up to 255.
    for (UINT i = kSlotsPerHeap; i-- > 0;) free_.push_back({start.ptr + SIZE_T{i} * increment_});
    // The handles are bare addresses and keep nothing alive, so the heap must be held for as long
    // as any slot of it is in use.
    heaps_.push_back(std::move(heap));
  }
  const D3D12_CPU_DESCRIPTOR_HANDLE slot = free_.back();
  free_.pop_back();
  return slot;
}

// The slot can be taken again at once and its descriptor overwritten, so the caller gives it back
// only when no recorded pass still needs it. D3D12TextureView's destructor does so through defer.
void DescriptorSlots::give(D3D12_CPU_DESCRIPTOR_HANDLE slot) {
  std::lock_guard lock(mutex_);
  free_.push_back(slot);
}

// Only notes the sizes. The heap, the handle increment and the first free range come from init,
// which must succeed before any range is taken.
DescriptorRanges::DescriptorRanges(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, UINT capacity, UINT limit)
    : device_(device), type_(type), capacity_(capacity), limit_(limit) {}

// Touches no member, so a failure here leaves the current heap and its bookkeeping intact; take
// relies on that while growing.
Result<DescriptorRanges::Heap> DescriptorRanges::make_heap(UINT capacity) const {
  Heap h;
  D3D12_DESCRIPTOR_HEAP_DESC desc{};
  desc.Type = type_;
  desc.NumDescriptors = capacity;
  desc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
  if (HRESULT r = device_->CreateDescriptorHeap(&desc, IID_PPV_ARGS(h.heap.put())); FAILED(r)) {
    return std::unexpected(hresult_error("CreateDescriptorHeap", r));
  }
  h.heap->GetCPUDescriptorHandleForHeapStart(&h.cpu_start);
  h.heap->GetGPUDescriptorHandleForHeapStart(&h.gpu_start);
  return h;
}

Result<void> DescriptorRanges::init() {
  increment_ = device_->GetDescriptorHandleIncrementSize(type_);
  heap_ = LOAM_TRY(make_heap(capacity_));
  // One free range covers the whole heap. The map goes from the start of a range to its length,
  // and no two ranges overlap or touch.
  free_[0] = capacity_;
  return {};
}

// Has the writer make each descriptor of a range anew, where i counts from the start of the range
// and not of the heap. The same writer can therefore fill the same range in any heap.
void DescriptorRanges::fill(const Heap& heap, UINT start, const Written& written) const {
  for (UINT i = 0; i < written.count; ++i) written.write(i, at(heap.cpu_start, start + i));
}

// First fit from the lowest start, with the remainder put back as a smaller range. Taking 3 from a
// free range {0: 10} returns 0 and leaves {3: 7}. The start and the remainder are read before the
// erase, which ends the iterator's life.
std::optional<UINT> DescriptorRanges::take_free(UINT count) {
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < count) continue;
    const UINT start = it->first;
    const UINT left = it->second - count;
    free_.erase(it);
    if (left > 0) free_[start + count] = left;
    return start;
  }
  return std::nullopt;
}

// Reserves count neighbouring descriptors and keeps the writer so that a later, larger heap can be
// filled again. The writer runs here and on each growth with mutex_ held, so it must not call back
// into this object. The returned index stays the same when the heap grows; only the heap it refers
// to changes.
Result<UINT> DescriptorRanges::take(UINT count, Writer write) {
  std::lock_guard lock(mutex_);
  std::optional<UINT> start = take_free(count);
  if (!start) {
    // Doubles until the added part alone holds the request, not counting a free tail of the old
    // heap. From 1024 with a request of 3000, 2048 adds only 1024, while 4096 adds 3072 and ends
    // the loop. The limit caps the doubling, and if even that adds too little, the request fails
    // with nothing changed.
    UINT grown = capacity_;
    while (grown < limit_ && grown - capacity_ < count) grown = std::min(limit_, grown * 2);
    if (grown - capacity_ < count) {
      return fail(fmt::format("the shader-visible descriptor heap is full ({} descriptors)", capacity_));
    }
    // The larger heap is made and filled before it replaces the old one, so an error returns with
    // the old heap still in use. Live ranges are rewritten at their old indices, which keeps the
    // indices held by bind groups valid.
    Heap larger = LOAM_TRY(make_heap(grown));
    for (const auto& [at_start, written] : written_) fill(larger, at_start, written);
    heap_ = std::move(larger);
    // The new tail joins a free range at the old end, if there is one, so the range found next may
    // begin below the old capacity.
    give_locked(capacity_, grown - capacity_);
    capacity_ = grown;
    start = take_free(count);
  }
  // Recorded only now, after any growth, so the refill above saw only ranges that already had a
  // writer.
  Written& written = written_[*start];
  written = {count, std::move(write)};
  fill(heap_, *start, written);
  return *start;
}

// Drops the writer, and whatever it holds, while the range itself stays taken. The bind group's
// destructor calls this at once but leaves give to defer, because the GPU may still read the
// descriptors.
void DescriptorRanges::forget(UINT start) {
  std::lock_guard lock(mutex_);
  written_.erase(start);
}

void DescriptorRanges::give(UINT start, UINT count) {
  std::lock_guard lock(mutex_);
  give_locked(start, count);
}

// Expects mutex_ held, and the range must not already be free. With {0: 4} and {10: 6} free,
// giving back start 4, count 6 first joins the range at 10 into {4: 12}, then joins that to the
// one at 0, leaving {0: 16}.
void DescriptorRanges::give_locked(UINT start, UINT count) {
  auto [it, inserted] = free_.emplace(start, count);
  // Neighbouring free ranges join, so that a long run of bind groups leaves no splinters.
  if (auto next = std::next(it); next != free_.end() && it->first + it->second == next->first) {
    it->second += next->second;
    free_.erase(next);
  }
  // The range before is looked at after the one behind has been merged, so its length takes in
  // both at once.
  if (it != free_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == it->first) {
      prev->second += it->second;
      free_.erase(it);
    }
  }
}

// A snapshot of the current heap. A growth replaces the heap, so one fetched earlier lacks the
// ranges taken afterwards; whoever binds a new group needs the heap as it is then.
BoundHeap DescriptorRanges::bound() const {
  std::lock_guard lock(mutex_);
  return {heap_.heap, heap_.gpu_start, increment_};
}

// ---- the device ----

D3D12Device::D3D12Device(const InstanceCore& instance_core, Com<ID3D12Device> d3d_device, backend::DeviceLostSink lost)
    : instance(instance_core),
      device(std::move(d3d_device)),
      rtv_slots(device.get(), D3D12_DESCRIPTOR_HEAP_TYPE_RTV),
      dsv_slots(device.get(), D3D12_DESCRIPTOR_HEAP_TYPE_DSV),
      views(device.get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kViewDescriptors, kViewDescriptorLimit),
      samplers(device.get(), D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kSamplerDescriptors, kSamplerDescriptorLimit),
      lost_(std::move(lost)) {}

// Makes the one direct queue and two fences: fence_ carries the submission numbers, idle_fence_
// only the private count of wait_idle_locked. It stops at the first failure, and the destructor
// copes with what is then missing because wait_idle_locked checks the queue and its fence.
Result<void> D3D12Device::init() {
  D3D12_COMMAND_QUEUE_DESC desc{};
  desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  if (HRESULT r = device->CreateCommandQueue(&desc, IID_PPV_ARGS(queue.put())); FAILED(r)) {
    return std::unexpected(hresult_error("CreateCommandQueue", r));
  }
  if (HRESULT r = device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(fence_.put())); FAILED(r)) {
    return std::unexpected(hresult_error("CreateFence", r));
  }
  if (HRESULT r = device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(idle_fence_.put())); FAILED(r)) {
    return std::unexpected(hresult_error("CreateFence", r));
  }
  LOAM_TRY(views.init());
  LOAM_TRY(samplers.init());
  return {};
}

D3D12Device::~D3D12Device() {
  // Nothing is released while the GPU may still use it.
  std::lock_guard lock(queue_mutex_);
  // Writes still waiting on the open list are dropped, not run: no submission will follow that
  // could use them.
  if (upload_) {
    upload_->list->Close();
    upload_.reset();
  }
  wait_idle_locked();
  // The largest value passes every entry, so all garbage is released and every chunk in flight is
  // retired. This happens in the body because the release functions still use the slots, the
  // ranges and the recorder list, which are members.
  complete(std::numeric_limits<std::uint64_t>::max());
  staging_current_.reset();
  staging_free_.clear();
}

// Drains the queue by signalling a value behind all work given to it and waiting until the fence
// shows it. The separate fence keeps these waits from disturbing the submission numbers on fence_.
// Callers hold queue_mutex_, so nothing else is submitted meanwhile. It returns without waiting
// when the signal fails.
void D3D12Device::wait_idle_locked() {
  if (!queue || !idle_fence_) return;
  const std::uint64_t value = ++idle_value_;
  if (FAILED(queue->Signal(idle_fence_.get(), value))) return;
  // A removed device never reaches the value; its fence reads all ones.
  while (true) {
    const UINT64 done = completed_value(*idle_fence_.get());
    if (done >= value) return;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void D3D12Device::wait_idle() {
  std::lock_guard lock(queue_mutex_);
  wait_idle_locked();
}

void D3D12Device::report_removed(HRESULT result) {
  // The exchange lets one caller through, however many threads meet the removal at once, so the
  // sink hears of it a single time.
  if (lost_reported_.exchange(true)) return;
  const HRESULT reason = device->GetDeviceRemovedReason();
  lost_(DeviceLostReason::Unknown, fmt::format("the Direct3D 12 device was removed (HRESULT 0x{:08X}, reason 0x{:08X})",
                                               static_cast<std::uint32_t>(result), static_cast<std::uint32_t>(reason)));
}

// Returns a recorder whose list is open for recording, reused if one is free. The lock covers only
// the free list, so creating or resetting objects does not hold up other threads.
Result<Recorder> D3D12Device::take_recorder() {
  Recorder r;
  {
    std::lock_guard lock(recorder_mutex_);
    if (!free_recorders_.empty()) {
      r = std::move(free_recorders_.back());
      free_recorders_.pop_back();
    }
  }
  if (!r.allocator) {
    if (HRESULT h = device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(r.allocator.put()));
        FAILED(h)) {
      return std::unexpected(hresult_error("CreateCommandAllocator", h));
    }
    // A new command list starts out open, which is why only the reused ones are reset.
    if (HRESULT h = device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, r.allocator.get(), nullptr,
                                              IID_PPV_ARGS(r.list.put()));
        FAILED(h)) {
      return std::unexpected(hresult_error("CreateCommandList", h));
    }
  } else {
    // Resetting the allocator frees the memory behind its commands, so the GPU must have finished
    // them. Recorders therefore enter the free list only after complete has passed their
    // submission or the queue has been drained.
    r.allocator->Reset();
    if (HRESULT h = r.list->Reset(r.allocator.get(), nullptr); FAILED(h)) {
      return std::unexpected(hresult_error("ID3D12GraphicsCommandList::Reset", h));
    }
  }
  return r;
}

void D3D12Device::recycle(Recorder recorder) {
  std::lock_guard lock(recorder_mutex_);
  free_recorders_.push_back(std::move(recorder));
}

// Runs release once the GPU can no longer be using what it frees. It takes queue_mutex_, so code
// that already holds the lock, as submit does, pushes onto garbage_ itself.
void D3D12Device::defer(std::function<void()> release) {
  std::lock_guard lock(queue_mutex_);
  // An open upload list may refer to the object and goes out with the next submission, so that one
  // has to be waited for as well. With submitted_ at 7 the entry waits for 8 while a list is open,
  // and for 7 otherwise.
  garbage_.push_back({submitted_ + (upload_ ? 1 : 0), std::move(release)});
}

// Releases all that submissions up to completed were holding; the caller holds queue_mutex_. The
// release functions run inside erase_if, so they must not call defer, which would take the lock
// again and add to the list being walked.
void D3D12Device::complete(std::uint64_t completed) {
  std::erase_if(garbage_, [&](Garbage& g) {
    if (g.after > completed) return false;
    g.release();
    return true;
  });
  // Chunks still in use move to the front and finished ones to the back. Submissions 5, 6 and 7
  // with 6 completed become 7 | 5, 6, and the last two go to the free list.
  auto done = std::stable_partition(staging_in_flight_.begin(), staging_in_flight_.end(),
                                    [&](const StagingChunk& c) { return c.submission > completed; });
  const auto now = backend::StagingClock::now();
  for (auto it = done; it != staging_in_flight_.end(); ++it) {
    // The whole chunk is free again, as its copies have all run. The time stamp lets trimming tell
    // how long it has lain idle.
    it->used = 0;
    it->idle_since = now;
    staging_free_.push_back(std::move(*it));
  }
  staging_in_flight_.erase(done, staging_in_flight_.end());
  // A chunk's resource goes with it.
  backend::trim_idle_staging(staging_free_, now, [](StagingChunk&) {});
}

// ---- staging and queue writes ----

Result<D3D12Device::StagingSpan> D3D12Device::reserve_staging(std::uint64_t size) {
  if (staging_current_ && align_up(staging_current_->used, kStagingAlignment) + size > staging_current_->size) {
    // Copies out of this chunk sit on the open upload list, which goes out with the next
    // submission, so the chunk cannot be reused before that one completes.
    staging_current_->submission = submitted_ + 1;
    staging_in_flight_.push_back(std::move(*staging_current_));
    staging_current_.reset();
  }
  if (!staging_current_) {
    const auto fits = backend::latest_idle_fitting(staging_free_, size);
    if (fits != staging_free_.end()) {
      staging_current_ = std::move(*fits);
      staging_free_.erase(fits);
    } else {
      StagingChunk c;
      c.size = std::max(size, kStagingChunkSize);
      const D3D12_HEAP_PROPERTIES heap = heap_properties(D3D12_HEAP_TYPE_UPLOAD);
      const D3D12_RESOURCE_DESC desc = buffer_desc(c.size);
      if (HRESULT r =
              device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                              nullptr, IID_PPV_ARGS(c.resource.put()));
          FAILED(r)) {
        return std::unexpected(hresult_error("CreateCommittedResource (staging)", r));
      }
      // The empty read range says that the CPU will not read this memory. The chunk stays mapped
      // for its whole life, so later spans need only pointer arithmetic.
      const D3D12_RANGE none{0, 0};
      void* mapped = nullptr;
      if (HRESULT r = c.resource->Map(0, &none, &mapped); FAILED(r)) {
        return std::unexpected(hresult_error("ID3D12Resource::Map (staging)", r));
      }
      c.mapped = static_cast<std::uint8_t*>(mapped);
      staging_current_ = std::move(c);
    }
  }
  StagingChunk& c = *staging_current_;
  const std::uint64_t offset = align_up(c.used, kStagingAlignment);
  c.used = offset + size;
  return StagingSpan{c.resource.get(), offset, c.mapped + offset};
}

// Opens the upload list at the first write after a submission. Each opening raises upload_serial_,
// and a buffer stamped with that number has copies on this very list; finish_writes_to uses that
// to see whether there is anything to flush.
Result<ID3D12GraphicsCommandList*> D3D12Device::upload_list() {
  if (!upload_) {
    upload_ = LOAM_TRY(take_recorder());
    ++upload_serial_;
  }
  return upload_->list.get();
}

// Records the copy before its bytes exist and returns where to put them. That works because the
// GPU reads the staging memory only on execution, so the caller must keep queue_mutex_ until the
// bytes are written.
Result<std::uint8_t*> D3D12Device::stage_buffer_copy(D3D12Buffer& target, std::uint64_t offset, std::size_t size) {
  const StagingSpan span = LOAM_TRY(reserve_staging(size));
  ID3D12GraphicsCommandList* list = LOAM_TRY(upload_list());
  // No barrier is needed: a buffer in the common state is promoted to a copy destination by its
  // first use, and a readback buffer is in that state for good.
  list->CopyBufferRegion(target.resource.get(), offset, span.resource, span.offset, size);
  target.upload_serial = upload_serial_;
  return span.bytes;
}

Result<void> D3D12Device::stage_buffer_write(D3D12Buffer& target, std::uint64_t offset,
                                             std::span<const std::uint8_t> data) {
  std::lock_guard lock(queue_mutex_);
  std::uint8_t* staged = LOAM_TRY(stage_buffer_copy(target, offset, data.size()));
  std::memcpy(staged, data.data(), data.size());
  return {};
}

// Lets map_read see writes that no submission has carried yet. A buffer whose serial is not that
// of the open list has nothing pending there, and the call returns at once. Otherwise the whole
// list runs, with the writes to other buffers on it, and the call blocks until the queue is empty.
Result<void> D3D12Device::finish_writes_to(const D3D12Buffer& buffer) {
  std::lock_guard lock(queue_mutex_);
  if (!upload_ || buffer.upload_serial != upload_serial_) return {};
  Recorder upload = std::move(*upload_);
  upload_.reset();
  if (HRESULT r = upload.list->Close(); FAILED(r)) return std::unexpected(hresult_error("Close", r));
  ID3D12CommandList* lists[] = {upload.list.get()};
  queue->ExecuteCommandLists(1, lists);
  // Outside the numbered submissions: the queue is simply drained.
  wait_idle_locked();
  // The drained queue has finished with the allocator, so the recorder can go straight back
  // without passing through the garbage.
  recycle(std::move(upload));
  return {};
}

void D3D12Device::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  auto written = stage_buffer_write(static_cast<D3D12Buffer&>(backend::impl(buffer)), offset, data);
  // This call has no way to return an error, so a failed staging ends in fatal; the other queue
  // writes do the same.
  if (!written) fatal(fmt::format("cannot stage a GPU buffer write: {}", written.error().to_string()));
}

void D3D12Device::write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t threads) {
  // Held until the bytes are in: no submission can take the recorded copies before then.
  std::lock_guard lock(queue_mutex_);
  backend::write_staged(writes, threads, [&](const Queue::BufferWrite& write) {
    auto staged = stage_buffer_copy(static_cast<D3D12Buffer&>(backend::impl(*write.buffer)), write.offset,
                                    static_cast<std::size_t>(write.bytes()));
    if (!staged) fatal(fmt::format("cannot stage a GPU buffer write: {}", staged.error().to_string()));
    return *staged;
  });
}

// Copies row by row, because the caller's bytes_per_row and the staging pitch differ in general.
// Sizes count in blocks: a width of 10 texels in 4x4 blocks of 8 bytes gives 3 blocks, or 24 bytes
// a row, and a height of 10 gives 3 rows.
void D3D12Device::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                                const TexelCopyBufferLayout& layout, const Extent3d& size) {
  const auto& target = static_cast<const D3D12Texture&>(backend::impl(destination.texture));
  const TexelBlock block = texture_format_block(target.format);
  const std::size_t row = std::size_t{(size.width + block.width - 1) / block.width} * block.bytes;
  const std::uint32_t rows = (size.height + block.height - 1) / block.height;
  // Zero means that the images follow each other without spare rows. Otherwise the value counts
  // texel rows and is turned into block rows.
  const std::size_t rows_per_image = layout.rows_per_image == 0 ? rows : layout.rows_per_image / block.height;
  const std::uint8_t* source = data.data() + layout.offset;
  stage_texture_write(destination, size, [&](std::uint8_t* out, std::uint32_t pitch) {
    for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
      for (std::uint32_t y = 0; y < rows; ++y) {
        std::memcpy(out, source + (z * rows_per_image + y) * std::size_t{layout.bytes_per_row}, row);
        out += pitch;
      }
    }
  });
}

void D3D12Device::write_texture_with(const TexelCopyTextureInfo& destination, const TexelCopyBufferLayout& layout,
                                     const Extent3d& size, std::size_t bytes, const Queue::TexelFill& fill) {
  const auto& target = static_cast<const D3D12Texture&>(backend::impl(destination.texture));
  const std::size_t row = std::size_t{size.width} * texture_format_block(target.format).bytes;
  // Filled straight into the staging memory when its rows are tight; a 256-byte row pitch needs a copy.
  if (row % D3D12_TEXTURE_DATA_PITCH_ALIGNMENT == 0 && size.depth_or_array_layers == 1) {
    stage_texture_write(destination, size, [&](std::uint8_t* out, std::uint32_t pitch) {
      // The fill gets no more than the reserved rows, even if bytes is larger. A row of 64 texels
      // at 4 bytes is exactly 256, so the pitch equals the row and there are no gaps between rows.
      fill({out, std::min(bytes, pitch * std::size_t{size.height})});
    });
    return;
  }
  DeviceImpl::write_texture_with(destination, layout, size, bytes, fill);
}

// Reserves staging for all layers, lets write fill them and records one copy per layer. The
// callback gets rows at pitch, layers directly behind one another, and runs with queue_mutex_
// held, so it must not write to the queue itself.
void D3D12Device::stage_texture_write(const TexelCopyTextureInfo& destination, const Extent3d& size,
                                      const std::function<void(std::uint8_t* out, std::uint32_t pitch)>& write) {
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  auto& target = static_cast<D3D12Texture&>(backend::impl(destination.texture));
  const TexelBlock block = texture_format_block(target.format);
  const std::uint32_t rows = (size.height + block.height - 1) / block.height;
  const std::uint32_t row = (size.width + block.width - 1) / block.width * block.bytes;
  const auto pitch = static_cast<std::uint32_t>(align_up(row, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT));
  // Each layer's copy needs its own 512-byte aligned offset. Three rows at a pitch of 256 take 768
  // bytes, so layers lie 1024 apart; four rows take 1024 and need no gap.
  const std::uint64_t layer_bytes = align_up(std::uint64_t{pitch} * rows, kStagingAlignment);
  std::lock_guard lock(queue_mutex_);
  auto span = reserve_staging(layer_bytes * size.depth_or_array_layers);
  auto list = span ? upload_list() : std::unexpected(span.error());
  if (!list) fatal(fmt::format("cannot stage a GPU texture write: {}", list.error().to_string()));
  // Without gaps, or with a single layer, the layout the callback writes is already the one the
  // copies read, so the extra buffer is spared.
  if (layer_bytes == std::uint64_t{pitch} * rows || size.depth_or_array_layers == 1) {
    write(span->bytes, pitch);
  } else {
    // Layers start at aligned offsets: each is written on its own.
    std::vector<std::uint8_t> packed(std::size_t{pitch} * rows * size.depth_or_array_layers);
    write(packed.data(), pitch);
    for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
      std::memcpy(span->bytes + z * layer_bytes, packed.data() + std::size_t{z} * pitch * rows,
                  std::size_t{pitch} * rows);
    }
  }
  // The list relies on the texture being in its rest state here, and the second transition
  // restores it, so several writes to one texture can follow each other on the same list.
  transition(*list, target.resource, target.rest, D3D12_RESOURCE_STATE_COPY_DEST);
  for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
    D3D12_TEXTURE_COPY_LOCATION from{};
    from.pResource = span->resource;
    from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    from.PlacedFootprint.Offset = span->offset + z * layer_bytes;
    from.PlacedFootprint.Footprint = {resource_format(target.format, false), size.width, size.height, 1, pitch};
    D3D12_TEXTURE_COPY_LOCATION to{};
    to.pResource = target.resource;
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    // Textures have a single mip level, so the subresource index is simply the array layer.
    to.SubresourceIndex = destination.origin.z + z;
    (*list)->CopyTextureRegion(&to, destination.origin.x, destination.origin.y, 0, &from, nullptr);
  }
  transition(*list, target.resource, D3D12_RESOURCE_STATE_COPY_DEST, target.rest);
}

// ---- submission ----

void D3D12Device::submit(std::span<const CommandBuffer> command_buffers, SubmissionIndex index) {
  HRESULT failure = S_OK;
  {
    std::lock_guard lock(queue_mutex_);
    std::optional<Recorder> upload = std::exchange(upload_, std::nullopt);
    if (upload) {
      if (HRESULT r = upload->list->Close(); FAILED(r)) failure = r;
      // On their own: buffers the uploads promoted to copy destinations are back in their common
      // state when the frame's lists start.
      ID3D12CommandList* lists[] = {upload->list.get()};
      queue->ExecuteCommandLists(1, lists);
    }
    std::vector<ID3D12CommandList*> lists;
    for (const CommandBuffer& cb : command_buffers) lists.push_back(command_list_of(cb));
    if (!lists.empty()) queue->ExecuteCommandLists(static_cast<UINT>(lists.size()), lists.data());
    // Signalled behind the lists on the same queue, so fence_ reaches this value only when both
    // uploads and command buffers are done.
    if (HRESULT r = queue->Signal(fence_.get(), index.value); FAILED(r)) failure = r;
    submitted_ = index.value;
    // The chunk is retired even if it is partly filled, since the GPU now reads from it; the next
    // write starts in another one.
    if (staging_current_) {
      staging_current_->submission = index.value;
      staging_in_flight_.push_back(std::move(*staging_current_));
      staging_current_.reset();
    }
    if (upload) {
      // Pushed directly because defer would take queue_mutex_ a second time. std::function needs a
      // callable it can copy, and the shared pointer makes all copies refer to the one recorder.
      garbage_.push_back({index.value, [this, recorder = std::make_shared<Recorder>(std::move(*upload))] {
                            recycle(std::move(*recorder));
                          }});
    }
    // A frame loop never polls: what earlier submissions held is given back here once the GPU is
    // done with it.
    const UINT64 completed = completed_value(*fence_.get());
    // A removed device's fence reads all ones, which complete would take for every submission
    // being done, so this is caught first and reported instead.
    if (completed == std::numeric_limits<UINT64>::max()) {
      failure = DXGI_ERROR_DEVICE_REMOVED;
    } else {
      complete(completed);
    }
  }
  // Reported outside the queue lock: the report takes the front end's lock, which mapping holds
  // while it takes this one.
  if (FAILED(failure)) report_removed(failure);
}

// Waits for a submission, or with none given just looks at the fence, and then releases what has
// completed. The wait runs without queue_mutex_, so other threads can go on writing and
// submitting. A timeout returns an error and releases nothing.
Result<SubmissionIndex> D3D12Device::poll(std::optional<SubmissionIndex> wait_for, Timeout timeout) {
  std::uint64_t target = 0;
  {
    std::lock_guard lock(queue_mutex_);
    // A submission that was never made cannot complete; waiting for it would only time out.
    if (wait_for) target = std::min(wait_for->value, submitted_);
  }
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t completed = completed_value(*fence_.get());
  // The pause between looks at the fence doubles up to a millisecond: a short wait stays short, and a
  // frame's worth of waiting does not keep a core busy asking (under Wine each look and sleep is a
  // call into its server, which took half a core through a menu frame on a software driver).
  std::chrono::microseconds pause{50};
  // A removal ends the wait too, since all ones is above any target; the check after the loop
  // tells it apart from real completion.
  while (completed < target) {
    if (std::chrono::steady_clock::now() - start >= timeout) {
      return fail(fmt::format("submission {} did not complete within {} ms", target,
                              std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kMaxPollPause);
    completed = completed_value(*fence_.get());
  }
  if (completed == std::numeric_limits<UINT64>::max()) {
    report_removed(DXGI_ERROR_DEVICE_REMOVED);
    return fail("the Direct3D 12 device was removed");
  }
  std::lock_guard lock(queue_mutex_);
  complete(completed);
  return SubmissionIndex{completed};
}

// Drains the queue and releases what belongs to submissions already made. Entries deferred behind
// a still open upload list wait for submitted_ + 1 and stay until the destructor.
void D3D12Device::destroy() {
  std::lock_guard lock(queue_mutex_);
  wait_idle_locked();
  complete(submitted_);
}

// Presents under the queue lock, since a swap chain's Present works on the queue that submit also
// uses.
HRESULT D3D12Device::present(IDXGISwapChain3& swap_chain, UINT sync_interval) {
  HRESULT r;
  {
    std::lock_guard lock(queue_mutex_);
    r = swap_chain.Present(sync_interval, 0);
  }
  // The device is asked as well, so a removal is reported even when Present itself returned
  // something else.
  if (removed()) r = DXGI_ERROR_DEVICE_REMOVED;
  if (r == DXGI_ERROR_DEVICE_REMOVED || r == DXGI_ERROR_DEVICE_RESET || r == DXGI_ERROR_DEVICE_HUNG) {
    report_removed(r);
  }
  return r;
}

// ---- buffers ----

D3D12Buffer::~D3D12Buffer() {
  // The body is empty on purpose: the lambda owns the reference, which falls when complete erases
  // the entry.
  device.defer([resource = std::move(resource)] {});
}

// Maps a buffer made with MapRead, after running writes to it that are still on the open upload
// list. Copies from command buffers already submitted are not waited for here; the caller polls
// for those first.
Result<std::span<const std::uint8_t>> D3D12Buffer::map_read() {
  if (memory != MemoryKind::Readback) return fail("the buffer's memory is not host-visible");
  LOAM_TRY(device.finish_writes_to(*this));
  const D3D12_RANGE all{0, static_cast<SIZE_T>(size)};
  void* mapped = nullptr;
  if (HRESULT r = resource->Map(0, &all, &mapped); FAILED(r)) {
    return std::unexpected(hresult_error("ID3D12Resource::Map", r));
  }
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped), size);
}

void D3D12Buffer::unmap() {
  // An empty written range tells Direct3D that the CPU changed nothing.
  const D3D12_RANGE none{0, 0};
  resource->Unmap(0, &none);
}

Result<std::unique_ptr<backend::BufferImpl>> D3D12Device::create_buffer(const BufferDescriptor& d,
                                                                        std::span<const std::uint8_t> contents) {
  auto b = std::make_unique<D3D12Buffer>(*this);
  // The requested size is kept beside the padded one, since mapping and the storage views go by
  // it. A size of 300 is padded to 512, and a size of 0 counts as 4 and becomes 256.
  b->size = d.size;
  // Constant buffer views cover whole 256-byte blocks; an empty buffer still needs memory.
  b->padded = align_up(std::max<std::uint64_t>(d.size, 4), D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT);
  b->memory = contains(d.usage, BufferUsage::MapRead) ? MemoryKind::Readback : MemoryKind::Device;
  const D3D12_HEAP_PROPERTIES heap =
      heap_properties(b->memory == MemoryKind::Readback ? D3D12_HEAP_TYPE_READBACK : D3D12_HEAP_TYPE_DEFAULT);
  // Unordered access is not allowed on a readback heap, so the flag is given only to device
  // memory.
  const D3D12_RESOURCE_FLAGS flags = contains(d.usage, BufferUsage::Storage) && b->memory == MemoryKind::Device
                                         ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS
                                         : D3D12_RESOURCE_FLAG_NONE;
  const D3D12_RESOURCE_DESC desc = buffer_desc(b->padded, flags);
  // Direct3D requires a readback resource to start as a copy destination and to stay so.
  const D3D12_RESOURCE_STATES state =
      b->memory == MemoryKind::Readback ? D3D12_RESOURCE_STATE_COPY_DEST : D3D12_RESOURCE_STATE_COMMON;
  if (HRESULT r = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                  IID_PPV_ARGS(b->resource.put()));
      FAILED(r)) {
    return std::unexpected(hresult_error("CreateCommittedResource", r));
  }
  // The contents travel like any queue write, so they are in place before the next submission's
  // command buffers run.
  if (!contents.empty()) LOAM_TRY(stage_buffer_write(*b, 0, contents));
  return b;
}

// ---- textures and views ----

D3D12Texture::~D3D12Texture() {
  // A texture with an empty owned only points at its resource and has nothing to release.
  if (owned) device.defer([resource = std::move(owned)] {});
}

Result<std::unique_ptr<backend::TextureImpl>> D3D12Device::create_texture(const TextureDescriptor& d) {
  if (dxgi_format(d.format) == DXGI_FORMAT_UNKNOWN) {
    return fail(fmt::format("Direct3D 12 has no texture format {}", texture_format_name(d.format)));
  }
  auto t = std::make_unique<D3D12Texture>(*this);
  t->format = d.format;
  t->size = d.size;
  t->usage = d.usage;
  const bool depth = texture_format_has_depth(d.format) || texture_format_has_stencil(d.format);
  const bool sampled = contains(d.usage, TextureUsage::TextureBinding);
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = d.size.width;
  desc.Height = d.size.height;
  desc.DepthOrArraySize = static_cast<UINT16>(d.size.depth_or_array_layers);
  desc.MipLevels = 1;
  // Sampled depth formats turn typeless here, while the views keep naming the typed format.
  desc.Format = resource_format(d.format, sampled);
  // A texture viewed in the other encoding of its format is made typeless.
  if (std::any_of(d.view_formats.begin(), d.view_formats.end(), [&](TextureFormat f) { return f != d.format; })) {
    switch (desc.Format) {
      case DXGI_FORMAT_R8G8B8A8_UNORM:
      case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: desc.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS; break;
      case DXGI_FORMAT_B8G8R8A8_UNORM:
      case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: desc.Format = DXGI_FORMAT_B8G8R8A8_TYPELESS; break;
      default: break;
    }
  }
  desc.SampleDesc.Count = d.sample_count;
  desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
  if (contains(d.usage, TextureUsage::RenderAttachment)) {
    desc.Flags |= depth ? D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  }
  if (contains(d.usage, TextureUsage::StorageBinding)) desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
  // Remembered with the texture, as every later transition starts from this state and ends in it.
  t->rest = rest_state(d.format, d.usage);
  const D3D12_HEAP_PROPERTIES heap = heap_properties(D3D12_HEAP_TYPE_DEFAULT);
  if (HRESULT r = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, t->rest, nullptr,
                                                  IID_PPV_ARGS(t->owned.put()));
      FAILED(r)) {
    return std::unexpected(
        hresult_error(fmt::format("CreateCommittedResource ({})", texture_format_name(d.format)), r));
  }
  t->resource = t->owned.get();
  return t;
}

D3D12TextureView::~D3D12TextureView() {
  // A pass recorded with the slots may not have run yet.
  device.defer([d = &device, rtv = rtv, dsv = dsv] {
    if (rtv) d->rtv_slots.give(*rtv);
    if (dsv) d->dsv_slots.give(*dsv);
  });
}

// Makes the views that the texture's usage allows, not only the one a caller is about to need.
// Render target and depth descriptors are written now; for shader access only the description is
// kept. If a later step fails, the half-made view's destructor gives back a slot already taken.
Result<std::unique_ptr<backend::TextureViewImpl>> D3D12Texture::create_view(const backend::ResolvedViewDescriptor& d) {
  auto v = std::make_unique<D3D12TextureView>(device);
  v->texture = this;
  v->format = d.format;
  v->size = size;
  const bool depth = texture_format_has_depth(d.format) || texture_format_has_stencil(d.format);
  // A plain 2D view reaches only layer 0, so a 2D view of one layer in a larger texture, say layer
  // 3 of 6, is made as an array view of that one slice.
  const bool array =
      d.dimension != TextureViewDimension::D2 || d.base_array_layer != 0 || size.depth_or_array_layers > 1;
  if (contains(usage, TextureUsage::RenderAttachment)) {
    if (depth) {
      v->dsv = LOAM_TRY(device.dsv_slots.take());
      D3D12_DEPTH_STENCIL_VIEW_DESC desc{};
      desc.Format = dxgi_format(d.format);
      if (array) {
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.FirstArraySlice = d.base_array_layer;
        desc.Texture2DArray.ArraySize = d.array_layer_count;
      } else {
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
      }
      device.device->CreateDepthStencilView(resource, &desc, *v->dsv);
    } else {
      v->rtv = LOAM_TRY(device.rtv_slots.take());
      D3D12_RENDER_TARGET_VIEW_DESC desc{};
      desc.Format = dxgi_format(d.format);
      if (array) {
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.FirstArraySlice = d.base_array_layer;
        desc.Texture2DArray.ArraySize = d.array_layer_count;
      } else {
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
      }
      device.device->CreateRenderTargetView(resource, &desc, *v->rtv);
    }
  }
  if (contains(usage, TextureUsage::TextureBinding)) {
    D3D12_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = shader_view_format(d.format);
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    switch (d.dimension) {
      case TextureViewDimension::Cube:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
        desc.TextureCube.MipLevels = 1;
        break;
      case TextureViewDimension::CubeArray:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
        desc.TextureCubeArray.MipLevels = 1;
        desc.TextureCubeArray.First2DArrayFace = d.base_array_layer;
        // Counts whole cubes of six faces: 12 layers make 2 cubes.
        desc.TextureCubeArray.NumCubes = d.array_layer_count / 6;
        break;
      case TextureViewDimension::D2Array:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.MipLevels = 1;
        desc.Texture2DArray.FirstArraySlice = d.base_array_layer;
        desc.Texture2DArray.ArraySize = d.array_layer_count;
        break;
      default:
        if (array) {
          desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
          desc.Texture2DArray.MipLevels = 1;
          desc.Texture2DArray.FirstArraySlice = d.base_array_layer;
          desc.Texture2DArray.ArraySize = d.array_layer_count;
        } else {
          desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
          desc.Texture2D.MipLevels = 1;
        }
    }
    // Not yet a descriptor: create_bind_group writes one into the shader-visible heap from this.
    // An empty srv marks a texture without TextureBinding, which a bind group refuses.
    v->srv = desc;
  }
  return v;
}

// ---- samplers and bind groups ----

Result<std::unique_ptr<backend::SamplerImpl>> D3D12Device::create_sampler(const SamplerDescriptor& d) {
  auto s = std::make_unique<D3D12Sampler>(*this);
  s->desc.Filter = filter(d);
  s->desc.AddressU = address_mode(d.address_mode_u);
  s->desc.AddressV = address_mode(d.address_mode_v);
  s->desc.AddressW = address_mode(d.address_mode_w);
  // Kept within the 1 to 16 that Direct3D accepts, so 0 becomes 1 and 32 becomes 16.
  s->desc.MaxAnisotropy = std::clamp<UINT>(d.max_anisotropy, 1, 16);
  s->desc.ComparisonFunc = d.compare ? comparison_func(*d.compare) : D3D12_COMPARISON_FUNC_NEVER;
  s->desc.MinLOD = d.lod_min_clamp;
  s->desc.MaxLOD = d.lod_max_clamp;
  return s;
}

// Splits the entries by how they are bound: samplers and views go to their separate heaps, uniform
// buffers are bound by address.
Result<std::unique_ptr<backend::BindGroupLayoutImpl>> D3D12Device::create_bind_group_layout(
    const BindGroupLayoutDescriptor& d) {
  auto l = std::make_unique<D3D12BindGroupLayout>(*this);
  for (const BindGroupLayoutEntry& e : d.entries) {
    if (e.sampler) {
      l->samplers.push_back(e);
    } else if (e.buffer && e.buffer->type == BufferBindingType::Uniform) {
      l->uniforms.push_back(e);
    } else {
      l->views.push_back(e);
    }
  }
  // Sorting fixes which place each binding gets, whatever order the caller listed them in. Views
  // at bindings 4, 1 and 2 take descriptors 0, 1 and 2 for bindings 1, 2 and 4, and
  // create_bind_group walks the same order.
  const auto by_binding = [](const BindGroupLayoutEntry& a, const BindGroupLayoutEntry& b) {
    return a.binding < b.binding;
  };
  std::sort(l->views.begin(), l->views.end(), by_binding);
  std::sort(l->samplers.begin(), l->samplers.end(), by_binding);
  std::sort(l->uniforms.begin(), l->uniforms.end(), by_binding);
  return l;
}

// The writers go at once, so a growing heap no longer refills a dead group. The ranges come back
// only through defer, because submitted work may still read them.
D3D12BindGroup::~D3D12BindGroup() {
  if (views) device.views.forget(*views);
  if (samplers) device.samplers.forget(*samplers);
  device.defer(
      [d = &device, views = views, view_count = view_count, samplers = samplers, sampler_count = sampler_count] {
        if (views) d->views.give(*views, view_count);
        if (samplers) d->samplers.give(*samplers, sampler_count);
      });
}

// Checks every entry against the layout before taking a range of descriptors. Should the samplers
// fail after the views were taken, the destructor of g gives the view range back.
Result<std::unique_ptr<backend::BindGroupImpl>> D3D12Device::create_bind_group(const BindGroupDescriptor& d) {
  const auto& layout = static_cast<const D3D12BindGroupLayout&>(backend::impl(d.layout));
  auto g = std::make_unique<D3D12BindGroup>(*this);
  // Looks a binding up among the caller's entries. The first match counts, and null means that the
  // binding is missing; entries the layout does not know are ignored.
  const auto resource_of = [&](std::uint32_t binding) -> const BindingResource* {
    for (const BindGroupEntry& e : d.entries) {
      if (e.binding == binding) return &e.resource;
    }
    return nullptr;
  };
  for (const BindGroupLayoutEntry& e : layout.uniforms) {
    const BindingResource* resource = resource_of(e.binding);
    const auto* buffer = resource != nullptr ? std::get_if<Buffer>(resource) : nullptr;
    if (buffer == nullptr) return fail(fmt::format("binding {} has no uniform buffer", e.binding));
    // Uniform buffers take no descriptor: the group stores the address of the buffer's first byte,
    // in the sorted order of the layout.
    g->uniforms.push_back(static_cast<const D3D12Buffer&>(backend::impl(*buffer)).resource->GetGPUVirtualAddress());
  }
  if (!layout.views.empty()) {
    std::vector<const BindingResource*> resources;
    for (const BindGroupLayoutEntry& e : layout.views) {
      const BindingResource* resource = resource_of(e.binding);
      if (resource == nullptr) return fail(fmt::format("binding {} has no resource", e.binding));
      if (const auto* view = std::get_if<TextureView>(resource)) {
        if (!static_cast<const D3D12TextureView&>(backend::impl(*view)).srv) {
          return fail(fmt::format("binding {}: the texture is not made for binding", e.binding));
        }
      } else if (!std::holds_alternative<Buffer>(*resource)) {
        return fail(fmt::format("binding {}: a sampler where the layout has a view", e.binding));
      }
      resources.push_back(resource);
    }
    // Each descriptor is made from what the writer holds, so that a larger heap can be filled again
    // however long the group lives.
    struct ViewSource {
      Com<ID3D12Resource> owned;
      ID3D12Resource* resource = nullptr;
      D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
      std::optional<D3D12_UNORDERED_ACCESS_VIEW_DESC> uav;
    };
    std::vector<ViewSource> sources;
    for (std::size_t i = 0; i < resources.size(); ++i) {
      ViewSource& source = sources.emplace_back();
      if (const auto* view = std::get_if<TextureView>(resources[i])) {
        const auto& v = static_cast<const D3D12TextureView&>(backend::impl(*view));
        source.owned = v.texture->owned;
        source.resource = v.texture->resource;
        // Copied by value, so the writer does not depend on the view object outliving this call.
        source.srv = *v.srv;
        continue;
      }
      const auto& b = static_cast<const D3D12Buffer&>(backend::impl(std::get<Buffer>(*resources[i])));
      source.owned = b.resource;
      source.resource = b.resource.get();
      if (layout.views[i].buffer->type == BufferBindingType::ReadOnlyStorage) {
        source.srv.Format = DXGI_FORMAT_R32_TYPELESS;
        source.srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        source.srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        // Raw views count 32-bit words, so 64 bytes give 16 elements, and a tail shorter than a
        // word is out of the shader's reach.
        source.srv.Buffer.NumElements = static_cast<UINT>(b.size / 4);
        source.srv.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_RAW;
      } else {
        D3D12_UNORDERED_ACCESS_VIEW_DESC& desc = source.uav.emplace();
        desc.Format = DXGI_FORMAT_R32_TYPELESS;
        desc.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        desc.Buffer.NumElements = static_cast<UINT>(b.size / 4);
        desc.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_RAW;
      }
    }
    // Set before the range is taken, because the destructor needs the count to give back the right
    // length.
    g->view_count = static_cast<UINT>(layout.views.size());
    // The writer owns the sources, indexed in step with the layout's sorted views, and runs once
    // now and again whenever the heap grows.
    g->views = LOAM_TRY(views.take(
        g->view_count, [d = device.get(), sources = std::move(sources)](UINT i, D3D12_CPU_DESCRIPTOR_HANDLE slot) {
          const ViewSource& source = sources[i];
          if (source.uav) {
            d->CreateUnorderedAccessView(source.resource, nullptr, &*source.uav, slot);
          } else {
            d->CreateShaderResourceView(source.resource, &source.srv, slot);
          }
        }));
  }
  if (!layout.samplers.empty()) {
    std::vector<const D3D12Sampler*> chosen;
    for (const BindGroupLayoutEntry& e : layout.samplers) {
      const BindingResource* resource = resource_of(e.binding);
      const auto* sampler = resource != nullptr ? std::get_if<Sampler>(resource) : nullptr;
      if (sampler == nullptr) return fail(fmt::format("binding {} has no sampler", e.binding));
      chosen.push_back(&static_cast<const D3D12Sampler&>(backend::impl(*sampler)));
    }
    g->sampler_count = static_cast<UINT>(layout.samplers.size());
    // The descriptions are copied for the writer, which may run long after the sampler objects are
    // gone.
    std::vector<D3D12_SAMPLER_DESC> descs;
    for (const D3D12Sampler* sampler : chosen) descs.push_back(sampler->desc);
    g->samplers = LOAM_TRY(samplers.take(
        g->sampler_count, [d = device.get(), descs = std::move(descs)](UINT i, D3D12_CPU_DESCRIPTOR_HANDLE slot) {
          d->CreateSampler(&descs[i], slot);
        }));
  }
  return g;
}

// ---- shader modules ----

Result<std::unique_ptr<backend::ShaderModuleImpl>> D3D12Device::create_shader_module(std::string_view label,
                                                                                     const RegisteredShader& shader) {
  auto m = std::make_unique<D3D12ShaderModule>(*this);
  const DxbcSource& source = instance.options.dxbc;
  for (const ShaderEntryPoint& entry : shader.reflection.entry_points) {
    // The caller's own DXBC first; a shader it has none for is the shader build's.
    std::span<const std::uint8_t> code = source ? source(shader, entry) : std::span<const std::uint8_t>{};
    if (code.empty()) code = registered_dxbc(shader, entry);
    if (code.empty()) return fail(fmt::format("shader \"{}\" has no DXBC for entry point {}", label, entry.name));
    m->dxbc.emplace(entry.name, std::vector<std::uint8_t>(code.begin(), code.end()));
  }
  return m;
}

}  // namespace d3d12
}  // namespace loam::gpu
