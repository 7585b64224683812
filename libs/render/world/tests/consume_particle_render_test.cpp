/*
 * Checks food particles from their two tick positions to the recorded draw commands. Preparing
 * turns the particles into camera-facing quads, groups them into draws, finds or makes a material
 * for each texture and uploads the vertices; drawing then replays the entries of one pass byte.
 * The tests run against a recording device whose `take_trace` also empties the trace, so a bare
 * call to it marks where the part under test begins. Device errors gather separately and are
 * expected to be empty at the end.
 */
#include "render/world/consume_particle_render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_machine.h"
#include "render/world/renderer.h"
#include "test_device.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::ItemGpu;
using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opaque white pixels. The first factor is widened to `size_t` so that the byte count is not
// computed in 32 bits. Each call makes a new shared object, so two textures of equal content still
// count as different ones to the material cache.
Shared<RgbaImage> texture(std::uint32_t width, std::uint32_t height) {
  return Shared<RgbaImage>::make(
      RgbaImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)});
}

// The two positions lie 4 apart on each axis, so a wrong partial tick shows at once. Positions,
// size and uv are exact in binary, which lets the tests compare vertices with == instead of a
// tolerance.
FoodParticle particle(const Shared<RgbaImage>& image, std::uint8_t pass = 1) {
  FoodParticle p;
  p.texture = image;
  p.previous = {1, 2, 3};
  p.current = {5, 6, 7};
  p.uv_min = {0.25f, 0.5f};
  p.uv_max = {0.5f, 0.75f};
  p.size = 0.125f;
  p.tint = {0.5f, 0.6f, 0.7f};
  p.light = 17;
  p.pass = pass;
  return p;
}

constexpr Vec3 kForward{0, 0, -1};
constexpr Vec3 kUp{0, 1, 0};

// The origin (1, 1, 1) is not zero, so that forgetting to subtract it changes the vertices.
Result<void> prepare(Renderer& r, const std::vector<FoodParticle>& particles, float partial_tick = 0.0f) {
  return prepare_food_particles(r.food_particles, r.device, r.queue, particles, IVec3{1, 1, 1}, kForward, kUp,
                                partial_tick);
}

// The return comes before any GPU work: no buffer is created and not one command is recorded.
TEST(FoodParticles, AnEmptyListDrawsNothingAndLeavesTheBuffer) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs()).value();
  machine.backend.take_trace();
  ASSERT_TRUE(prepare(r, {}));
  EXPECT_TRUE(r.food_particles.draws.empty());
  EXPECT_FALSE(r.food_particles.vertices);
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
}

// The centre runs from `previous` to `current` and is then made relative to the origin: at tick 0,
// (1, 2, 3) less (1, 1, 1) is (0, 1, 2). `size` is half the side of the quad, so the corners lie
// 0.125 either way from the centre.
TEST(FoodParticles, QuadsFaceTheCameraBetweenTheTwoTicks) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs()).value();
  const auto image = texture(4, 4);
  struct Case {
    float t;
    Vec3 centre;  // less the origin (1, 1, 1)
  };
  // A partial tick of 2 gives the same centre as 1: the fraction is clamped, and a particle does
  // not run on past its current position.
  for (const Case c : {Case{0.0f, {0, 1, 2}}, Case{1.0f, {4, 5, 6}}, Case{2.0f, {4, 5, 6}}}) {
    ASSERT_TRUE(prepare(r, {particle(image)}, c.t));
    // `scratch` holds the vertices on the CPU side. It has six again after each round, so a call
    // replaces the former quads instead of adding to them.
    const std::vector<ChunkVertex>& v = r.food_particles.scratch;
    ASSERT_EQ(v.size(), 6u);
    // A, B, C, A, C, D: right is +x and up +y when looking along -z.
    const float h = 0.125f;
    // A is the lower left corner, yet it takes the larger v, 0.75, because image rows run
    // downwards while +y points up.
    EXPECT_EQ(v[0],
              (ChunkVertex{{c.centre.x - h, c.centre.y - h, c.centre.z}, {0.25f, 0.75f}, 1.0f, {0.5f, 0.6f, 0.7f}, 17}))
        << c.t;
    EXPECT_EQ(v[1].position, (std::array<float, 3>{c.centre.x + h, c.centre.y - h, c.centre.z})) << c.t;
    EXPECT_EQ(v[2].uv, (std::array<float, 2>{0.5f, 0.5f})) << c.t;
    EXPECT_EQ(v[3], v[0]);
    EXPECT_EQ(v[4], v[2]);
    EXPECT_EQ(v[5].position, (std::array<float, 3>{c.centre.x - h, c.centre.y + h, c.centre.z})) << c.t;
  }
  // Looking along the up vector leaves no basis: the quad collapses rather than going NaN.
  ASSERT_TRUE(
      prepare_food_particles(r.food_particles, r.device, r.queue, std::vector{particle(image)}, {}, kUp, kUp, 0.0f));
  // The origin is zero in this call, so the corner sits on the particle's own previous position
  // with no offset from its size.
  EXPECT_EQ(r.food_particles.scratch[0].position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_THAT(machine.errors, IsEmpty());
}

// Four particles form three entries of six vertices per particle. The first two share texture and
// pass and merge into 0..12; the third differs in pass, the fourth in texture. Only neighbours are
// shown to merge, and the entries keep the list's order.
TEST(FoodParticles, EntriesSplitOnTextureOrPassAndDrawInTheirCall) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs()).value();
  const auto a = texture(4, 4);
  const auto b = texture(2, 2);
  machine.backend.take_trace();
  ASSERT_TRUE(prepare(r, {particle(a, 1), particle(a, 1), particle(a, 0), particle(b, 0)}));
  const auto& draws = r.food_particles.draws;
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(std::tuple(draws[0].first, draws[0].end, draws[0].pass), std::tuple(0u, 12u, std::uint8_t{1}));
  EXPECT_EQ(std::tuple(draws[1].first, draws[1].end, draws[1].pass), std::tuple(12u, 18u, std::uint8_t{0}));
  EXPECT_EQ(std::tuple(draws[2].first, draws[2].end, draws[2].pass), std::tuple(18u, 24u, std::uint8_t{0}));
  // A split by pass does not duplicate the material: both entries of `a` use one, so the trace
  // holds a single 4x4 texture.
  EXPECT_TRUE(same_object(draws[0].material, draws[1].material));
  // 24 vertices of 40 bytes are 960 bytes, written in one go into a buffer of 1024.
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"create_texture", "create_buffer", "write_buffer"}),
              ElementsAre(::testing::HasSubstr("\"food particle texture\" 4x4x1 rgba8unorm-srgb"),
                          ::testing::HasSubstr("\"food particle texture\" 2x2x1"),
                          "create_buffer \"food particle vertices\" size=1024 usage=copy-dst|vertex",
                          "write_buffer \"food particle vertices\" offset=0 size=960"));

  const gpu::CommandEncoder encoder = r.device.create_command_encoder("frame");
  const gpu::Texture target = r.device.create_texture({.label = "world",
                                                       .size = {r.surface_config.width, r.surface_config.height, 1},
                                                       .format = r.surface_config.format,
                                                       .usage = gpu::TextureUsage::RenderAttachment});
  // The terrain pipelines have a depth state and the surface format, so the pass has to offer a
  // matching colour target and a depth attachment.
  gpu::RenderPassDescriptor d{"terrain pass", {{.view = target.create_view()}}, {{.view = r.depth_buffer.view}}};
  const gpu::RenderPass pass = encoder.begin_render_pass(d);
  machine.backend.take_trace();
  // Pipeline, lightmap, fog and vertex buffer are bound once for the call; the material is bound
  // for the entry, as group 0.
  draw_food_particles(r.food_particles, pass, r.terrain_pipeline, r.lightmap_bind_group, r.fog_bind_group, 1);
  EXPECT_THAT(machine.backend.take_trace(),
              ElementsAre("set_pipeline \"terrain pipeline\"", "set_bind_group 1 \"terrain lightmap binding\"",
                          "set_bind_group 2 \"terrain fog binding\"", "set_vertex_buffer 0 \"food particle vertices\"",
                          "set_bind_group 0 \"food particle material\"", "draw 0..12 0..1"));
  // Pass byte 0 selects the two later entries, which share one pipeline bind. The pass byte itself
  // picks no pipeline; the caller has to pair the two.
  draw_food_particles(r.food_particles, pass, r.translucent_pipeline, r.lightmap_bind_group, r.fog_bind_group, 0);
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"set_pipeline", "draw"}),
              ElementsAre("set_pipeline \"translucent terrain pipeline\"", "draw 12..18 0..1", "draw 18..24 0..1"));
  // No entry of a pass byte: nothing at all.
  ASSERT_TRUE(prepare(r, {particle(a, 1)}));
  machine.backend.take_trace();
  draw_food_particles(r.food_particles, pass, r.translucent_pipeline, r.lightmap_bind_group, r.fog_bind_group, 0);
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
  pass.end();
  EXPECT_THAT(machine.errors, IsEmpty());
}

// Two limits apply together, a count of 64 and a sum of pixel bytes. `materials` is ordered from
// least to most recently used, so eviction takes the front.
TEST(FoodParticles, MaterialCacheKeepsSixtyFourTexturesAndSixtyFourMebibytes) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs()).value();
  FoodParticleRenderer& food = r.food_particles;
  std::vector<Shared<RgbaImage>> images;
  for (int i = 0; i < 65; ++i) images.push_back(texture(1, 1));
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(prepare(r, {particle(images[i])}));
  ASSERT_EQ(food.materials.size(), 64u);
  // Used again, the first becomes the newest; the 65th then evicts the least recently used.
  ASSERT_TRUE(prepare(r, {particle(images[0])}));
  ASSERT_TRUE(prepare(r, {particle(images[64])}));
  ASSERT_EQ(food.materials.size(), 64u);
  // Touching image 0 moved it to the back, which left image 1 as the oldest and the one to go.
  // Image 2 is now in front, image 0 at index 62 and image 64 at 63. Each 1x1 image counts 4
  // bytes.
  EXPECT_TRUE(Shared<RgbaImage>::same(food.materials.front().texture, images[2]));
  EXPECT_TRUE(Shared<RgbaImage>::same(food.materials[62].texture, images[0]));
  EXPECT_EQ(food.material_bytes, 64u * 4);

  // 4096 x 4096 x 4 is exactly 64 MiB. The limit is inclusive, so the image is kept, but the other
  // entries must all leave to make room.
  const auto whole = texture(4096, 4096);
  ASSERT_TRUE(prepare(r, {particle(whole)}));
  ASSERT_EQ(food.materials.size(), 1u);
  EXPECT_EQ(food.material_bytes, 64ull << 20);
  // One more column is more than the cache holds: drawn, never cached.
  machine.backend.take_trace();
  // The extra column adds 16384 bytes. The cache ends up empty, yet the frame still has its draw
  // entry, which therefore has to hold its material without the cache's help.
  const auto wider = texture(4097, 4096);
  ASSERT_TRUE(prepare(r, {particle(wider)}));
  EXPECT_TRUE(food.materials.empty());
  EXPECT_EQ(food.material_bytes, 0u);
  EXPECT_EQ(food.draws.size(), 1u);
  // Preparing it a second time creates the texture again, hence two creations in the trace.
  ASSERT_TRUE(prepare(r, {particle(wider)}));
  EXPECT_EQ(lines_starting(machine.backend.take_trace(), {"create_texture"}).size(), 2u);
  EXPECT_THAT(machine.errors, IsEmpty());
}

// Whichever step fails, `draws` must come out empty, so that a later draw call cannot use ranges
// that do not match the buffer.
TEST(FoodParticles, FailuresLeaveNothingToDraw) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs()).value();
  const auto good = texture(2, 2);
  // The bad images have no width, a width one past 8192, and 3 bytes where 2x2 pixels need 16. A
  // good particle stands before each, so an entry already begun must be dropped too.
  for (const auto& bad : {texture(0, 4), texture(8193, 1), Shared<RgbaImage>::make(RgbaImage{2, 2, {1, 2, 3}})}) {
    EXPECT_EQ(testing::error_of(prepare(r, {particle(good), particle(bad)})), "invalid particle texture");
    EXPECT_TRUE(r.food_particles.draws.empty());
  }
  EXPECT_THAT(machine.errors, IsEmpty());

  // The buffer cannot grow: the old one stays, and no range of this frame is drawn from it.
  gpu::Limits limits;
  // Four particles need 24 x 40 = 960 bytes and fit under this limit; five need 1200 and do not.
  limits.max_buffer_size = 1024;
  ItemGpu gpu(limits);
  FoodParticleRenderer food = create_food_particle_renderer(gpu.terrain_layout, gpu.glint_sampler, gpu.camera);
  const auto with = [&](std::size_t count) {
    const std::vector<FoodParticle> particles(count, particle(good));
    return prepare_food_particles(food, gpu.device, gpu.queue, particles, {}, kForward, kUp, 0.0f);
  };
  ASSERT_TRUE(with(4));
  EXPECT_EQ(food.capacity, 1024u);
  EXPECT_EQ(testing::error_of(with(5)), "too many food particle vertices");
  EXPECT_TRUE(food.draws.empty());
  EXPECT_EQ(food.capacity, 1024u);
  EXPECT_TRUE(food.vertices);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

// Two particles give 12 vertices, or 480 bytes, and the write comes before the pass begins. One of
// the two "terrain pipeline" binds belongs to the particle of pass 1; the particle of pass 0 uses
// the translucent one.
TEST(FoodParticles, TheFrameDrawsThemInsideTheTerrainPass) {
  Machine machine;
  Renderer r = machine.renderer(machine.inputs({64, 32})).value();
  r.set_food_particles({particle(texture(2, 2), 1), particle(texture(2, 2), 0)}, {0, 0, 0}, 0.5f);
  machine.backend.take_trace();
  ASSERT_TRUE(r.record_frame({0, 0, 0}, kForward));
  const auto trace = lines_starting(machine.backend.take_trace(),
                                    {"begin_render_pass", "end_pass", "set_pipeline", "write_buffer \"food"});
  EXPECT_THAT(trace, ElementsAre("write_buffer \"food particle vertices\" offset=0 size=480",
                                 ::testing::StartsWith("begin_render_pass \"terrain pass\""),
                                 "set_pipeline \"terrain pipeline\"", "set_pipeline \"terrain pipeline\"",
                                 "set_pipeline \"translucent terrain pipeline\"", "end_pass \"terrain pass\"",
                                 ::testing::StartsWith("begin_render_pass \"crosshair pass\""),
                                 "set_pipeline \"crosshair pipeline\"", "end_pass \"crosshair pass\""));
  // A broken particle texture ends the frame.
  r.set_food_particles({particle(texture(0, 0))}, {0, 0, 0}, 0.5f);
  // Setting the particles reports nothing; the bad texture is noticed only when the frame is
  // recorded, and its error is passed on.
  EXPECT_EQ(testing::error_of(r.record_frame({0, 0, 0}, kForward)), "invalid particle texture");
  EXPECT_THAT(machine.errors, IsEmpty());
}

}  // namespace
}  // namespace loam
