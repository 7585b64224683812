/*
 * Checks the demo renderer, which takes a snapshot of the game and draws one frame from it. The
 * fixture builds a renderer on a recording device, and `upload` runs one frame and returns its
 * commands, in which the tests look for buffer creations, writes, copies and draws. The renderer
 * keeps its mesh, decal key and screenshot queue between frames, so the steps within a test depend
 * on their order. Screenshots really are written to a temporary folder, and tests that take one
 * wait for the writer before they end.
 */
#include "render/world/demo_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "recording_machine.h"
#include "render/chunks/mesh.h"
#include "render/world/breaking_render.h"
#include "render/world/tests/game_view_builder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using render_testing::GameViewBuilder;
using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr Vec3 kDemoRendererForward{0, 0, -1};

// Ten images, one for each breaking stage from 0 to 9.
std::vector<RgbaImage> breaking_images() { return std::vector<RgbaImage>(10, RgbaImage::blank(16, 16)); }

// The options go straight to the recording device, so a derived fixture can run the same set-up on
// a different surface.
struct DemoTest : ::testing::Test {
  explicit DemoTest(gpu::RecordingOptions options = {}) : machine(std::move(options)) {}

  // Runs here and not in the constructor because ASSERT_TRUE returns from the function, which a
  // constructor does not permit. Clearing the trace last keeps the renderer's own creation out of
  // the first `upload`.
  void SetUp() override {
    RendererInputs inputs = machine.inputs({320, 180});
    inputs.breaking_images = breaking_images();
    auto created = machine.renderer(inputs);
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    machine.backend.take_trace();
  }
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  // EXPECT and not ASSERT, since the function returns a value. Because the trace is emptied on
  // each call, the result holds the commands of this frame alone, provided nothing was recorded in
  // between.
  std::vector<std::string> upload(const GameView& view) {
    const Result<void> done = upload_snapshot_mesh(*renderer, view, 0.0f, kDemoRendererForward);
    EXPECT_TRUE(done) << done.error().to_string();
    return machine.backend.take_trace();
  }

  // The writer answers each screenshot sent to it once its file is written; until then the folder stays.
  void wait_until_written(std::size_t count) {
    // One answer is received per screenshot, so `count` must not exceed the number that frames
    // have already taken; a request still queued gets no answer.
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<gpu::ScreenshotResult> written = renderer->screenshot_writer->results.recv();
      ASSERT_TRUE(written);
      EXPECT_TRUE(written->outcome) << written->outcome.error().to_string();
    }
  }

  // Members are destroyed in reverse order: the renderer goes before the device it was made on,
  // and the folder goes last.
  testing::TempDir dir;
  Machine machine;
  std::optional<Renderer> renderer;
};

// Follows one renderer through a new world, the same world, a changed one and an empty one.
TEST_F(DemoTest, MeshesOnlyWhenTheWorldChanges) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  const GameView first = GameViewBuilder{}.demo_world(world).build();
  // Leftovers of another kind of terrain are planted here; the first mesh must clear both, or
  // stale translucent vertices would still count.
  renderer->cached_terrain_draws = true;
  renderer->translucent_vertex_count = 7;

  auto trace = upload(first);
  // A lone block has 6 faces of 6 vertices: 36 vertices of 40 bytes are 1440.
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"terrain vertices\""}), ElementsAre(HasSubstr("size=1440")));
  EXPECT_EQ(renderer->opaque_vertex_count, 36u);
  EXPECT_FALSE(renderer->cached_terrain_draws);
  EXPECT_EQ(renderer->translucent_vertex_count, 0u);
  EXPECT_THAT(lines_starting(trace, {"draw 0..36 "}), ElementsAre("draw 0..36 0..1"));

  // The same world again: no new mesh. A changed block: a new one, even on an unshared map.
  trace = upload(first);
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"terrain vertices\""}), IsEmpty());
  world.set_block({1, 0, 0}, BlockKind::of(BlockKind::kStone));
  trace = upload(GameViewBuilder{}.demo_world(world).build());
  // The two faces where the blocks touch are left out: 10 faces, 60 vertices, 2400 bytes.
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"terrain vertices\""}), ElementsAre(HasSubstr("size=2400")));

  // A world with no faces has no buffer, and the terrain pass draws nothing.
  trace = upload(GameViewBuilder{}.demo_world(BlockWorld{}).build());
  // The former mesh had 60 vertices, so the absence of "draw 0..60" shows that it is gone and not
  // merely hidden.
  EXPECT_EQ(renderer->opaque_vertex_count, 0u);
  EXPECT_FALSE(renderer->opaque_vertices);
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"terrain vertices\"", "draw 0..60"}), IsEmpty());
}

// The first `upload` leaves a valid mesh and an empty trace. The refusal must then come before a
// pass is begun or anything is submitted, with the old mesh untouched.
TEST_F(DemoTest, SavedWorldIsRefusedBeforeAnythingIsDrawn) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  upload(GameViewBuilder{}.demo_world(world).build());
  const Result<void> refused = upload_snapshot_mesh(
      *renderer, GameViewBuilder{}.saved_world(Shared<LoadedWorld>::make()).build(), 0, kDemoRendererForward);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "demo renderer received a saved-world snapshot");
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"submit", "begin_render_pass"}), IsEmpty());
  EXPECT_EQ(renderer->opaque_vertex_count, 36u);  // the previous mesh stays
}

// The key is made of the block, the stage and the render origin. Vertices are written only when
// the key changes, while the decal is drawn on each frame that has a block being broken.
TEST_F(DemoTest, BreakingDecalIsWrittenPerKeyAndDrawnWhileBreaking) {
  const BlockWorld world = BlockWorld::flat_start_world();
  const auto writes = [](const std::vector<std::string>& trace) {
    return lines_starting(trace, {"write_buffer \"block breaking vertices\""}).size();
  };
  const auto decal_draws = [](const std::vector<std::string>& trace) {
    return lines_starting(trace, {"set_vertex_buffer 0 \"block breaking vertices\""}).size();
  };
  struct Step {
    const char* name;
    std::optional<std::pair<IVec3, std::uint8_t>> breaking;
    IVec3 origin;
    std::size_t writes, draws;
  };
  // The steps run on one renderer, so each is judged against the one before. Moving the origin
  // forces a write because the vertices are relative to it. "resumed" repeats the last key and
  // still writes: the frame without breaking has cleared it.
  const Step steps[] = {
      {"first stage", std::pair{IVec3{1, 2, 3}, std::uint8_t{3}}, {}, 1, 1},
      {"same key", std::pair{IVec3{1, 2, 3}, std::uint8_t{3}}, {}, 0, 1},
      {"next stage", std::pair{IVec3{1, 2, 3}, std::uint8_t{4}}, {}, 1, 1},
      {"origin moved", std::pair{IVec3{1, 2, 3}, std::uint8_t{4}}, {16, 0, 0}, 1, 1},
      {"nothing broken", std::nullopt, {16, 0, 0}, 0, 0},
      {"resumed", std::pair{IVec3{1, 2, 3}, std::uint8_t{4}}, {16, 0, 0}, 1, 1},
  };
  for (const Step& s : steps) {
    GameViewBuilder builder;
    builder.demo_world(world).origin(s.origin);
    if (s.breaking) builder.breaking(s.breaking->first, s.breaking->second);
    const auto trace = upload(builder.build());
    EXPECT_EQ(writes(trace), s.writes) << s.name;
    EXPECT_EQ(decal_draws(trace), s.draws) << s.name;
  }
}

// Stages lie in an atlas of 5 columns and 2 rows, so a cell is 0.2 wide and 0.5 high. Stage 7 is
// column 2 of row 1, at (0.4, 0.5). Stage 12 is past the end and is held at 9, at (0.8, 0.5).
TEST(BreakingDecalGeometry, StagesAndPositions) {
  struct Case {
    std::uint8_t stage;
    float u0, v0;
  };
  for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{7, 0.4f, 0.5f}, Case{12, 0.8f, 0.5f}}) {
    const auto v = breaking_render::build_breaking_decal_geometry({0, 0, 0}, {0, 0, 0}, c.stage);
    ASSERT_EQ(v.size(), 36u);
    float lo_u = 1, hi_u = 0, lo_v = 1, hi_v = 0;
    for (const ChunkVertex& x : v) {
      lo_u = std::min(lo_u, x.uv[0]), hi_u = std::max(hi_u, x.uv[0]);
      lo_v = std::min(lo_v, x.uv[1]), hi_v = std::max(hi_v, x.uv[1]);
    }
    // The uvs stop 1e-5 short of the cell on each side, which keeps samples at the edge out of the
    // neighbouring stage.
    EXPECT_FLOAT_EQ(lo_u, c.u0 + 1e-5f) << int{c.stage};
    EXPECT_FLOAT_EQ(hi_u, c.u0 + 0.2f - 1e-5f) << int{c.stage};
    EXPECT_FLOAT_EQ(lo_v, c.v0 + 1e-5f) << int{c.stage};
    EXPECT_FLOAT_EQ(hi_v, c.v0 + 0.5f - 1e-5f) << int{c.stage};
  }
  // The corners lie exactly on the block, with no outward offset, so decal and block face share a
  // plane and the pipeline's depth bias has to decide between them.
  const auto v = breaking_render::build_breaking_decal_geometry({10, 64, -3}, {0, 0, 0}, 0);
  for (const ChunkVertex& x : v) {
    EXPECT_TRUE(x.position[0] == 10 || x.position[0] == 11);
    EXPECT_TRUE(x.position[1] == 64 || x.position[1] == 65);
    EXPECT_TRUE(x.position[2] == -3 || x.position[2] == -2);
    EXPECT_EQ(x.shade, 1.0f);
  }
}

// The queue holds four requests. The fifth leaves them as they are and turns into an error, which
// polling hands out before the one added later.
TEST_F(DemoTest, ScreenshotErrorsComeFirstInOrderAndAFifthRequestIsRefused) {
  for (int i = 0; i < 5; ++i) queue_frame_screenshot(*renderer, dir.path());
  EXPECT_EQ(renderer->screenshot_requests.size(), 4u);
  renderer->screenshot_errors.push_back(Error::msg("second"));
  auto first = poll_pending_result(*renderer);
  ASSERT_TRUE(first);
  ASSERT_FALSE(first->outcome);
  EXPECT_EQ(first->outcome.error().to_string(), "screenshot queue is full");
  auto second = poll_pending_result(*renderer);
  ASSERT_TRUE(second && !second->outcome);
  EXPECT_EQ(second->outcome.error().to_string(), "second");
  // No frame has run, so the four waiting requests have produced no result yet.
  EXPECT_FALSE(poll_pending_result(*renderer));
}

// Frames take one queued screenshot each, the oldest first; a surface that can be copied from is
// read back directly.
TEST_F(DemoTest, EachFrameTakesOneScreenshotFromTheSurface) {
  queue_frame_screenshot(*renderer, dir.path());
  queue_frame_screenshot(*renderer, dir.path());
  const GameView view = GameViewBuilder{}.demo_world(BlockWorld::flat_start_world()).build();
  auto trace = upload(view);
  // The copy reads the surface texture itself, and no texture in between is created.
  EXPECT_THAT(lines_starting(trace, {"copy_texture_to_buffer"}), ElementsAre(HasSubstr("\"surface texture\"")));
  EXPECT_THAT(lines_starting(trace, {"create_texture \"screenshot frame\""}), IsEmpty());
  EXPECT_EQ(renderer->screenshot_requests.size(), 1u);
  trace = upload(view);
  EXPECT_EQ(lines_starting(trace, {"copy_texture_to_buffer"}).size(), 1u);
  // Two requests served two frames; with the queue empty, a third frame copies nothing.
  trace = upload(view);
  EXPECT_THAT(lines_starting(trace, {"copy_texture_to_buffer"}), IsEmpty());
  wait_until_written(2);
}

// A surface that can only be rendered to cannot be the source of a copy. `options` is static
// because it is called before the base class has been constructed.
struct NoCopySurfaceTest : DemoTest {
  static gpu::RecordingOptions options() {
    gpu::RecordingOptions o;
    o.surface.usages = gpu::TextureUsage::RenderAttachment;
    return o;
  }
  NoCopySurfaceTest() : DemoTest(options()) {}
};

// The scene is first drawn into a texture of the surface's size, 320x180 from the set-up. The copy
// reads from that texture, and the last pass brings the picture to the surface, so the window
// still shows the frame.
TEST_F(NoCopySurfaceTest, ScreenshotDrawsIntoAFrameOfItsOwnAndBlitsIt) {
  ASSERT_FALSE(renderer->can_capture);
  queue_frame_screenshot(*renderer, dir.path());
  const auto trace = upload(GameViewBuilder{}.demo_world(BlockWorld::flat_start_world()).build());
  EXPECT_THAT(lines_starting(trace, {"create_texture \"screenshot frame\""}), ElementsAre(HasSubstr("320x180")));
  EXPECT_THAT(lines_starting(trace, {"copy_texture_to_buffer"}), ElementsAre(HasSubstr("\"screenshot frame\"")));
  const auto passes = lines_starting(trace, {"begin_render_pass"});
  ASSERT_FALSE(passes.empty());
  EXPECT_THAT(passes.front(), HasSubstr("\"screenshot frame\""));
  EXPECT_THAT(passes.back(), HasSubstr("\"surface texture\""));
  wait_until_written(1);
}

}  // namespace
}  // namespace loam
