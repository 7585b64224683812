// Direct3D 12 takes every embedded shader: for each WGSL file of the program, each pair of its vertex
// and fragment entry points whose stage values meet gets a root signature made from the reflection
// and a graphics pipeline state, as the Direct3D 12 back end makes them.

#include <initguid.h>
// initguid.h first: the interface IDs are defined in this file.
#include <d3d12.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "embedded_shaders.h"
#include "gpu/shader_registry.h"

namespace {

using loam::gpu::ShaderBinding;
using loam::gpu::ShaderEntryPoint;
using loam::gpu::ShaderEntryStage;
using loam::gpu::ShaderRegisterClass;

template <typename T>
struct Com {
  T* p = nullptr;
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p != nullptr) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The semantics ("TEXCOORD3", "SV_Position0") of a signature chunk of a container.
std::set<std::string> signature(std::span<const std::uint8_t> dxbc, const char (&code)[5]) {
  std::set<std::string> out;
  const std::uint32_t chunks = read32(dxbc, 28);
  for (std::uint32_t i = 0; i < chunks; ++i) {
    const std::uint32_t at = read32(dxbc, 32 + 4 * i);
    if (std::memcmp(dxbc.data() + at, code, 4) != 0) continue;
    const std::span<const std::uint8_t> chunk = dxbc.subspan(at + 8, read32(dxbc, at + 4));
    const std::uint32_t count = read32(chunk, 0);
    for (std::uint32_t e = 0; e < count; ++e) {
      const std::size_t element = 8 + 24 * e;
      const char* name = reinterpret_cast<const char*>(chunk.data() + read32(chunk, element));
      out.insert(std::string(name) + std::to_string(read32(chunk, element + 4)));
    }
  }
  return out;
}

bool meets(const ShaderEntryPoint& vertex, const ShaderEntryPoint& fragment) {
  const std::set<std::string> outputs = signature(vertex.dxbc, "OSGN");
  for (const std::string& input : signature(fragment.dxbc, "ISGN")) {
    if (input.starts_with("TEXCOORD") && !outputs.contains(input)) return false;
  }
  return true;
}

DXGI_FORMAT vertex_format(const loam::gpu::ShaderValue& v) {
  static constexpr DXGI_FORMAT kFloat[] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT,
                                           DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT};
  static constexpr DXGI_FORMAT kUint[] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_R32G32B32_UINT,
                                          DXGI_FORMAT_R32G32B32A32_UINT};
  static constexpr DXGI_FORMAT kSint[] = {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_R32G32B32_SINT,
                                          DXGI_FORMAT_R32G32B32A32_SINT};
  const std::size_t i = v.components - 1;
  return v.type == loam::gpu::ScalarType::U32 ? kUint[i] : v.type == loam::gpu::ScalarType::I32 ? kSint[i] : kFloat[i];
}

// One table per group for its buffers and textures and one for its samplers, every binding a range of
// one register in the group's space.
HRESULT root_signature(ID3D12Device* device, const std::vector<ShaderBinding>& bindings, ID3D12RootSignature** out,
                       std::string& message) {
  std::map<std::pair<std::uint32_t, bool>, std::vector<D3D12_DESCRIPTOR_RANGE>> tables;
  for (const ShaderBinding& b : bindings) {
    D3D12_DESCRIPTOR_RANGE range{};
    range.RangeType = b.register_class == ShaderRegisterClass::B   ? D3D12_DESCRIPTOR_RANGE_TYPE_CBV
                      : b.register_class == ShaderRegisterClass::T ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV
                      : b.register_class == ShaderRegisterClass::S ? D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER
                                                                   : D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
    range.NumDescriptors = 1;
    range.BaseShaderRegister = b.register_index;
    range.RegisterSpace = b.register_space;
    range.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
    tables[{b.group, b.register_class == ShaderRegisterClass::S}].push_back(range);
  }
  std::vector<D3D12_ROOT_PARAMETER> parameters;
  for (auto& [key, ranges] : tables) {
    D3D12_ROOT_PARAMETER p{};
    p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    p.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(ranges.size());
    p.DescriptorTable.pDescriptorRanges = ranges.data();
    p.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    parameters.push_back(p);
  }
  D3D12_ROOT_SIGNATURE_DESC desc{};
  desc.NumParameters = static_cast<UINT>(parameters.size());
  desc.pParameters = parameters.data();
  desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
  Com<ID3DBlob> blob;
  Com<ID3DBlob> error;
  HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, blob.out(), error.out());
  if (FAILED(hr)) {
    if (error.p != nullptr) message.assign(static_cast<const char*>(error->GetBufferPointer()), error->GetBufferSize());
    return hr;
  }
  return device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                     reinterpret_cast<void**>(out));
}

HRESULT pipeline(ID3D12Device* device, const ShaderEntryPoint& vertex, const ShaderEntryPoint& fragment,
                 std::string& message) {
  std::vector<ShaderBinding> bindings = vertex.bindings;
  for (const ShaderBinding& b : fragment.bindings) {
    const bool shared = std::any_of(bindings.begin(), bindings.end(), [&](const ShaderBinding& x) {
      return x.group == b.group && x.binding == b.binding;
    });
    if (!shared) bindings.push_back(b);
  }
  Com<ID3D12RootSignature> root;
  HRESULT hr = root_signature(device, bindings, root.out(), message);
  if (FAILED(hr)) {
    message = "root signature: " + message;
    return hr;
  }
  std::vector<D3D12_INPUT_ELEMENT_DESC> inputs;
  for (const loam::gpu::ShaderValue& v : vertex.vertex_inputs) {
    D3D12_INPUT_ELEMENT_DESC e{};
    e.SemanticName = "TEXCOORD";
    e.SemanticIndex = v.location;
    e.Format = vertex_format(v);
    e.InputSlot = 0;
    e.AlignedByteOffset = D3D12_APPEND_ALIGNED_ELEMENT;
    e.InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
    inputs.push_back(e);
  }
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root.p;
  d.VS = {vertex.dxbc.data(), vertex.dxbc.size()};
  d.PS = {fragment.dxbc.data(), fragment.dxbc.size()};
  d.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
  d.BlendState.RenderTarget[0].BlendEnable = TRUE;
  d.BlendState.RenderTarget[0].SrcBlend = D3D12_BLEND_SRC_ALPHA;
  d.BlendState.RenderTarget[0].DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
  d.BlendState.RenderTarget[0].BlendOp = D3D12_BLEND_OP_ADD;
  d.BlendState.RenderTarget[0].SrcBlendAlpha = D3D12_BLEND_ONE;
  d.BlendState.RenderTarget[0].DestBlendAlpha = D3D12_BLEND_ZERO;
  d.BlendState.RenderTarget[0].BlendOpAlpha = D3D12_BLEND_OP_ADD;
  d.BlendState.RenderTarget[0].LogicOp = D3D12_LOGIC_OP_NOOP;
  d.SampleMask = UINT_MAX;
  d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  d.RasterizerState.FrontCounterClockwise = TRUE;
  d.RasterizerState.DepthClipEnable = TRUE;
  d.DepthStencilState.DepthEnable = TRUE;
  d.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
  d.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
  d.InputLayout = {inputs.data(), static_cast<UINT>(inputs.size())};
  d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.NumRenderTargets = 1;
  d.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
  d.DSVFormat = DXGI_FORMAT_D32_FLOAT;
  d.SampleDesc.Count = 1;
  Com<ID3D12PipelineState> state;
  hr = device->CreateGraphicsPipelineState(&d, IID_ID3D12PipelineState, reinterpret_cast<void**>(state.out()));
  if (FAILED(hr)) message = "pipeline state";
  return hr;
}

class EmbeddedShader : public testing::TestWithParam<std::size_t> {};

TEST_P(EmbeddedShader, EveryPairBuildsAPipelineState) {
  const auto& [name, accessor] = loam::d3d12_test::kEmbedded[GetParam()];
  const loam::Shared<loam::gpu::RegisteredShader> shader = loam::gpu::find_shader(accessor());
  ASSERT_TRUE(shader) << name;
  Com<ID3D12Device> device;
  ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, reinterpret_cast<void**>(device.out())),
            S_OK);
  std::vector<const ShaderEntryPoint*> vertices;
  std::vector<const ShaderEntryPoint*> fragments;
  for (const ShaderEntryPoint& e : shader->reflection.entry_points) {
    EXPECT_FALSE(e.dxbc.empty()) << e.name;
    (e.stage == ShaderEntryStage::Vertex ? vertices : fragments).push_back(&e);
  }
  std::set<const ShaderEntryPoint*> paired;
  for (const ShaderEntryPoint* v : vertices) {
    for (const ShaderEntryPoint* f : fragments) {
      if (!meets(*v, *f)) continue;
      paired.insert(v);
      paired.insert(f);
      std::string message;
      const HRESULT hr = pipeline(device.p, *v, *f, message);
      EXPECT_EQ(hr, S_OK) << name << ": " << v->name << " with " << f->name << ": " << message << " (0x" << std::hex
                          << static_cast<unsigned long>(hr) << ")";
    }
  }
  for (const ShaderEntryPoint& e : shader->reflection.entry_points) {
    EXPECT_TRUE(paired.contains(&e)) << name << ": " << e.name << " meets no entry point of the other stage";
  }
}

INSTANTIATE_TEST_SUITE_P(Shaders, EmbeddedShader,
                         testing::Range<std::size_t>(0, std::size(loam::d3d12_test::kEmbedded)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(loam::d3d12_test::kEmbedded[info.param].first);
                         });

}  // namespace
