/*
 * Checks the experience orb image, tint, vertex buffer and camera-facing quads. Vertices and tint
 * are computed by plain calls and compared as numbers, while buffer growth and draw order are read
 * from the trace of a recording machine. The buffer test runs its preparations in a fixed order,
 * since capacity carries over from one to the next.
 */
#include "render/world/orb_render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_machine.h"
#include "render/world/demo_renderer.h"
#include "render/world/tests/game_view_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::GameViewBuilder;
using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// No image means a renderer without orbs; an image with a zero side makes the whole creation fail.
TEST(OrbRenderer, ImageIsOptionalButMustHaveASize) {
  {
    Machine machine;
    auto renderer = machine.renderer(machine.inputs());
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->orbs);
  }
  Machine machine;
  RendererInputs inputs = machine.inputs();
  inputs.orb_image = RgbaImage::blank(0, 16);
  auto refused = machine.renderer(inputs);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().to_string(),
              HasSubstr("cannot initialize experience orb renderer: invalid experience orb texture"));
}

TEST(OrbRenderer, TintAtAgeZero) {
  const auto tint = orb_render::orb_tint(0, 0.0f);
  EXPECT_EQ(tint[0], 127.0f / 255.0f);
  EXPECT_EQ(tint[1], 1.0f);
  EXPECT_EQ(tint[2], 3.0f / 255.0f);
}

// Gives each test a renderer with a 64 by 64 orb image and a trace cleared of the creation calls.
struct OrbFrameTest : ::testing::Test {
  void SetUp() override {
    RendererInputs inputs = machine.inputs({320, 180});
    inputs.orb_image = RgbaImage::blank(64, 64);
    auto created = machine.renderer(inputs);
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    machine.backend.take_trace();
  }
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  std::vector<std::string> prepare(const std::vector<ExperienceOrbView>& orbs, Vec3 forward = {0, 0, -1}) {
    const Result<void> done = orb_render::prepare_experience_orbs(*renderer->orbs, renderer->device, renderer->queue,
                                                                  orbs, IVec3{}, forward, {0, 1, 0}, 0.0f);
    // An ASSERT macro cannot be used in a function that returns a value, so after a failure the
    // test goes on with whatever trace was recorded.
    EXPECT_TRUE(done) << done.error().to_string();
    return machine.backend.take_trace();
  }

  Machine machine;
  std::optional<Renderer> renderer;
};

TEST_F(OrbFrameTest, BufferGrowsToPowersOfTwoAndIsKept) {
  const ExperienceOrbView one{{0, 0, 0}, {0, 0, 0}, 1, 0};
  auto trace = prepare({one});
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"experience orb vertices\""}), ElementsAre(HasSubstr("size=256")));
  // Twelve vertices no longer fit in 256 bytes, so the size doubles; the single orb that follows
  // reuses the 512.
  trace = prepare({one, one});
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"experience orb vertices\""}), ElementsAre(HasSubstr("size=512")));
  trace = prepare({one});
  EXPECT_THAT(lines_starting(trace, {"create_buffer"}), IsEmpty());
  EXPECT_EQ(renderer->orbs->capacity, 512u);
  EXPECT_EQ(renderer->orbs->vertex_count, 6u);
  trace = prepare({});
  EXPECT_THAT(lines_starting(trace, {"write_buffer \"experience orb vertices\""}), IsEmpty());
  EXPECT_EQ(renderer->orbs->vertex_count, 0u);
}

TEST_F(OrbFrameTest, QuadFacesTheCameraWithTheCellOfItsValuesClass) {
  // Looking along -z: the quad spans x and y, 0.3 wide, its lower edge 0.075 below the centre.
  struct Case {
    std::int32_t value;
    float left, top;
  };
  // Each cell is a quarter of the image wide and high. Values 2 and 3 lie on either side of a
  // class boundary, while 2477 and 30000 share a cell.
  for (const Case& c : {Case{2, 0, 0}, Case{3, 0.25f, 0}, Case{2477, 0.5f, 0.5f}, Case{30000, 0.5f, 0.5f}}) {
    const ExperienceOrbView orb{{2, 3, 4}, {2, 3, 4}, c.value, 0};
    const auto v = orb_render::orb_vertices({&orb, 1}, IVec3{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.0f);
    ASSERT_EQ(v.size(), 6u);
    // The x centre is 1 because the origin's 1 is taken from the orb's 2.
    EXPECT_NEAR(v[0].position[0], 1 - 0.15f, 1e-6f);  // corner 0: left, low
    // The centre is lifted by 0.1 to 3.1, so the quad runs from 3.025 to 3.325.
    EXPECT_NEAR(v[0].position[1], 3.1f - 0.075f, 1e-6f);
    EXPECT_NEAR(v[2].position[0], 1 + 0.15f, 1e-6f);  // corner 2: right, high
    EXPECT_NEAR(v[2].position[1], 3.1f + 0.225f, 1e-6f);
    for (const ChunkVertex& x : v) EXPECT_FLOAT_EQ(x.position[2], 4.0f);
    // Texture v grows downwards, so the low corner has the larger v. Value 3 gives (0.25, 0.25)
    // here and (0.5, 0) at corner 2.
    EXPECT_EQ(v[0].uv, (std::array<float, 2>{c.left, c.top + 0.25f})) << c.value;
    EXPECT_EQ(v[2].uv, (std::array<float, 2>{c.left + 0.25f, c.top})) << c.value;
  }
  // Draws happen in the terrain pass of a demo frame, after the terrain.
  const GameView view = GameViewBuilder{}.demo_world(BlockWorld::flat_start_world()).orb({0, 3, -5}).build();
  ASSERT_TRUE(upload_snapshot_mesh(*renderer, view, 0.0f, {0, 0, -1}));
  const auto trace = machine.backend.take_trace();
  // With bind groups left out, the entry after the orb buffer is its draw.
  const auto draws = lines_starting(trace, {"set_vertex_buffer", "draw"});
  const auto orb = std::find(draws.begin(), draws.end(), "set_vertex_buffer 0 \"experience orb vertices\"");
  ASSERT_NE(orb, draws.end());
  ASSERT_NE(orb + 1, draws.end());
  EXPECT_EQ(*(orb + 1), "draw 0..6 0..1");
  // The search stops at the orb line, so getting that iterator back would mean no terrain came
  // before it.
  EXPECT_NE(std::find(draws.begin(), orb, "set_vertex_buffer 0 \"terrain vertices\""), orb);
}

}  // namespace
}  // namespace loam
