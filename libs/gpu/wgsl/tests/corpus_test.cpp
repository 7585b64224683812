// The corpus as the build embeds it: every text went through wgslc and glslc in loam_shaders, and
// the accessors register it with the GPU layer.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "builtins_wgsl.h"
#include "constant_arrays_wgsl.h"
#include "expressions_wgsl.h"
#include "gpu/shader_registry.h"
#include "gpu/tests/gpu_fixture.h"
#include "gui_overlay_shader_wgsl.h"
#include "helpers_wgsl.h"
#include "stage_io_wgsl.h"
#include "statements_wgsl.h"
#include "terrain_shader_wgsl.h"
#include "textures_wgsl.h"
#include "uniforms_wgsl.h"

namespace loam::gpu {
namespace {

// SPIR-V's magic number, which opens each module. A module written in the other byte order would
// read 0x03022307 here and fail the comparison.
constexpr std::uint32_t kSpirvMagic = 0x07230203;

// One shader source and the function that hands out its embedded text. The table below fills the
// fields by position, so their order matters. `name` is both the file's stem and the label in
// failure messages.
struct CorpusFile {
  std::string_view name;
  std::string_view (*accessor)();
  // The default covers the test corpus, so only a row whose source lives in the renderer's folder
  // has to name one.
  std::string_view folder = LOAM_WGSL_CORPUS_DIR;
};

// A row needs the matching `_wgsl.h` include above. "builtins" makes the first test read
// `builtins.wgsl` from the corpus folder, while "terrain_shader" is read from the renderer's.
constexpr CorpusFile kCorpus[] = {
    {"builtins", shaders::builtins_wgsl},
    {"constant_arrays", shaders::constant_arrays_wgsl},
    {"expressions", shaders::expressions_wgsl},
    {"gui_overlay_shader", shaders::gui_overlay_shader_wgsl, LOAM_RENDERER_SHADER_DIR},
    {"helpers", shaders::helpers_wgsl},
    {"stage_io", shaders::stage_io_wgsl},
    {"statements", shaders::statements_wgsl},
    {"terrain_shader", shaders::terrain_shader_wgsl, LOAM_RENDERER_SHADER_DIR},
    {"textures", shaders::textures_wgsl},
    {"uniforms", shaders::uniforms_wgsl},
};

// Binary mode keeps the line endings as they are on disk, without which the comparison with the
// embedded bytes could fail on Windows. A file that can't be opened yields an empty string, so a
// wrong path shows up as a text mismatch.
std::string file_text(const CorpusFile& file) {
  std::ifstream in(fmt::format("{}/{}.wgsl", file.folder, file.name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks the shader up by its whole text. The argument is an accessor's result, so the accessor has
// run, and its registration is done, before the lookup. The reference is used after the local
// handle is gone, so it relies on the registry keeping the shader.
const ShaderReflection& reflection_of(std::string_view wgsl) {
  // Static because a reference to it is returned. ADD_FAILURE records the failure without leaving
  // the test, so the caller carries on with this empty reflection.
  static const ShaderReflection none{};
  const Shared<RegisteredShader> shader = find_shader(wgsl);
  if (!shader) {
    ADD_FAILURE() << "not registered";
    return none;
  }
  return shader->reflection;
}

// Keeps the order of the reflection, so a test that compares the result also pins the order of the
// entry points.
std::vector<std::string> names(const ShaderReflection& r) {
  std::vector<std::string> out;
  for (const ShaderEntryPoint& e : r.entry_points) out.push_back(e.name);
  return out;
}

// Flattens an entry point's bindings into tuples of group, binding, kind, sample type and uniform
// size, which compare with one `==`. A null entry point is reported by ADD_FAILURE because gtest's
// ASSERT macros can't be used in a function that returns a value.
std::vector<std::tuple<std::uint32_t, std::uint32_t, ShaderBindingKind, TextureSampleType, std::uint64_t>> bindings(
    const ShaderEntryPoint* e) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, ShaderBindingKind, TextureSampleType, std::uint64_t>> out;
  if (e == nullptr) {
    ADD_FAILURE() << "missing entry point";
    return out;
  }
  for (const ShaderBinding& b : e->bindings) {
    // The sample type means something for textures only. Writing Float for the other kinds lets an
    // expected row such as {0, 0, U, Float, 80} hold whatever the reflection left in that field.
    out.emplace_back(b.group, b.binding, b.kind,
                     b.kind == ShaderBindingKind::Texture ? b.sample_type : TextureSampleType::Float, b.uniform_size);
  }
  return out;
}

// The union over the entry points. A binding that several of them reach appears once: {0, 0} is in
// both `terrain_vertex` and `world_vertex` but gives a single element.
std::set<std::pair<std::uint32_t, std::uint32_t>> all_bindings(const ShaderReflection& r) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const ShaderEntryPoint& e : r.entry_points) {
    for (const ShaderBinding& b : e.bindings) out.emplace(b.group, b.binding);
  }
  return out;
}

using Values = std::vector<std::tuple<std::uint32_t, ScalarType, std::uint32_t>>;
// Reduces stage values to location, scalar type and component count, so a `vec3<f32>` at location
// 0 becomes {0, F32, 3}. The order of the list is kept and therefore compared too.
Values values(const std::vector<ShaderValue>& list) {
  Values out;
  for (const ShaderValue& v : list) out.emplace_back(v.location, v.type, v.components);
  return out;
}

constexpr auto U = ShaderBindingKind::Uniform;
constexpr auto T = ShaderBindingKind::Texture;
constexpr auto S = ShaderBindingKind::Sampler;
constexpr auto Float = TextureSampleType::Float;
constexpr auto Uint = TextureSampleType::Uint;

TEST(ShaderCorpus, EachAccessorReturnsItsFileAndRegistersCompiledEntryPoints) {
  for (const CorpusFile& file : kCorpus) {
    const std::string_view text = file.accessor();
    EXPECT_EQ(text, file_text(file)) << file.name;
    // A second call must return the same pointer, not merely equal text.
    EXPECT_EQ(file.accessor().data(), text.data()) << "the accessor hands out one embedded text";
    const Shared<RegisteredShader> shader = find_shader(text);
    // The lines below dereference the handle, so a miss has to end the test here, leaving the
    // remaining files unchecked.
    ASSERT_TRUE(shader) << file.name;
    ASSERT_FALSE(shader->reflection.entry_points.empty()) << file.name;
    for (const ShaderEntryPoint& e : shader->reflection.entry_points) {
      // A SPIR-V header takes five words, so more than five means that at least one instruction
      // follows. The assertion also makes reading word 0 valid.
      ASSERT_GT(e.spirv.size(), 5u) << file.name << " " << e.name;
      EXPECT_EQ(e.spirv[0], kSpirvMagic) << file.name << " " << e.name;
    }
  }
}

TEST(ShaderCorpus, TerrainShaderReflectsItsBindingTable) {
  const ShaderReflection& r = reflection_of(shaders::terrain_shader_wgsl());
  EXPECT_EQ(names(r),
            (std::vector<std::string>{"world_vertex", "terrain_vertex", "terrain_unfogged_vertex", "terrain_fragment",
                                      "terrain_solid_fragment", "terrain_unfogged_fragment", "world_fragment",
                                      "orb_fragment", "crosshair_vertex", "crosshair_fragment"}));
  // Groups 0, 1 and 2 here are the three bind group layouts that `terrain_layouts` builds further
  // down, in the same order.
  EXPECT_EQ(all_bindings(r),
            (std::set<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}}));
  using B = decltype(bindings(nullptr));
  EXPECT_EQ(bindings(r.find("terrain_vertex")),
            (B{{0, 0, U, Float, 80}, {1, 0, U, Float, 4096}, {2, 0, U, Float, 48}}));
  // The unfogged vertices are lit but never reach the fog uniform.
  EXPECT_EQ(bindings(r.find("terrain_unfogged_vertex")), (B{{0, 0, U, Float, 80}, {1, 0, U, Float, 4096}}));
  EXPECT_EQ(bindings(r.find("world_vertex")), (B{{0, 0, U, Float, 80}}));
  EXPECT_EQ(bindings(r.find("terrain_fragment")), (B{{0, 1, T, Float, 0}, {0, 2, S, Float, 0}, {2, 0, U, Float, 48}}));
  // Comparing the two entry points is enough, since the line above has already pinned the rows of
  // `terrain_fragment`.
  EXPECT_EQ(bindings(r.find("terrain_solid_fragment")), bindings(r.find("terrain_fragment")));
  EXPECT_EQ(bindings(r.find("terrain_unfogged_fragment")), (B{{0, 1, T, Float, 0}, {0, 2, S, Float, 0}}));
  EXPECT_EQ(bindings(r.find("world_fragment")), (B{{0, 1, T, Float, 0}, {0, 2, S, Float, 0}}));
  EXPECT_EQ(bindings(r.find("crosshair_vertex")), (B{{0, 0, U, Float, 80}}));
  // An empty list is also what `bindings` returns for a missing entry point, but that path records
  // its own failure, so a missing `crosshair_fragment` can't pass unnoticed.
  EXPECT_EQ(bindings(r.find("crosshair_fragment")), B{});

  const Values chunk_vertex = {{0, ScalarType::F32, 3},
                               {1, ScalarType::F32, 2},
                               {2, ScalarType::F32, 1},
                               {3, ScalarType::F32, 3},
                               {4, ScalarType::U32, 1}};
  // The next line dereferences the result of this lookup.
  ASSERT_NE(r.find("terrain_vertex"), nullptr);
  EXPECT_EQ(values(r.find("terrain_vertex")->vertex_inputs), chunk_vertex);
  EXPECT_EQ(values(r.find("terrain_unfogged_vertex")->vertex_inputs), chunk_vertex);
  // Dropping the last element leaves locations 0 to 3: the world vertex takes the chunk vertex
  // without the U32 at location 4.
  EXPECT_EQ(values(r.find("world_vertex")->vertex_inputs), Values(chunk_vertex.begin(), chunk_vertex.end() - 1));
  EXPECT_TRUE(r.find("crosshair_vertex")->vertex_inputs.empty());
  for (std::string_view f : {"terrain_fragment", "world_fragment", "orb_fragment", "crosshair_fragment"}) {
    EXPECT_EQ(r.find(f)->stage, ShaderEntryStage::Fragment);
    EXPECT_EQ(values(r.find(f)->fragment_outputs), (Values{{0, ScalarType::F32, 4}})) << f;
  }
}

// The sizes and sample types matter as much as the slots: binding 2 of group 0 is the one texture
// read as unsigned integers, and the two uniforms are 16 bytes each.
TEST(ShaderCorpus, GuiOverlayShaderReflectsItsBindingTable) {
  const ShaderReflection& r = reflection_of(shaders::gui_overlay_shader_wgsl());
  EXPECT_EQ(names(r), (std::vector<std::string>{"vertex", "fragment", "inverted_fragment"}));
  using B = decltype(bindings(nullptr));
  EXPECT_EQ(bindings(r.find("vertex")), B{});
  // The overlay is read texel by texel, so no entry point reaches `overlay_sampler` (binding 1);
  // the layout still offers it and validation accepts a layout entry the shader leaves unused.
  EXPECT_EQ(bindings(r.find("fragment")), (B{{0, 0, T, Float, 0},
                                             {0, 2, T, Uint, 0},
                                             {0, 3, T, Float, 0},
                                             {0, 4, S, Float, 0},
                                             {0, 5, U, Float, 16},
                                             {1, 0, U, Float, 16}}));
  EXPECT_EQ(bindings(r.find("inverted_fragment")), (B{{0, 0, T, Float, 0}, {1, 0, U, Float, 16}}));
}

TEST(ShaderCorpus, StageValuesAreReflectedByLocationWithBuiltinsLeftOut) {
  const ShaderReflection& r = reflection_of(shaders::stage_io_wgsl());
  ASSERT_NE(r.find("vertex"), nullptr);
  ASSERT_NE(r.find("fragment"), nullptr);
  EXPECT_EQ(values(r.find("vertex")->vertex_inputs),
            (Values{{0, ScalarType::F32, 2}, {1, ScalarType::U32, 1}, {2, ScalarType::F32, 1}}));
  // Each list belongs to one stage. What a vertex shader passes on is not a fragment output, and
  // what a fragment shader receives is not a vertex input, so both lists stay empty.
  EXPECT_TRUE(r.find("vertex")->fragment_outputs.empty());
  EXPECT_TRUE(r.find("fragment")->vertex_inputs.empty());
  EXPECT_EQ(values(r.find("fragment")->fragment_outputs), (Values{{0, ScalarType::F32, 4}, {1, ScalarType::U32, 4}}));
}

// The expected sizes are literals, so a change to one of these uniform structs has to be repeated
// here. Each one is a multiple of 16 bytes.
TEST(ShaderCorpus, UniformsHaveTheSizesTheRendererWrites) {
  const ShaderEntryPoint* vertex = reflection_of(shaders::uniforms_wgsl()).find("vertex");
  using B = decltype(bindings(nullptr));
  EXPECT_EQ(bindings(vertex), (B{{0, 0, U, Float, 80},     // Camera
                                 {0, 1, U, Float, 48},     // Fog
                                 {0, 2, U, Float, 4096},   // the lightmap
                                 {0, 3, U, Float, 16},     // GlintUniform
                                 {0, 4, U, Float, 112},    // sky disc State
                                 {0, 5, U, Float, 80},     // star State
                                 {0, 6, U, Float, 80},     // End sky Camera
                                 {0, 7, U, Float, 80},     // sunrise State
                                 {0, 8, U, Float, 80},     // Sun State
                                 {1, 0, U, Float, 16},     // the GUI scale
                                 {1, 1, U, Float, 32}}));  // a struct inside a uniform
}

// The layouts of the renderer's terrain pipeline, against which the terrain shader validates.
struct TerrainLayouts {
  BindGroupLayout terrain, lightmap, fog;
  PipelineLayout pipeline;
};

// With `lightmap_as_texture` set, group 1 binding 0 is declared as a texture while the shader has
// a uniform buffer there. That is the single mismatch the validation test provokes; the rest of
// the layouts stay the same.
TerrainLayouts terrain_layouts(const Device& device, bool lightmap_as_texture) {
  TerrainLayouts t;
  t.terrain = device.create_bind_group_layout(testing::terrain_layout_descriptor());
  // Exactly one of the resource members is filled in below, and it decides the kind of the entry.
  BindGroupLayoutEntry lightmap{.binding = 0, .visibility = ShaderStage::Vertex};
  if (lightmap_as_texture) {
    lightmap.texture = TextureBindingLayout{};
  } else {
    lightmap.buffer = BufferBindingLayout{};
  }
  t.lightmap = device.create_bind_group_layout({"terrain lightmap layout", {lightmap}});
  // Both stages need to see the fog: the reflection lists {2, 0} for `terrain_vertex` and for
  // `terrain_fragment`.
  t.fog = device.create_bind_group_layout(
      {"terrain fog layout",
       {{.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .buffer = BufferBindingLayout{}}}});
  // The position in this list is the group number the shader uses, so the terrain must come first,
  // the lightmap second and the fog third.
  t.pipeline = device.create_pipeline_layout({"terrain lightmap pipeline layout", {t.terrain, t.lightmap, t.fog}});
  return t;
}

RenderPipelineDescriptor terrain_pipeline(const TerrainLayouts& layouts, const ShaderModule& shader) {
  RenderPipelineDescriptor d;
  d.label = "terrain pipeline";
  d.layout = layouts.pipeline;
  d.vertex = {shader, "terrain_vertex", {testing::chunk_vertex_layout()}};
  d.depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::LessEqual};
  // One colour target, matching the single output at location 0 that the fragment stage writes.
  d.fragment = FragmentState{shader, "terrain_fragment", {{testing::kTargetFormat, std::nullopt}}};
  return d;
}

TEST(ShaderCorpus, ValidationChecksPipelinesAgainstTheBuiltReflection) {
  testing::Gpu gpu;
  const ShaderModule shader = gpu.device.create_shader_module("terrain shader", shaders::terrain_shader_wgsl());
  gpu.device.create_render_pipeline(terrain_pipeline(terrain_layouts(gpu.device, false), shader));
  // The matching layout must give no error at all; otherwise the error expected next could come
  // from something other than the lightmap.
  EXPECT_EQ(gpu.take_errors(), std::vector<std::string>{});

  gpu.device.create_render_pipeline(terrain_pipeline(terrain_layouts(gpu.device, true), shader));
  const std::vector<std::string> errors = gpu.take_errors();
  // Exactly one error, and an assertion because the element is read below.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].find("\"terrain pipeline\"") != std::string::npos) << errors[0];
  EXPECT_TRUE(errors[0].find("group 1 binding 0") != std::string::npos) << errors[0];

  // A copy of the text is found by its contents; an edited one was never built.
  const std::string copy(shaders::terrain_shader_wgsl());
  gpu.device.create_shader_module("terrain shader copy", copy);
  // An empty list right after a reported error holds only if `take_errors` also clears what it
  // returns.
  EXPECT_EQ(gpu.take_errors(), std::vector<std::string>{});
  // A trailing space changes nothing in the meaning of the WGSL, so the refusal comes from the
  // lookup by contents and not from a syntax error.
  gpu.device.create_shader_module("edited terrain shader", copy + " ");
  const std::vector<std::string> edited = gpu.take_errors();
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_TRUE(edited[0].find("\"edited terrain shader\": its WGSL text is not registered by the shader build") !=
              std::string::npos)
      << edited[0];
}

}  // namespace
}  // namespace loam::gpu
