// Direct3D 12 takes every embedded shader: for each WGSL file of the program, each pair of its vertex
// and fragment entry points whose stage values meet gets a root signature made from the reflection
// and a graphics pipeline state, as the Direct3D 12 back end makes them, and draws once with every
// binding filled. The runtime under Wine makes the GPU's own pipeline only at the first draw and
// skips a draw whose pipeline fails, so the draw covers the target and reads back what the fragment
// stage wrote over a clear colour no shader gives.

#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#include <initguid.h>
// initguid.h first: the interface IDs are defined in this file.
#include <d3d12.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "d3d12_test_objects.h"
#include "embedded_shaders.h"
#include "gpu/shader_registry.h"

namespace {

using loam::gpu::ShaderBinding;
using loam::gpu::ShaderEntryPoint;
using loam::gpu::ShaderEntryStage;
using loam::gpu::ShaderRegisterClass;

using loam::d3d12_test::buffer_desc;
using loam::d3d12_test::Com;
using loam::d3d12_test::heap;

// Copying the bytes works at any alignment, which a cast to an integer pointer would not promise.
// The value is read in the machine's own byte order, and the caller must leave at least four bytes
// after `at`.
std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The semantics ("TEXCOORD3", "SV_Position0") of a signature chunk of a container.
std::set<std::string> signature(std::span<const std::uint8_t> dxbc, const char (&code)[5]) {
  // A set, because `meets` only asks whether a semantic is present. A container without the wanted
  // chunk gives an empty set rather than an error.
  std::set<std::string> out;
  // The container's header holds the number of chunks at byte 28, followed from byte 32 by one
  // four-byte offset per chunk, counted from the start of the container.
  const std::uint32_t chunks = read32(dxbc, 28);
  for (std::uint32_t i = 0; i < chunks; ++i) {
    const std::uint32_t at = read32(dxbc, 32 + 4 * i);
    // Four bytes are compared, not five: the code in the file has no terminating zero, while the
    // string literal passed in does.
    if (std::memcmp(dxbc.data() + at, code, 4) != 0) continue;
    // A chunk opens with its four-byte code and its four-byte size, so the contents start 8 bytes
    // in. Offsets inside the chunk count from there, which is why the rest of the loop reads from
    // this subspan.
    const std::span<const std::uint8_t> chunk = dxbc.subspan(at + 8, read32(dxbc, at + 4));
    const std::uint32_t count = read32(chunk, 0);
    for (std::uint32_t e = 0; e < count; ++e) {
      // The elements follow an 8-byte head and take 24 bytes each, so element 2 starts at byte 56.
      // Its first field is the offset of a zero-terminated name and its second the semantic index:
      // "TEXCOORD" with index 3 becomes "TEXCOORD3".
      const std::size_t element = 8 + 24 * e;
      const char* name = reinterpret_cast<const char*>(chunk.data() + read32(chunk, element));
      out.insert(std::string(name) + std::to_string(read32(chunk, element + 4)));
    }
  }
  return out;
}

// The test runs one way: every TEXCOORD the fragment stage reads must be written by the vertex
// stage, while outputs that nobody reads do no harm. A fragment stage without such inputs
// therefore meets every vertex stage.
bool meets(const ShaderEntryPoint& vertex, const ShaderEntryPoint& fragment) {
  const std::set<std::string> outputs = signature(vertex.dxbc, "OSGN");
  for (const std::string& input : signature(fragment.dxbc, "ISGN")) {
    // Semantics of other names, such as SV_Position0, are passed over. If the fragment stage reads
    // TEXCOORD0 and TEXCOORD1 and the vertex stage writes only TEXCOORD0, the second one ends the
    // search with false.
    if (input.starts_with("TEXCOORD") && !outputs.contains(input)) return false;
  }
  return true;
}

DXGI_FORMAT vertex_format(const loam::gpu::ShaderValue& v) {
  static constexpr DXGI_FORMAT kFloat[] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT,
                                           DXGI_FORMAT_R32G32B32A32_FLOAT};
  static constexpr DXGI_FORMAT kUint[] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_R32G32B32_UINT,
                                          DXGI_FORMAT_R32G32B32A32_UINT};
  static constexpr DXGI_FORMAT kSint[] = {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_R32G32B32_SINT,
                                          DXGI_FORMAT_R32G32B32A32_SINT};
  // The component count must be 1 to 4. Zero would wrap round to a huge index.
  const std::size_t i = v.components - 1;
  // Any scalar type other than U32 and I32 gets a float format.
  return v.type == loam::gpu::ScalarType::U32 ? kUint[i] : v.type == loam::gpu::ScalarType::I32 ? kSint[i] : kFloat[i];
}

// One table per group for its buffers and textures and one for its samplers, every binding a range of
// one register in the group's space.
struct Table {
  // Samplers live in a heap type of their own, and a descriptor table cannot mix them with views,
  // so each table is wholly one or the other.
  bool samplers = false;
  // The order here is also the order of the descriptors: `root_signature` appends the ranges in
  // it, and `Draws::draw` writes the descriptors in it.
  std::vector<ShaderBinding> bindings{};
};

// The position of a table in the result is its root parameter index. With a buffer and a sampler
// in group 0 and a texture in group 2, the result is three tables: the views of group 0, its
// samplers, then the views of group 2. Only groups 0 to 3 are looked at.
std::vector<Table> tables_of(const std::vector<ShaderBinding>& bindings) {
  std::vector<Table> out;
  for (const std::uint32_t group : {0u, 1u, 2u, 3u}) {
    for (const bool samplers : {false, true}) {
      Table t{.samplers = samplers};
      for (const ShaderBinding& b : bindings) {
        if (b.group == group && (b.register_class == ShaderRegisterClass::S) == samplers) t.bindings.push_back(b);
      }
      // Empty tables are dropped, so a group number can't be used as a root parameter index.
      if (!t.bindings.empty()) out.push_back(t);
    }
  }
  return out;
}

// `message` is filled only when serialising fails and the runtime supplies a text; a failure to
// create the root signature itself leaves it as it was.
HRESULT root_signature(ID3D12Device* device, const std::vector<Table>& tables, ID3D12RootSignature** out,
                       std::string& message) {
  // The root parameters below hold bare pointers into these lists, so all the lists are complete
  // before the second loop takes any pointer, and they stay alive until the signature is
  // serialised.
  std::vector<std::vector<D3D12_DESCRIPTOR_RANGE>> ranges;
  for (const Table& t : tables) {
    std::vector<D3D12_DESCRIPTOR_RANGE>& list = ranges.emplace_back();
    for (const ShaderBinding& b : t.bindings) {
      D3D12_DESCRIPTOR_RANGE range{};
      // A class that is none of B, T and S becomes an unordered access range.
      range.RangeType = b.register_class == ShaderRegisterClass::B   ? D3D12_DESCRIPTOR_RANGE_TYPE_CBV
                        : b.register_class == ShaderRegisterClass::T ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV
                        : b.register_class == ShaderRegisterClass::S ? D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER
                                                                     : D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
      range.NumDescriptors = 1;
      range.BaseShaderRegister = b.register_index;
      range.RegisterSpace = b.register_space;
      // Each range starts right behind the one before it, so the descriptors of a table lie side
      // by side in binding order. `Draws::draw` relies on this when it moves its handles one step
      // per binding.
      range.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
      list.push_back(range);
    }
  }
  std::vector<D3D12_ROOT_PARAMETER> parameters;
  for (const auto& list : ranges) {
    D3D12_ROOT_PARAMETER p{};
    p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    p.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(list.size());
    p.DescriptorTable.pDescriptorRanges = list.data();
    p.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    parameters.push_back(p);
  }
  D3D12_ROOT_SIGNATURE_DESC desc{};
  desc.NumParameters = static_cast<UINT>(parameters.size());
  desc.pParameters = parameters.data();
  // Without this flag, a pipeline whose vertex stage takes an input layout would be refused with
  // this root signature.
  desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
  Com<ID3DBlob> blob;
  Com<ID3DBlob> error;
  const HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob.p, &error.p);
  if (FAILED(hr)) {
    if (error.p != nullptr) message.assign(static_cast<const char*>(error->GetBufferPointer()), error->GetBufferSize());
    return hr;
  }
  return device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                     reinterpret_cast<void**>(out));
}

// Every texture and target is 4 by 4 with one mip level. That lets one footprint serve every copy,
// and makes a subresource index equal to the layer number.
D3D12_RESOURCE_DESC texture_desc(DXGI_FORMAT format, UINT16 layers, D3D12_RESOURCE_FLAGS flags) {
  D3D12_RESOURCE_DESC d{};
  d.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  d.Width = 4;
  d.Height = 4;
  d.DepthOrArraySize = layers;
  d.MipLevels = 1;
  d.Format = format;
  d.SampleDesc.Count = 1;
  d.Flags = flags;
  return d;
}

constexpr DXGI_FORMAT kTargetFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr DXGI_FORMAT kDepthFormat = DXGI_FORMAT_D32_FLOAT;
// 65536 bytes is the largest range a constant buffer view can cover, so the views cut from this
// buffer are capped at it.
constexpr UINT64 kUniformSize = 65536;
// Rows in a buffer that a texture is copied to or from must start at multiples of this. Four
// texels fill only 16 bytes of each row, and the rest is padding.
constexpr UINT kPitch = D3D12_TEXTURE_DATA_PITCH_ALIGNMENT;
// The target's clear colour, which no shader writes from the inputs below.
constexpr std::uint8_t kUntouched[4] = {0x11, 0x22, 0x33, 0x44};
// Every texel of every texture: opaque, so that no shader discards it.
constexpr std::uint8_t kTexel[4] = {0xC0, 0xA0, 0x80, 0xFF};

// Three vertices of `inputs` whose triangle covers the target where a matrix of the uniform buffer
// (the identity) places them: the first input is the position, each further four-float input a
// column of the identity (an instance's model matrix), other floats 1 and integers 0.
std::vector<float> vertex_data(const std::vector<loam::gpu::ShaderValue>& inputs, UINT stride) {
  // One oversized triangle covers the whole clip square: its long edge runs from (3, -1) to (-1,
  // 3) and passes through the corner (1, 1).
  static constexpr float kCorners[3][2] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  std::vector<float> out(3 * stride / 4, 0.0f);
  for (std::size_t v = 0; v < 3; ++v) {
    // The write position restarts at the vertex's own offset. The inputs are packed without gaps,
    // as the input layout in `pipeline` packs them, so the same stride has to be used in both
    // places.
    std::size_t at = v * stride / 4;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const loam::gpu::ShaderValue& in = inputs[i];
      for (std::uint32_t c = 0; c < in.components; ++c) {
        float value = 1.0f;
        if (in.type != loam::gpu::ScalarType::F32) {
          // Zero has the same bits as a float and as an integer, so integer inputs can share this
          // float array.
          value = 0.0f;
        } else if (i == 0) {
          // x and y come from the corner table, z is 0.5, inside the depth range of 0 to 1, and w
          // is 1. A position with fewer components takes just the first of these.
          value = c < 2 ? kCorners[v][c] : c == 2 ? 0.5f : 1.0f;
        } else if (in.components == 4) {
          // The first four-float input after the position becomes 1, 0, 0, 0, the next 0, 1, 0, 0,
          // and so on. A fifth one starts over with 1, 0, 0, 0.
          value = c == columns % 4 ? 1.0f : 0.0f;
        }
        out[at++] = value;
      }
      if (in.type == loam::gpu::ScalarType::F32 && i != 0 && in.components == 4) ++columns;
    }
  }
  return out;
}

// What every draw reads and writes: a target with depth, a uniform buffer starting with the identity
// matrix and then all ones and a small one of ones after -1, one opaque texture of each kind the shaders
// sample, the vertices, and the heaps and queue.
class Draws {
 public:
  // Must succeed once before the first `draw`. It stops at the first failing call and returns its
  // result, leaving the later members empty. The device is kept as a plain pointer, so the caller
  // has to keep it alive as long as this object.
  HRESULT create(ID3D12Device* device) {
    device_ = device;
    const D3D12_HEAP_PROPERTIES on_gpu = heap(D3D12_HEAP_TYPE_DEFAULT);
    const D3D12_HEAP_PROPERTIES upload = heap(D3D12_HEAP_TYPE_UPLOAD);
    const D3D12_HEAP_PROPERTIES readback = heap(D3D12_HEAP_TYPE_READBACK);
    const D3D12_RESOURCE_DESC target = texture_desc(kTargetFormat, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    const D3D12_RESOURCE_DESC depth = texture_desc(kDepthFormat, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    const D3D12_RESOURCE_DESC flat = texture_desc(DXGI_FORMAT_R8G8B8A8_UNORM, 1, D3D12_RESOURCE_FLAG_NONE);
    const D3D12_RESOURCE_DESC cube = texture_desc(DXGI_FORMAT_R8G8B8A8_UNORM, 6, D3D12_RESOURCE_FLAG_NONE);
    const D3D12_RESOURCE_DESC uint = texture_desc(DXGI_FORMAT_R8G8B8A8_UINT, 1, D3D12_RESOURCE_FLAG_NONE);
    const D3D12_RESOURCE_DESC uniform = buffer_desc(kUniformSize);
    const D3D12_RESOURCE_DESC results = buffer_desc(4 * kPitch);
    // Room for three vertices, so a stride can be at most 1365 bytes.
    const D3D12_RESOURCE_DESC vertices = buffer_desc(4096);
    const D3D12_RESOURCE_DESC texels = buffer_desc(4 * kPitch);
    const D3D12_RESOURCE_STATES readable =
        D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
    // The depth given here is the one `draw` clears to. The runtime can make a clear cheaper when
    // the two agree.
    D3D12_CLEAR_VALUE clear{};
    clear.Format = kDepthFormat;
    clear.DepthStencil.Depth = 1.0f;
    // The heap type dictates some of the states: a resource in an upload heap has to start as
    // generic read, and one in a readback heap as copy destination. The three sampled textures
    // start as copy destinations because their texels are copied in below.
    const struct {
      const D3D12_HEAP_PROPERTIES* heap;
      const D3D12_RESOURCE_DESC* desc;
      D3D12_RESOURCE_STATES state;
      const D3D12_CLEAR_VALUE* clear;
      Com<ID3D12Resource>* out;
    } resources[] = {
        {&on_gpu, &target, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &target_},
        {&on_gpu, &depth, D3D12_RESOURCE_STATE_DEPTH_WRITE, &clear, &depth_},
        {&on_gpu, &flat, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &flat_},
        {&on_gpu, &cube, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &cube_},
        {&on_gpu, &uint, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &uint_},
        {&upload, &uniform, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &uniform_},
        {&upload, &uniform, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &small_},
        {&upload, &vertices, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &vertices_},
        {&upload, &texels, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &texels_},
        {&readback, &results, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &results_},
    };
    for (const auto& r : resources) {
      const HRESULT hr = device->CreateCommittedResource(r.heap, D3D12_HEAP_FLAG_NONE, r.desc, r.state, r.clear,
                                                         IID_ID3D12Resource, r.out->out());
      if (FAILED(hr)) return hr;
    }
    std::vector<float> uniforms(kUniformSize / 4, 1.0f);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix. The identity reads the same by
    // rows and by columns, so the shader's matrix order doesn't matter.
    for (std::size_t i = 0; i < 16; ++i) uniforms[i] = i % 5 == 0 ? 1.0f : 0.0f;
    if (HRESULT hr = fill(uniform_.p, uniforms.data(), kUniformSize); FAILED(hr)) return hr;
    std::vector<float> small(kUniformSize / 4, 1.0f);
    small[0] = -1.0f;
    if (HRESULT hr = fill(small_.p, small.data(), kUniformSize); FAILED(hr)) return hr;
    std::vector<std::uint8_t> texel_rows(4 * kPitch);
    // The row pitch is a multiple of four, so the pattern starts afresh with each row and every
    // texel gets the same four bytes.
    for (std::size_t i = 0; i < texel_rows.size(); ++i) texel_rows[i] = kTexel[i % 4];
    if (HRESULT hr = fill(texels_.p, texel_rows.data(), texel_rows.size()); FAILED(hr)) return hr;
    // The counts limit what one pair may bind: 64 views and 16 samplers over all its tables, since
    // `draw` fills both heaps from the start each time. Only the heaps that shaders read through
    // tables are shader-visible; render target and depth heaps can't be.
    const struct {
      D3D12_DESCRIPTOR_HEAP_TYPE type;
      UINT count;
      bool visible;
      Com<ID3D12DescriptorHeap>* out;
    } heaps[] = {{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false, &rtv_},
                 {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false, &dsv_},
                 {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 64, true, &views_},
                 {D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 16, true, &samplers_}};
    for (const auto& h : heaps) {
      D3D12_DESCRIPTOR_HEAP_DESC d{};
      d.Type = h.type;
      d.NumDescriptors = h.count;
      d.Flags = h.visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
      if (HRESULT hr = device->CreateDescriptorHeap(&d, IID_ID3D12DescriptorHeap, h.out->out()); FAILED(hr)) return hr;
    }
    device->CreateRenderTargetView(target_.p, nullptr, rtv_->GetCPUDescriptorHandleForHeapStart());
    device->CreateDepthStencilView(depth_.p, nullptr, dsv_->GetCPUDescriptorHandleForHeapStart());
    D3D12_COMMAND_QUEUE_DESC queue{};
    queue.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    if (HRESULT hr = device->CreateCommandQueue(&queue, IID_ID3D12CommandQueue, queue_.out()); FAILED(hr)) return hr;
    // The fence starts at 0, the same as `fence_value_`, so the first `run` signals and waits for
    // 1.
    if (HRESULT hr = device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, fence_.out()); FAILED(hr))
      return hr;
    if (HRESULT hr = device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                                    allocator_.out());
        FAILED(hr))
      return hr;
    // The textures get their texels once, then stay readable.
    Com<ID3D12GraphicsCommandList> list;
    if (HRESULT hr = device_->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator_.p, nullptr,
                                                IID_ID3D12GraphicsCommandList, list.out());
        FAILED(hr))
      return hr;
    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    // All three textures are filled from the same buffer of bytes; the integer one simply reads
    // them as whole numbers, so red is 192 there.
    for (const auto& [texture, format, layers] :
         {std::tuple{flat_.p, DXGI_FORMAT_R8G8B8A8_UNORM, 1u}, std::tuple{cube_.p, DXGI_FORMAT_R8G8B8A8_UNORM, 6u},
          std::tuple{uint_.p, DXGI_FORMAT_R8G8B8A8_UINT, 1u}}) {
      // Each layer is a subresource of its own and is copied separately, which makes six copies
      // for the cube. The barrier afterwards covers all the layers at once.
      for (UINT layer = 0; layer < layers; ++layer) {
        D3D12_TEXTURE_COPY_LOCATION to{};
        to.pResource = texture;
        to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        to.SubresourceIndex = layer;
        const D3D12_TEXTURE_COPY_LOCATION from = footprint(texels_.p, format);
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
      }
      barriers.push_back(transition(texture, D3D12_RESOURCE_STATE_COPY_DEST, readable));
    }
    list->ResourceBarrier(static_cast<UINT>(barriers.size()), barriers.data());
    // Waiting here lets the upload finish before the list is released and before `draw` resets the
    // allocator they share.
    return run(list.p);
  }

  // Draws three vertices of `inputs` with every binding of `tables` filled into the target cleared to
  // `kUntouched`; `written` is how many of its texels the fragment stage changed. `counts`: the
  // uniforms too small for a matrix start with -1 instead of 1.
  HRESULT draw(ID3D12PipelineState* pipeline, ID3D12RootSignature* root, const std::vector<Table>& tables,
               const std::vector<loam::gpu::ShaderValue>& inputs, UINT stride, bool counts, int& written) {
    // A vertex stage without inputs has a stride of 0, which would leave nothing to upload. With
    // 4, three zero floats are written and the vertex buffer view stays valid.
    stride = std::max(stride, 4u);
    const std::vector<float> data = vertex_data(inputs, stride);
    // The vertex buffer is overwritten in place on each call. That works because `run` has waited
    // for the previous draw, so the GPU no longer reads the old contents.
    if (HRESULT hr = fill(vertices_.p, data.data(), data.size() * 4); FAILED(hr)) return hr;
    const UINT view_step = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    const UINT sampler_step = device_->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    // Each heap is walked by two handles in step: descriptors are written through the CPU handle,
    // and the GPU handle tells the command list where a table starts. The step size depends on the
    // device, so it is asked for above.
    D3D12_CPU_DESCRIPTOR_HANDLE view = views_->GetCPUDescriptorHandleForHeapStart();
    D3D12_GPU_DESCRIPTOR_HANDLE view_gpu = views_->GetGPUDescriptorHandleForHeapStart();
    D3D12_CPU_DESCRIPTOR_HANDLE sampler = samplers_->GetCPUDescriptorHandleForHeapStart();
    D3D12_GPU_DESCRIPTOR_HANDLE sampler_gpu = samplers_->GetGPUDescriptorHandleForHeapStart();
    std::vector<D3D12_GPU_DESCRIPTOR_HANDLE> starts;
    for (const Table& t : tables) {
      // The start is noted before the table's own descriptors are written. As views and samplers
      // advance separately, a sampler table between two view tables leaves no gap in the view
      // heap.
      starts.push_back(t.samplers ? sampler_gpu : view_gpu);
      for (const ShaderBinding& b : t.bindings) {
        if (t.samplers) {
          D3D12_SAMPLER_DESC s{};
          s.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
          s.AddressU = s.AddressV = s.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
          s.MaxLOD = 1000.0f;
          device_->CreateSampler(&s, sampler);
          sampler.ptr += sampler_step;
          sampler_gpu.ptr += sampler_step;
          continue;
        }
        if (b.register_class == ShaderRegisterClass::B) {
          D3D12_CONSTANT_BUFFER_VIEW_DESC c{};
          // 64 bytes are the 16 floats of a matrix, so a uniform below that can't hold one. With
          // `counts` set it reads from the buffer that starts with -1; larger uniforms get the
          // identity either way.
          c.BufferLocation = (counts && b.uniform_size < 64 ? small_ : uniform_)->GetGPUVirtualAddress();
          // The size of a constant buffer view must be a multiple of 256, so it is rounded up: 64
          // becomes 256 and 300 becomes 512. The cap keeps the view inside the buffer.
          c.SizeInBytes = static_cast<UINT>(std::min<std::uint64_t>(kUniformSize, (b.uniform_size + 255) / 256 * 256));
          device_->CreateConstantBufferView(&c, view);
        } else {
          const bool cube = b.view_dimension == loam::gpu::TextureViewDimension::Cube;
          const bool uint = b.sample_type == loam::gpu::TextureSampleType::Uint;
          D3D12_SHADER_RESOURCE_VIEW_DESC s{};
          s.Format = uint ? DXGI_FORMAT_R8G8B8A8_UINT : DXGI_FORMAT_R8G8B8A8_UNORM;
          s.ViewDimension = cube ? D3D12_SRV_DIMENSION_TEXTURECUBE : D3D12_SRV_DIMENSION_TEXTURE2D;
          s.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
          // The mip level count sits in a union, so the member that is set has to be the one named
          // by the view dimension.
          if (cube) {
            s.TextureCube.MipLevels = 1;
          } else {
            s.Texture2D.MipLevels = 1;
          }
          device_->CreateShaderResourceView(cube ? cube_.p : uint ? uint_.p : flat_.p, &s, view);
        }
        view.ptr += view_step;
        view_gpu.ptr += view_step;
      }
    }
    // An allocator may be reset only when the GPU has finished every list recorded from it. The
    // wait at the end of `run` ensures that, for the upload in `create` as for each earlier draw.
    if (HRESULT hr = allocator_->Reset(); FAILED(hr)) return hr;
    Com<ID3D12GraphicsCommandList> list;
    HRESULT hr = device_->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator_.p, pipeline,
                                            IID_ID3D12GraphicsCommandList, list.out());
    if (FAILED(hr)) return hr;
    ID3D12DescriptorHeap* heaps[] = {views_.p, samplers_.p};
    // The heaps have to be set before the tables, whose handles point into them. The root
    // signature also comes first, because setting a different one drops the tables already bound.
    list->SetDescriptorHeaps(2, heaps);
    list->SetGraphicsRootSignature(root);
    for (std::size_t i = 0; i < starts.size(); ++i)
      list->SetGraphicsRootDescriptorTable(static_cast<UINT>(i), starts[i]);
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtv_->GetCPUDescriptorHandleForHeapStart();
    const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsv_->GetCPUDescriptorHandleForHeapStart();
    list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    // Depth is cleared to the far plane for each draw, so a triangle at 0.5 passes the
    // less-or-equal test and the depth left by the previous pair can't hide it.
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    // Dividing by 255 makes the 8-bit target store these same bytes again: 0x11 is 17, and 17 /
    // 255 is written back as 17. The count below compares for exact equality, so it depends on
    // this.
    const float untouched[4] = {kUntouched[0] / 255.0f, kUntouched[1] / 255.0f, kUntouched[2] / 255.0f,
                                kUntouched[3] / 255.0f};
    list->ClearRenderTargetView(rtv, untouched, 0, nullptr);
    const D3D12_VIEWPORT viewport{0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 1.0f};
    const D3D12_RECT scissor{0, 0, 4, 4};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D12_VERTEX_BUFFER_VIEW vertices{vertices_->GetGPUVirtualAddress(), 3 * stride, stride};
    list->IASetVertexBuffers(0, 1, &vertices);
    list->DrawInstanced(3, 1, 0, 0);
    D3D12_RESOURCE_BARRIER barrier =
        transition(target_.p, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->ResourceBarrier(1, &barrier);
    D3D12_TEXTURE_COPY_LOCATION from{};
    from.pResource = target_.p;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = footprint(results_.p, kTargetFormat);
    list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    // Swapping the two states turns the barrier round and puts the target back into the render
    // target state, where the next call expects to find it.
    std::swap(barrier.Transition.StateBefore, barrier.Transition.StateAfter);
    list->ResourceBarrier(1, &barrier);
    if (hr = run(list.p); FAILED(hr)) return hr;
    void* mapped = nullptr;
    if (hr = results_->Map(0, nullptr, &mapped); FAILED(hr)) return hr;
    // Set only once the results are mapped. After a failed call `written` still holds its old
    // value, so the caller must look at the returned result first.
    written = 0;
    for (UINT y = 0; y < 4; ++y) {
      for (UINT x = 0; x < 4; ++x) {
        // The comparison adds 0 or 1 for each texel, giving a count from 0 to 16. Texel x = 1, y =
        // 2 is read at byte 2 * 256 + 4 = 516.
        written += std::memcmp(static_cast<const std::uint8_t*>(mapped) + y * kPitch + 4 * x, kUntouched, 4) != 0;
      }
    }
    results_->Unmap(0, nullptr);
    return S_OK;
  }

 private:
  // The buffer must lie in an upload heap and hold at least `size` bytes. Nothing is copied when
  // mapping fails.
  static HRESULT fill(ID3D12Resource* buffer, const void* bytes, std::size_t size) {
    void* mapped = nullptr;
    if (HRESULT hr = buffer->Map(0, nullptr, &mapped); FAILED(hr)) return hr;
    std::memcpy(mapped, bytes, size);
    buffer->Unmap(0, nullptr);
    return S_OK;
  }

  // A 4x4 texture's rows in `buffer`, one to each `kPitch` bytes.
  static D3D12_TEXTURE_COPY_LOCATION footprint(ID3D12Resource* buffer, DXGI_FORMAT format) {
    D3D12_TEXTURE_COPY_LOCATION l{};
    l.pResource = buffer;
    l.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    // The same footprint describes the source when texels are uploaded and the destination when
    // the target is read back.
    l.PlacedFootprint.Footprint = {format, 4, 4, 1, kPitch};
    return l;
  }

  // `before` has to be the state the resource is really in at that point of the list; nothing here
  // keeps track of it.
  static D3D12_RESOURCE_BARRIER transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                           D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER b{};
    b.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    b.Transition.pResource = resource;
    b.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    b.Transition.StateBefore = before;
    b.Transition.StateAfter = after;
    return b;
  }

  // Closes and submits `list`, and waits until the GPU has run it.
  HRESULT run(ID3D12GraphicsCommandList* list) {
    // Mistakes made while recording come to light here, since the recording calls return nothing.
    // A list that fails to close is not submitted.
    if (HRESULT hr = list->Close(); FAILED(hr)) return hr;
    ID3D12CommandList* lists[] = {list};
    queue_->ExecuteCommandLists(1, lists);
    // The value goes up before it is signalled, so each run waits for a number no earlier run has
    // reached. The signal is queued behind the list and therefore arrives only when the list is
    // done.
    if (HRESULT hr = queue_->Signal(fence_.p, ++fence_value_); FAILED(hr)) return hr;
    while (fence_->GetCompletedValue() < fence_value_) std::this_thread::yield();
    return S_OK;
  }

  ID3D12Device* device_ = nullptr;
  // All of these are shared by every draw of one test. Reusing them is possible only because each
  // `run` waits, so no two draws are ever in flight together.
  Com<ID3D12Resource> target_, depth_, flat_, cube_, uint_, uniform_, small_, vertices_, texels_, results_;
  Com<ID3D12DescriptorHeap> rtv_, dsv_, views_, samplers_;
  Com<ID3D12CommandQueue> queue_;
  Com<ID3D12Fence> fence_;
  Com<ID3D12CommandAllocator> allocator_;
  UINT64 fence_value_ = 0;
};

// The pipeline of one pair, made and drawn with; the fault, or "" when the pair draws.
std::string pipeline(ID3D12Device* device, Draws& draws, const ShaderEntryPoint& vertex,
                     const ShaderEntryPoint& fragment) {
  // The bindings of both stages are merged, keyed by group and binding number. One that both
  // stages use is kept once, as the vertex stage describes it, because declaring its register
  // twice in the root signature would be an overlap.
  std::vector<ShaderBinding> bindings = vertex.bindings;
  for (const ShaderBinding& b : fragment.bindings) {
    const bool shared = std::any_of(bindings.begin(), bindings.end(), [&](const ShaderBinding& x) {
      return x.group == b.group && x.binding == b.binding;
    });
    if (!shared) bindings.push_back(b);
  }
  const std::vector<Table> tables = tables_of(bindings);
  Com<ID3D12RootSignature> root;
  std::string message;
  if (const HRESULT hr = root_signature(device, tables, &root.p, message); FAILED(hr))
    return "root signature " + std::to_string(hr) + " " + message;
  std::vector<D3D12_INPUT_ELEMENT_DESC> inputs;
  UINT stride = 0;
  // The offsets are appended in the order of the inputs and each component takes four bytes, so
  // the sum is the packed vertex size. A three-float position and a four-float column give 12 + 16
  // = 28.
  for (const loam::gpu::ShaderValue& v : vertex.vertex_inputs) {
    D3D12_INPUT_ELEMENT_DESC e{};
    e.SemanticName = "TEXCOORD";
    e.SemanticIndex = v.location;
    e.Format = vertex_format(v);
    e.AlignedByteOffset = D3D12_APPEND_ALIGNED_ELEMENT;
    // Data meant for an instance is fed per vertex as well. All three vertices carry the same
    // values for it, so the result is the same.
    e.InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
    inputs.push_back(e);
    stride += 4 * v.components;
  }
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root.p;
  d.VS = {vertex.dxbc.data(), vertex.dxbc.size()};
  d.PS = {fragment.dxbc.data(), fragment.dxbc.size()};
  // Unblended, so that what the fragment stage returns is what the target holds.
  D3D12_RENDER_TARGET_BLEND_DESC& blend = d.BlendState.RenderTarget[0];
  blend.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
  blend.SrcBlend = D3D12_BLEND_ONE;
  blend.DestBlend = D3D12_BLEND_ZERO;
  blend.BlendOp = D3D12_BLEND_OP_ADD;
  blend.SrcBlendAlpha = D3D12_BLEND_ONE;
  blend.DestBlendAlpha = D3D12_BLEND_ZERO;
  blend.BlendOpAlpha = D3D12_BLEND_OP_ADD;
  blend.LogicOp = D3D12_LOGIC_OP_NOOP;
  d.SampleMask = UINT_MAX;
  d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  // Nothing is culled, so the triangle is drawn whichever way a shader's matrix turns it.
  d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  d.RasterizerState.FrontCounterClockwise = TRUE;
  d.RasterizerState.DepthClipEnable = TRUE;
  d.DepthStencilState.DepthEnable = TRUE;
  d.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
  d.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
  d.InputLayout = {inputs.data(), static_cast<UINT>(inputs.size())};
  d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.NumRenderTargets = 1;
  d.RTVFormats[0] = kTargetFormat;
  // Both formats must match the views that `Draws` binds, which is why they come from the same
  // constants.
  d.DSVFormat = kDepthFormat;
  d.SampleDesc.Count = 1;
  Com<ID3D12PipelineState> state;
  if (const HRESULT hr = device->CreateGraphicsPipelineState(&d, IID_ID3D12PipelineState, state.out()); FAILED(hr))
    return "pipeline state " + std::to_string(hr);
  // No one fill suits every small uniform: a loop bound of 1.0 read as an integer runs a billion
  // times, where -1 runs it not at all, but a scale wants a positive float. The pair draws when its
  // fragment stage writes with either.
  int written = 0;
  // The fill with -1 goes first, and the ordinary one is tried only if nothing was written. A
  // failed call ends the attempts at once, while a draw that writes nothing is a fault only after
  // both fills.
  for (const bool counts : {true, false}) {
    if (const HRESULT hr = draws.draw(state.p, root.p, tables, vertex.vertex_inputs, stride, counts, written);
        FAILED(hr))
      return "draw " + std::to_string(hr);
    if (written != 0) return {};
  }
  return "the fragment stage wrote none of the 16 texels";
}

// The parameter is an index into the table of embedded shaders, so each shader becomes a test of
// its own with its own device.
class EmbeddedShader : public testing::TestWithParam<std::size_t> {};

TEST_P(EmbeddedShader, EveryPairBuildsAPipelineStateAndDraws) {
  const auto& [name, accessor] = loam::d3d12_test::kEmbedded[GetParam()];
  const loam::Shared<loam::gpu::RegisteredShader> shader = loam::gpu::find_shader(accessor());
  ASSERT_TRUE(shader) << name;
  Com<ID3D12Device> device;
  ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, device.out()), S_OK);
  Draws draws;
  // The resources are made once and serve every pair of this shader.
  ASSERT_EQ(draws.create(device.p), S_OK);
  std::vector<const ShaderEntryPoint*> vertices;
  std::vector<const ShaderEntryPoint*> fragments;
  for (const ShaderEntryPoint& e : shader->reflection.entry_points) {
    // An entry point without code is reported, but the loop goes on, so all of them are named in
    // one run. The pointers collected next point into the reflection, which `shader` keeps alive
    // until the test ends.
    EXPECT_FALSE(e.dxbc.empty()) << e.name;
    (e.stage == ShaderEntryStage::Vertex ? vertices : fragments).push_back(&e);
  }
  // Remembers which entry points found a partner. One without a partner never reaches `pipeline`,
  // so it would go undrawn without notice if the last loop did not look for it here.
  std::set<const ShaderEntryPoint*> paired;
  for (const ShaderEntryPoint* v : vertices) {
    for (const ShaderEntryPoint* f : fragments) {
      if (!meets(*v, *f)) continue;
      paired.insert(v);
      paired.insert(f);
      // An empty string means the pair was drawn, so a failure prints the fault itself beside the
      // two names, and the remaining pairs still run.
      EXPECT_EQ(pipeline(device.p, draws, *v, *f), "") << name << ": " << v->name << " with " << f->name;
    }
  }
  for (const ShaderEntryPoint& e : shader->reflection.entry_points) {
    EXPECT_TRUE(paired.contains(&e)) << name << ": " << e.name << " meets no entry point of the other stage";
  }
}

// The range covers the whole table, so a shader added there gets its test without a change here.
// Its name becomes part of the test's name, which means it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shaders, EmbeddedShader,
                         testing::Range<std::size_t>(0, std::size(loam::d3d12_test::kEmbedded)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(loam::d3d12_test::kEmbedded[info.param].first);
                         });

}  // namespace
