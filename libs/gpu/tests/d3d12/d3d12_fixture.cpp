#include "d3d12_fixture.h"

#include <d3dcompiler.h>
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <string_view>
#include <utility>

#include "gpu/shader_registry.h"

namespace loam::gpu::testing {
namespace {

constexpr auto kWait = std::chrono::seconds(60);

// Wine's compiler makes shader model 5.0 alone, whose registers all lie in space 0: the tests' shaders
// bind group 0 only.
// Without register spaces, returns or calls, which Wine's compiler passes over: outputs are out
// parameters.
constexpr std::string_view kTexturedHlsl = R"(
cbuffer Tint : register(b0) { float4 tint; };
Texture2D<float4> atlas : register(t1);
SamplerState atlas_sampler : register(s2);
void vertex_main(float2 position : TEXCOORD0, float2 uv : TEXCOORD1, out float4 clip : SV_Position,
                 out float2 uv_out : TEXCOORD0) {
  clip = float4(position.x, position.y, 0.5, 1.0);
  uv_out = uv;
}
void fragment_main(float4 clip : SV_Position, float2 uv : TEXCOORD0, out float4 colour : SV_Target0) {
  colour = atlas.Sample(atlas_sampler, uv) * tint;
}
)";

constexpr std::string_view kFlatHlsl = R"(
cbuffer Colour : register(b0) { float4 colour; };
void vertex_main(float2 position : TEXCOORD0, float depth : TEXCOORD2, out float4 clip : SV_Position) {
  clip = float4(position.x, position.y, depth, 1.0);
}
void fragment_main(out float4 target : SV_Target0) { target = colour; }
)";

// (text, entry point) -> DXBC.
std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>>& compiled() {
  static std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> m;
  return m;
}

std::string compile(std::string_view text, std::string_view hlsl, const char* entry, const char* target) {
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  const HRESULT r =
      D3DCompile(hlsl.data(), hlsl.size(), "test.hlsl", nullptr, nullptr, entry, target, 0, 0, &code, &errors);
  std::string message;
  if (errors != nullptr) {
    message.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    errors->Release();
  }
  if (FAILED(r) || code == nullptr) {
    return fmt::format("{} ({}): HRESULT 0x{:08X} {}\n", entry, target, static_cast<std::uint32_t>(r), message);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
  compiled()[{std::string(text), entry}] = std::vector<std::uint8_t>(bytes, bytes + code->GetBufferSize());
  code->Release();
  return {};
}

ShaderBinding uniform_binding(std::uint32_t group, std::uint32_t binding) {
  return {.group = group, .binding = binding, .kind = ShaderBindingKind::Uniform, .uniform_size = 16};
}

}  // namespace

std::span<const std::uint8_t> bytes_of(std::span<const float> values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

std::string register_d3d12_test_shaders() {
  static const std::string failure = [] {
    std::string out;
    out += compile(kTexturedShader, kTexturedHlsl, "vertex_main", "vs_5_0");
    out += compile(kTexturedShader, kTexturedHlsl, "fragment_main", "ps_5_0");
    out += compile(kFlatShader, kFlatHlsl, "vertex_main", "vs_5_0");
    out += compile(kFlatShader, kFlatHlsl, "fragment_main", "ps_5_0");
    ShaderReflection textured;
    textured.entry_points.push_back({.name = "vertex_main",
                                     .stage = ShaderEntryStage::Vertex,
                                     .vertex_inputs = {{0, ScalarType::F32, 2}, {1, ScalarType::F32, 2}}});
    textured.entry_points.push_back({.name = "fragment_main",
                                     .stage = ShaderEntryStage::Fragment,
                                     .bindings = {uniform_binding(0, 0),
                                                  {.group = 0, .binding = 1, .kind = ShaderBindingKind::Texture},
                                                  {.group = 0, .binding = 2, .kind = ShaderBindingKind::Sampler}},
                                     .fragment_outputs = {{0, ScalarType::F32, 4}}});
    register_shader(kTexturedShader, std::move(textured));
    ShaderReflection flat;
    flat.entry_points.push_back({.name = "vertex_main",
                                 .stage = ShaderEntryStage::Vertex,
                                 .vertex_inputs = {{0, ScalarType::F32, 2}, {2, ScalarType::F32, 1}}});
    flat.entry_points.push_back({.name = "fragment_main",
                                 .stage = ShaderEntryStage::Fragment,
                                 .bindings = {uniform_binding(0, 0)},
                                 .fragment_outputs = {{0, ScalarType::F32, 4}}});
    register_shader(kFlatShader, std::move(flat));
    return out;
  }();
  return failure;
}

Direct3D12Options test_options() {
  Direct3D12Options options;
  options.dxbc = [](const RegisteredShader& shader, const ShaderEntryPoint& entry) -> std::span<const std::uint8_t> {
    const auto it = compiled().find({std::string(shader.wgsl), entry.name});
    if (it == compiled().end()) return {};
    return it->second;
  };
  return options;
}

void Direct3D12Test::SetUp() {
  const std::string failure = register_d3d12_test_shaders();
  ASSERT_EQ(failure, "") << "the test shaders do not compile";
  InstanceDescriptor descriptor{.backend = Backend::Direct3D12};
  descriptor.on_validation_error = [this](const ValidationError& e) {
    std::lock_guard lock(mutex_);
    messages_.push_back(e.to_string());
  };
  auto created = create_direct3d12_instance(descriptor, test_options());
  ASSERT_TRUE(created) << created.error().to_string();
  instance = *created;
  auto found = instance.request_adapter({});
  ASSERT_TRUE(found) << "no Direct3D 12 adapter";
  adapter = *found;
  auto made = adapter.request_device({.label = "test device"});
  ASSERT_TRUE(made) << made.error().to_string();
  device = *made;
  queue = device.queue();
}

void Direct3D12Test::TearDown() {
  queue = {};
  device = {};
  adapter = {};
  instance = {};
  EXPECT_EQ(take_messages(), std::vector<std::string>{});
}

std::vector<std::string> Direct3D12Test::take_messages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

Direct3D12Test::Readback Direct3D12Test::read_back(const Texture& texture) const {
  Readback r;
  const Extent3d size = texture.size();
  r.texel = texture_format_block(texture.format()).bytes;
  r.bytes_per_row =
      (size.width * r.texel + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment * kCopyBytesPerRowAlignment;
  const Buffer buffer =
      device.create_buffer({"readback", std::uint64_t{r.bytes_per_row} * size.height * size.depth_or_array_layers,
                            BufferUsage::MapRead | BufferUsage::CopyDst});
  const CommandEncoder encoder = device.create_command_encoder("readback encoder");
  encoder.copy_texture_to_buffer({.texture = texture}, {buffer, {0, r.bytes_per_row, size.height}}, size);
  const SubmissionIndex index = queue.submit({encoder.finish()});
  bool mapped = false;
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  const Result<void> polled = device.poll(index, kWait);
  EXPECT_TRUE(polled) << polled.error().to_string();
  EXPECT_TRUE(mapped);
  if (mapped) {
    const auto bytes = buffer.get_mapped_range();
    r.bytes.assign(bytes.begin(), bytes.end());
    buffer.unmap();
  }
  return r;
}

Buffer Direct3D12Test::uniform(std::span<const float> values) const {
  return device.create_buffer(
      BufferInitDescriptor{"test uniform", bytes_of(values), BufferUsage::Uniform | BufferUsage::CopyDst});
}

Buffer Direct3D12Test::vertices(std::span<const float> values) const {
  return device.create_buffer(BufferInitDescriptor{"test vertices", bytes_of(values), BufferUsage::Vertex});
}

void expect_near(const std::uint8_t* pixel, std::array<double, 4> expected, std::string_view what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pixel[i], expected[i] * 255.0, 2.0) << what << " channel " << i;
  }
}

}  // namespace loam::gpu::testing
