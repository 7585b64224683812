/*
 * Compiles the HLSL text below into DXBC and hands it to the Direct3D 12 backend when the fixture
 * makes an instance. A static initialiser installs the instance maker before any test runs. Its
 * first call compiles the entry points into a map keyed by name, and the callback given to the
 * backend answers from that map.
 */
#include <d3dcompiler.h>

#include <map>
#include <string>
#include <vector>

#include "gpu/d3d12_backend.h"
#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

// The colour shader's entry points as Direct3D 12 runs them: clip space has y up of itself. Shader
// model 5.0 without returns, calls or register spaces, as Wine's compiler takes it.
constexpr std::string_view kColourHlsl = R"(
cbuffer Target : register(b0) { float4 size; };
void vertex(float3 position : TEXCOORD0, float4 colour : TEXCOORD1, out float4 clip : SV_Position,
            out float4 colour_out : TEXCOORD0) {
  clip = float4(position.x, position.y, position.z, 1.0);
  colour_out = colour;
}
void instanced_vertex(float3 position : TEXCOORD0, float4 colour : TEXCOORD1, float4 m0 : TEXCOORD2,
                      float4 m1 : TEXCOORD3, float4 m2 : TEXCOORD4, float4 m3 : TEXCOORD5,
                      out float4 clip : SV_Position, out float4 colour_out : TEXCOORD0) {
  clip = m0 * position.x + m1 * position.y + m2 * position.z + m3;
  colour_out = colour;
}
void fragment_unorm(float4 clip : SV_Position, float4 colour : TEXCOORD0, out float4 target : SV_Target0) {
  target = colour;
}
void fragment_srgb(float4 clip : SV_Position, float4 colour : TEXCOORD0, out float4 target : SV_Target0) {
  float3 c = colour.xyz;
  float3 low = c / 12.92;
  float3 high = pow((c + 0.055) / 1.055, 2.4);
  float3 t = min(max((0.04045 - c) * 1000000.0, 0.0), 1.0);
  target = float4(high + (low - high) * t, colour.w);
}
void fragment_position(float4 clip : SV_Position, float4 colour : TEXCOORD0, out float4 target : SV_Target0) {
  target = float4(clip.x / size.x, clip.y / size.y, 0.0, 1.0);
}
)";

// An entry point that fails to compile is left out of the map instead of stopping the others.
std::map<std::string, std::vector<std::uint8_t>, std::less<>> compile_colour_shader() {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> out;
  const std::pair<const char*, const char*> entries[] = {{"vertex", "vs_5_0"},
                                                         {"instanced_vertex", "vs_5_0"},
                                                         {"fragment_unorm", "ps_5_0"},
                                                         {"fragment_srgb", "ps_5_0"},
                                                         {"fragment_position", "ps_5_0"}};
  for (const auto& [entry, target] : entries) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT r = D3DCompile(kColourHlsl.data(), kColourHlsl.size(), "colour.hlsl", nullptr, nullptr, entry,
                                 target, 0, 0, &code, &errors);
    // The compiler can hand back messages on success too, so this blob is released before the
    // result is looked at.
    if (errors != nullptr) errors->Release();
    if (FAILED(r) || code == nullptr) continue;  // the shader module then names the entry point without DXBC
    const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
    // The bytes are copied because the blob's memory goes with its Release.
    out.emplace(entry, std::vector<std::uint8_t>(bytes, bytes + code->GetBufferSize()));
    code->Release();
  }
  return out;
}

// The value is of no use in itself: initialising it runs the lambda, which is what installs the
// maker.
const bool kRegistered = [] {
  VulkanTest::direct3d12_instance_maker() = [](const InstanceDescriptor& descriptor) {
    // Static, so compilation happens once, and the callback below can use the map without
    // capturing it. The map is const, so spans into its vectors stay good from one instance to the
    // next.
    static const auto dxbc = compile_colour_shader();
    Direct3D12Options options;
    options.dxbc = [](const RegisteredShader& shader, const ShaderEntryPoint& entry) -> std::span<const std::uint8_t> {
      // The source text is compared first, since another shader may have an entry point of the
      // same name.
      if (shader.wgsl != kColourShader) return {};
      const auto it = dxbc.find(entry.name);
      return it == dxbc.end() ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(it->second);
    };
    return create_direct3d12_instance(descriptor, std::move(options));
  };
  return true;
}();

}  // namespace
}  // namespace loam::gpu::testing
