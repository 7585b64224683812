/*
 * Runs viewer frames against a recording graphics back end and checks what they leave behind: the
 * viewer's state, the trace of GPU calls, the text on the output streams and the calls on the fake
 * GUI and input. A test changes the builder, publishes it with set_view, plays the mesh worker by
 * sending replies or taking jobs, and then calls frame(). A change on the builder reaches the
 * viewer only through set_view. The trace is emptied by frame(), so its lines belong to that one
 * frame. SetUp leaves a mesh already applied for revision 1, so no mesh job is due until a test
 * changes the revision or the blend.
 */
#include "render/world/frame_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>

#include "render/sky/tests/plain_environment.h"
#include "render/world/frame_content.h"
#include "render/world/tests/game_view_builder.h"
#include "render/world/tests/recording_machine.h"
#include "render/world/tests/viewer_fakes.h"
#include "render/world/world_viewer.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Four bytes a pixel, all 90, and no sprites. A width of 0 gives an empty pixel list and 8193 x 1
// gives 32772 bytes, so the sizes that the failure cases need stay cheap to build.
Shared<Atlas> atlas_of(std::uint32_t width, std::uint32_t height) {
  return Shared<Atlas>::make(std::vector<std::uint8_t>(std::size_t{width} * height * 4, 90), width, height,
                             std::map<ResourceId, AtlasSprite>{});
}

// Each call makes a new object, so two calls with one value give lightmaps that are equal but not
// shared. TheSameLightmapIsWrittenOnce depends on that.
Shared<Lightmap> lightmap_of(float value) {
  Lightmap lightmap;
  for (LightmapColour& c : lightmap.cells) c = {value, value, value};
  return make_shared_value<Lightmap>(lightmap);
}

// Without a generation the materials never count as unchanged, so adopting such a mesh writes its
// atlas to the GPU. The default lightmap is made anew for each call, with the same cells each
// time.
WorldMesh mesh_with(Shared<Atlas> atlas, std::optional<std::uint64_t> generation = std::nullopt,
                    Shared<Lightmap> lightmap = lightmap_of(0.5f)) {
  WorldMesh mesh;
  mesh.atlas = std::move(atlas);
  mesh.materials_generation = generation;
  mesh.lightmap = std::move(lightmap);
  return mesh;
}

// A viewer on the recording back end with the values of an empty game, a fake GUI and input, and a mesh worker
// whose job slot and reply channel the test holds.
class FrameUpdateTest : public ::testing::Test {
 public:
  // Also called by hand between the cases of FailuresOfTheStep, so each step must replace what an
  // earlier run left: emplace and plain assignment do, where adding to old state would carry one
  // case into the next.
  void SetUp() override {
    RendererInputs inputs = machine.inputs({64, 64});
    inputs.dropped_item_textures = std::vector<RgbaImage>(item_render::kItemTextureCount, RgbaImage::blank(16, 16));
    inputs.orb_image = RgbaImage::blank(64, 64);
    auto created = machine.renderer(inputs);
    ASSERT_TRUE(created) << created.error().to_string();
    viewer.renderer.emplace(std::move(*created));
    viewer.window = inputs.window;
    // Revision 1 and the current blend match the view published below, so nothing is due at the
    // start. The 16x16 atlas is the size that the resize test compares with.
    viewer.frame = FrameUpdateState::starting_with(mesh_with(atlas_of(16, 16)), 1, viewer.video.biome_blend);
    viewer.game = GameFrameValues{};
    auto gui_port = std::make_unique<render_testing::FakeGui>();
    // The raw pointer is taken before ownership moves into the viewer. It lets a test read the
    // fake, and is good only until the next SetUp replaces the port.
    gui = gui_port.get();
    viewer.gui = std::move(gui_port);
    auto input_port = std::make_unique<render_testing::FakeInput>();
    input = input_port.get();
    viewer.input = std::move(input_port);
    // The test keeps the sending end and so stands in for the worker; dropping it is how the
    // "worker gone" case ends the channel.
    auto [sender, receiver] = unbounded_channel<MeshReply>();
    replies.emplace(std::move(sender));
    viewer.mesh_worker.emplace(std::move(receiver), slot);
    builder.saved_world(Shared<LoadedWorld>::make(LoadedWorld("voxelmoor:overworld")));
    set_view(1);
    // Creating the renderer has already recorded calls. Taking them out here keeps them away from
    // the first frame's trace.
    machine.backend.take_trace();
  }
  // Errors collected by the machine fail a test even when its own assertions pass.
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  // The change epoch is the revision that frames compare with the mesh. Passing the same number
  // again publishes the builder's other changes without making a new mesh due.
  void set_view(std::uint64_t revision) {
    builder.published.change_epoch = revision;
    viewer.view = builder.build();
  }
  // The default blend of 2 equals the viewer's starting setting, so a reply is dropped for its
  // blend only when a test asks for another. The empty third value means no chunk filter.
  void reply(std::uint64_t revision, Result<WorldMesh> outcome, std::uint8_t blend = 2) {
    (*replies).send(MeshReply{std::move(outcome), revision, {}, blend});
  }
  // Empties the slot while reading it, so a second call finds a job only if a frame has posted one
  // in between.
  std::optional<MeshJob> take_job() { return std::exchange(slot->pending, std::nullopt); }

  // What one run of the frame gave back, printed and recorded.
  struct Frame {
    Result<void> result;
    std::string out;
    std::string err;
    std::vector<std::string> trace;
  };
  // Every frame runs at the same instant, so ages measured to the frame are exact.
  Frame frame() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Result<void> result = frame_update::run(viewer, now);
    // Members of a braced list are evaluated from left to right. Reading the captured text also
    // ends the capture, so the next call to frame() can start a new one.
    Frame f{std::move(result), ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr(),
            machine.backend.take_trace()};
    return f;
  }

  // Tests subtract from this instant to give a screenshot reply an exact age.
  const platform::Instant now = std::chrono::steady_clock::now();
  // Declared before the viewer and therefore destroyed after it, so the machine outlives the
  // renderer that was made from it.
  render_testing::Machine machine;
  WorldViewerState viewer;
  render_testing::FakeGui* gui = nullptr;
  render_testing::FakeInput* input = nullptr;
  Shared<MeshJobSlot> slot = Shared<MeshJobSlot>::make();
  std::optional<Sender<MeshReply>> replies;
  render_testing::GameViewBuilder builder;
};

// A job is due when the published revision or the blend setting differs from what was last asked
// for.
TEST_F(FrameUpdateTest, OneJobPerRevisionOrBlendChange) {
  ASSERT_TRUE(frame().result);
  EXPECT_FALSE(take_job()) << "the starting mesh is already for revision 1";

  set_view(2);
  ASSERT_TRUE(frame().result);
  // A second frame before the job is taken, to show that waiting jobs are not a reason to post
  // again.
  ASSERT_TRUE(frame().result);
  const std::optional<MeshJob> job = take_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->revision, 2u);
  EXPECT_FALSE(job->chunk_filter);
  EXPECT_EQ(job->biome_blend, 2);
  // The slot is empty now and no reply has come, so the applied revision is still 1. Only the
  // memory of having asked for revision 2 can hold back another job.
  ASSERT_TRUE(frame().result);
  EXPECT_FALSE(take_job()) << "the same revision twice posts once";

  // The revision stays at 2, so the blend alone makes this job due.
  viewer.video.biome_blend = 5;
  ASSERT_TRUE(frame().result);
  const std::optional<MeshJob> blended = take_job();
  ASSERT_TRUE(blended);
  EXPECT_EQ(blended->revision, 2u);
  EXPECT_EQ(blended->biome_blend, 5);
}

TEST_F(FrameUpdateTest, RepliesOlderOrOfAnotherBlendAreDroppedAndNewerAdopted) {
  set_view(8);
  reply(8, mesh_with(atlas_of(16, 16)));
  Frame first = frame();
  ASSERT_TRUE(first.result) << first.result.error().to_string();
  EXPECT_EQ(first.out, "World play mesh updated: revision 8\n");
  EXPECT_EQ(viewer.frame.applied_revision, 8u);

  // Revision 7 after 8, the applied revision and blend again, and a blend that is not the setting.
  reply(7, mesh_with(atlas_of(16, 16)));
  reply(8, mesh_with(atlas_of(16, 16)));
  reply(9, mesh_with(atlas_of(16, 16)), 3);
  // One frame has to use up all three replies. If it took one at a time, the next frame would meet
  // a leftover and not print its update.
  EXPECT_EQ(frame().out, "");

  // Equal revision, the new blend the setting now asks for.
  viewer.video.biome_blend = 3;
  reply(8, mesh_with(atlas_of(16, 16)), 3);
  EXPECT_EQ(frame().out, "World play mesh updated: revision 8\n");
  EXPECT_EQ(viewer.frame.applied_biome_blend, 3);

  // A reply meshed for a chunk filter is never adopted.
  (*replies).send(MeshReply{mesh_with(atlas_of(16, 16)), 9, make_shared_value<std::set<ChunkPos>>(), 3});
  // Revision 9 is newer than 8 and blend 3 is the setting, so the filter alone keeps this reply
  // out. Even an empty set counts as a filter.
  EXPECT_EQ(frame().out, "");
}

// A failed mesh for revision 7 no longer matters once the view is at 8: it is printed and the
// frame is still drawn. The same kind of failure for revision 8 becomes the frame's own result.
TEST_F(FrameUpdateTest, ErrorRepliesFailOnlyForTheCurrentRevision) {
  set_view(8);
  reply(7, std::unexpected(Error::msg("no quads").context("cannot mesh chunk 0, 0")));
  Frame old = frame();
  ASSERT_TRUE(old.result);
  // The context is printed before the cause it was added to.
  EXPECT_EQ(old.err, "Outdated world mesh revision 7 failed: cannot mesh chunk 0, 0: no quads\n");
  EXPECT_FALSE(lines_starting(old.trace, {"submit"}).empty()) << "the frame goes on";

  reply(8, std::unexpected(Error::msg("boom")));
  EXPECT_EQ(testing::error_of(frame().result), "boom");
}

// Goes through Renderer::update_frame instead of frame(), because the point is what happens to a
// failed step: the error is stored in the viewer and the event loop is told to exit.
TEST_F(FrameUpdateTest, FailuresOfTheStep) {
  struct Case {
    const char* name;
    // Runs on a freshly set up fixture, just before the update.
    std::function<void(FrameUpdateTest&)> arrange;
    std::string message;
  };
  // The atlas cases use revision 2, newer than the applied 1, so the reply is taken up and its
  // size is looked at. One side out of range is enough: 0x16 fails on its width, and so does
  // 8193x1.
  const std::vector<Case> cases{
      {"demo world in the view",
       [](FrameUpdateTest& t) {
         t.builder.published.world = DemoWorldView{};
         t.set_view(2);
       },
       "play session returned the wrong world type"},
      {"worker gone", [](FrameUpdateTest& t) { t.replies.reset(); }, "world mesh worker stopped unexpectedly"},
      {"no renderer",
       [](FrameUpdateTest& t) {
         t.viewer.renderer.reset();
         t.reply(2, mesh_with(atlas_of(16, 16)));
       },
       "renderer is not initialized"},
      {"atlas of width 0", [](FrameUpdateTest& t) { t.reply(2, mesh_with(atlas_of(0, 16))); },
       "rebuilt world atlas 0x16 exceeds GPU limits"},
      {"atlas too wide", [](FrameUpdateTest& t) { t.reply(2, mesh_with(atlas_of(8193, 1))); },
       "rebuilt world atlas 8193x1 exceeds GPU limits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once before this body. Each round therefore checks the
    // errors of the round before, clears them and builds the fixture again; clearing first would
    // hide them.
    TearDown();
    machine.errors.clear();
    SetUp();
    c.arrange(*this);
    // A new loop for each case, so an exit asked for by an earlier case cannot satisfy this one.
    testing::FakeEventLoop loop;
    ::testing::internal::CaptureStdout();
    Renderer::update_frame(viewer, loop);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(viewer.error);
    EXPECT_EQ(viewer.error->to_string(), c.message);
    EXPECT_TRUE(loop.exiting());
    // SetUp does not touch this field, so an error left here would make the next case's check pass
    // by itself.
    viewer.error.reset();
  }
}

// The view stays at revision 1 while replies 2 and 3 arrive: a reply is taken because it is newer
// than the applied mesh, even when it is ahead of the view.
TEST_F(FrameUpdateTest, AtlasTextureIsRecreatedOnlyForANewSize) {
  reply(2, mesh_with(atlas_of(16, 16)));
  Frame same = frame();
  ASSERT_TRUE(same.result);
  EXPECT_THAT(lines_starting(same.trace, {"create_texture", "create_bind_group \"terrain bind group\""}), IsEmpty());
  // The label is that of the texture made with the renderer, which shows that the new pixels went
  // into the existing texture.
  EXPECT_THAT(lines_starting(same.trace, {"write_texture \"demo texture atlas\""}), ::testing::SizeIs(1));

  reply(3, mesh_with(atlas_of(32, 16)));
  Frame resized = frame();
  ASSERT_TRUE(resized.result);
  EXPECT_EQ(resized.out, "World texture atlas resized: 16x16 -> 32x16\nWorld play mesh updated: revision 3\n");
  // Only the width changes, from 16 to 32, and that is enough for a new texture. The terrain bind
  // group has to follow, since it refers to the texture it was made with.
  EXPECT_THAT(lines_starting(resized.trace, {"create_texture"}),
              ElementsAre(HasSubstr("\"world texture atlas\" 32x16x1")));
  EXPECT_THAT(lines_starting(resized.trace, {"create_bind_group \"terrain bind group\""}), ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting(resized.trace, {"write_texture \"world texture atlas\""}), ::testing::SizeIs(1));
  // The new bind group is in the re-recorded terrain draws.
  EXPECT_THAT(lines_starting(resized.trace, {"finish_bundle"}), ::testing::SizeIs(1));
}

// Equal generations mean equal materials, so the new mesh takes over the atlas already in use and
// its own is ignored.
TEST_F(FrameUpdateTest, SameMaterialsExchangeTheAtlasAndUploadNothing) {
  viewer.frame.mesh->materials_generation = 4;
  const Shared<Atlas> animated = viewer.frame.mesh->atlas;
  ASSERT_TRUE(frame().result);  // the terrain cache takes the starting mesh's lightmap
  // The 64x64 atlas would force a new texture if it were looked at, so an empty list of uploads
  // proves that it was not. The default lightmap equals the starting one and needs no write
  // either.
  reply(2, mesh_with(atlas_of(64, 64), 4));
  Frame f = frame();
  ASSERT_TRUE(f.result);
  EXPECT_EQ(f.out, "World play mesh updated: revision 2\n");
  EXPECT_THAT(lines_starting(f.trace, {"create_texture", "write_texture", "write_buffer \"terrain lightmap\""}),
              IsEmpty());
  EXPECT_TRUE(Shared<Atlas>::same(viewer.frame.mesh->atlas, animated));
}

TEST_F(FrameUpdateTest, TheSameLightmapIsWrittenOnce) {
  const Shared<Lightmap> lightmap = lightmap_of(0.25f);
  reply(2, mesh_with(atlas_of(16, 16), std::nullopt, lightmap));
  EXPECT_THAT(lines_starting(frame().trace, {"write_buffer \"terrain lightmap\""}), ::testing::SizeIs(1));
  // A separate object with the same cells, so the write is skipped by comparing values and not by
  // comparing pointers.
  reply(3, mesh_with(atlas_of(16, 16), std::nullopt, lightmap_of(0.25f)));
  EXPECT_THAT(lines_starting(frame().trace, {"write_buffer \"terrain lightmap\""}), IsEmpty());
}

// The eye is given relative to the mesh's origin, which may differ from the view's. For x, 100 +
// 1.5 is 101.5 in the world, less 96 is 5.5; for z, -50 + 2.5 is -47.5, less -48 is 0.5. For y, 64
// + 1.62 for the eye height is 65.62.
TEST_F(FrameUpdateTest, MeshEyeFollowsTheNewOrigin) {
  builder.origin({100, 0, -50});
  builder.player_at(1.5, 64.0, 2.5);
  set_view(2);
  WorldMesh mesh = mesh_with(atlas_of(16, 16));
  mesh.origin = {96, 0, -48};
  reply(2, std::move(mesh));
  ASSERT_TRUE(frame().result);
  EXPECT_FLOAT_EQ(viewer.frame.mesh_eye.x, 5.5f);
  EXPECT_FLOAT_EQ(viewer.frame.mesh_eye.y, 65.62f);
  EXPECT_FLOAT_EQ(viewer.frame.mesh_eye.z, 0.5f);
}

// Follows one player through a chest, death, two respawns and a crafting table. The steps build on
// each other, because the frame reacts to the change from the view before and not to the state
// alone.
TEST_F(FrameUpdateTest, DeathAndContainersMoveTheCursor) {
  // Every screen the game opens goes by the inventory's screen.
  const auto show_screen = [&](InventoryScreen screen) {
    PlayerInventory inventory = PlayerInventory::make();
    inventory.screen = screen;
    builder.published.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  };
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(input->calls, ElementsAre("sync"));
  input->calls.clear();

  // A chest screen opens: keys released with their records (the key state's to send), cursor free.
  show_screen(ChestScreen{{1, 2, 3}});
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(input->calls, ElementsAre("sync", "release_keys_for_screen", "release"));

  // The player dies with it open: the screen closes, the keys go, the cursor stays free.
  input->calls.clear();
  // Switched on by hand, so finding it off afterwards shows that the death turned it off.
  machine.loop.window().ime_allowed = true;
  builder.published.death = DeathRecord{.state = DeathState::Dead};
  viewer.frame.pending_inventory_request = 0;
  set_view(1);
  ASSERT_TRUE(frame().result);
  // Death clears the held keys directly, where opening a screen released them with
  // release_keys_for_screen.
  EXPECT_THAT(input->calls, ElementsAre("sync", "clear_held", "release"));
  EXPECT_THAT(gui->calls, ::testing::Contains("close_screen"));
  EXPECT_FALSE(viewer.frame.pending_inventory_request);
  EXPECT_FALSE(machine.loop.window().ime_allowed);

  // Closing the container while dead leaves the cursor free.
  input->calls.clear();
  show_screen(std::monostate{});
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(input->calls, ElementsAre("sync"));

  // Respawning captures it, unless a screen keeps it free.
  builder.published.death.reset();
  gui->keeps_cursor_free = true;
  set_view(1);
  ASSERT_TRUE(frame().result);
  // The calls were not cleared after the container closed, so the first sync is from that frame
  // and the second from the respawn. No capture appears, because the GUI still wants the cursor
  // free.
  EXPECT_THAT(input->calls, ElementsAre("sync", "sync"));
  // Dead once more, in the other state, so that the next respawn can be seen with no screen in the
  // way.
  builder.published.death = DeathRecord{.state = DeathState::RespawnAvailable};
  set_view(1);
  ASSERT_TRUE(frame().result);
  builder.published.death.reset();
  gui->keeps_cursor_free = false;
  set_view(1);
  // Drops the calls of the frame that brought the second death; only the respawn is compared.
  input->calls.clear();
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(input->calls, ElementsAre("sync", "capture"));

  // A crafting table opens and closes while alive: toggles re-armed, movement sent, cursor captured.
  show_screen(CraftingTableScreen{{0, 64, 0}});
  set_view(1);
  ASSERT_TRUE(frame().result);
  show_screen(std::monostate{});
  set_view(1);
  // Only the closing is compared, so the calls made on opening are dropped.
  input->calls.clear();
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(input->calls, ElementsAre("sync", "restore_keys", "capture"));
}

// The request carries the tick it was made at. A view of tick 5 cannot show the outcome of a
// request made at 5, so it stays; tick 6 is later and ends it.
TEST_F(FrameUpdateTest, PendingInventoryRequestEndsOnceALaterTickIsShown) {
  builder.published.tick_counter = 5;
  viewer.frame.pending_inventory_request = 5;
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_TRUE(viewer.frame.pending_inventory_request);
  builder.published.tick_counter = 6;
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_FALSE(viewer.frame.pending_inventory_request);
}

TEST_F(FrameUpdateTest, ScreenshotFailuresReachTheChat) {
  builder.published.tick_counter = 12;
  set_view(1);
  viewer.renderer->screenshot_errors.push_back(Error::msg("screenshot queue is full"));
  ASSERT_TRUE(frame().result);
  // The number after the sign is the published tick counter, handed on with the message.
  EXPECT_THAT(gui->messages, ElementsAre("screenshot queue is full @12"));
}

// Messages from the viewer's service come first, in the order they were sent, then those of the
// renderer.
TEST_F(FrameUpdateTest, TheViewersOwnScreenshotsReachTheChatWithTheirAgeBeforeTheRenderersFailures) {
  using namespace std::chrono_literals;
  Result<ViewerScreenshotService> service = viewer_screenshots::start_service(platform::Waker{});
  ASSERT_TRUE(service) << service.error().to_string();
  viewer.screenshots.emplace(std::move(*service));
  // A reply pairs its outcome with an instant, and its age is the frame's instant less that one: 2
  // s here, 5 ms for the next.
  viewer.screenshots->writer.replies.send({std::filesystem::path("shots/a.png"), now - 2s});
  viewer.screenshots->writer.replies.send({std::unexpected(Error::msg("cannot write screenshot")), now - 5ms});
  viewer.renderer->screenshot_errors.push_back(Error::msg("screenshot queue is full"));
  builder.published.tick_counter = 12;
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(gui->messages,
              ElementsAre("shots/a.png @12", "cannot write screenshot @12", "screenshot queue is full @12"));
  ASSERT_EQ(gui->ages.size(), 3u);
  EXPECT_EQ(gui->ages[0], 2s);
  EXPECT_EQ(gui->ages[1], 5ms);
  // The renderer's errors carry no instant, so they count as new.
  EXPECT_EQ(gui->ages[2], 0ns);
  // Taken once: the next frame posts nothing again.
  gui->messages.clear();
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(gui->messages, IsEmpty());
}

// The frame content's inputs.

TEST(FrameContent, OrbUpHintFollowsTheYawWhenLookingStraightUp) {
  struct Case {
    float yaw, pitch;
    Vec3 up;
  };
  const float half_pi = std::numbers::pi_v<float> / 2;
  for (const Case c : {Case{0.3f, 0.2f, {0, 1, 0}}, Case{0, half_pi, {0, 0, 1}}, Case{half_pi, half_pi, {-1, 0, 0}},
                       Case{0, -half_pi, {0, 0, -1}}}) {
    const Vec3 up = frame_content::orb_up_hint(frame_update::view_direction(c.yaw, c.pitch), c.yaw);
    // Compared with a tolerance, since half a turn's quarter as a float is not exact and its sine
    // and cosine leave small remainders.
    EXPECT_NEAR(up.x, c.up.x, 1e-5) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(up.y, c.up.y, 1e-5) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(up.z, c.up.z, 1e-5) << c.yaw << " " << c.pitch;
  }
}

TEST_F(FrameUpdateTest, DroppedItemsArePreparedOnceAndTheFlagCleared) {
  builder.dropped_item("voxelmoor:dirt", {0.5, 1, 0.5});
  set_view(1);
  // With the GUI not preparing items, the frame writes the vertices itself.
  EXPECT_THAT(lines_starting(frame().trace, {"write_buffer \"dropped item vertices\""}), ::testing::SizeIs(1));

  gui->prepares_items = true;
  Frame prepared = frame();
  ASSERT_TRUE(prepared.result);
  // The size is that of the window made in SetUp.
  EXPECT_THAT(gui->calls, ::testing::Contains("build_game_gui 64x64"));
  EXPECT_THAT(lines_starting(prepared.trace, {"write_buffer \"dropped item vertices\""}), IsEmpty());
  // The flag stands for one frame only; left up, it would speak for items that the next GUI pass
  // had not prepared.
  EXPECT_FALSE(viewer.renderer->gui_prepared_items);
}

// The orbs come from the game's published view, like the dropped items: six vertices an orb.
TEST_F(FrameUpdateTest, TheOrbsOfThePublishedViewArePreparedForTheFrame) {
  builder.orb({0.5, 1, 0.5}, 7).orb({1.5, 1, 0.5}, 3);
  set_view(1);
  const Frame f = frame();
  ASSERT_TRUE(f.result) << f.result.error().to_string();
  // Two orbs of six vertices make 12, and 480 bytes over 12 vertices is 40 bytes each.
  EXPECT_THAT(lines_starting(f.trace, {"write_buffer \"experience orb vertices\""}),
              ElementsAre(HasSubstr("size=480")));
  EXPECT_EQ(viewer.renderer->orbs->vertex_count, 12u);
}

// The GUI is built before anything is submitted, so its failure comes back as the frame's result
// and the trace holds no submit.
TEST_F(FrameUpdateTest, AGuiFailureEndsTheFrameBeforeItIsDrawn) {
  gui->fail_with = "overlay upload failed";
  Frame f = frame();
  EXPECT_EQ(testing::error_of(f.result), "overlay upload failed");
  EXPECT_THAT(lines_starting(f.trace, {"submit"}), IsEmpty());
}

// The sky stage learns what the camera is in from the values published for the frame, which the game
// answers at the eye the frame names in world positions: the game plays away from the world's origin,
// and only the eye in its lava thickens the fog.
TEST_F(FrameUpdateTest, TheCameraInTheGamesLavaThickensTheFog) {
  // Not zero, so mixing up positions relative to the origin with world positions would move the
  // eye by 16 and 32 blocks.
  const IVec3 origin{16, 0, -32};
  testing::WorldFixture fixture({.min_chunk = {-1, -1}, .max_chunk = {1, 1}});
  fixture.world().zoom_seed = 0;
  // World position, filling y from 71 to 72. The eye at 71.62 is inside it when x is 0.5, and four
  // blocks away when x is 4.5.
  fixture.set({0, 71, 0}, testing::block("voxelmoor:lava", {{"level", "0"}}));
  viewer.environment = testing::plain_environment({"voxelmoor:plains"});
  builder.saved_world(Shared<LoadedWorld>::make(fixture.world())).origin(origin);

  struct Case {
    const char* name;
    double x;  // of the feet; the eye is at y 71.62
    SubmersionKind submersion;
    bool thick;
  };
  for (const Case c : {Case{"eye in the lava", 0.5, SubmersionKind::Lava, true},
                       Case{"eye in the air beside it", 4.5, SubmersionKind::None, false}}) {
    // The player is published relative to the origin: for x, 0.5 - 16 is -15.5, and for z, 0.5 +
    // 32 is 32.5. The probes below must add the origin back.
    builder.player_at(c.x - origin.x, 70.0, 0.5 - origin.z);
    set_view(1);
    const std::optional<frame_sky::CameraProbes> probes = frame_update::camera_probes(viewer, viewer.game->partial);
    ASSERT_TRUE(probes) << c.name;
    EXPECT_NEAR(probes->eye[0], c.x, 1e-9) << c.name;
    EXPECT_NEAR(probes->eye[1], 71.62, 1e-6) << c.name;
    EXPECT_NEAR(probes->eye[2], 0.5, 1e-9) << c.name;
    // Stands in for the game's answer at the eye. The probes checked above are where that question
    // is asked.
    viewer.game->submersion = c.submersion;
    ASSERT_TRUE(frame().result) << c.name;
    // All three must hold: fog that is on but has another range is not the thick kind.
    const bool thick =
        viewer.renderer->fog_enabled && viewer.renderer->fog_start == 0.25f && viewer.renderer->fog_end == 1.0f;
    EXPECT_EQ(thick, c.thick) << c.name;
  }
}

TEST_F(FrameUpdateTest, WithoutAGameTheFrameIsStillDrawnFromEmptyInputs) {
  builder.dropped_item("voxelmoor:dirt", {0.5, 1, 0.5});
  set_view(1);
  // Removed after set_view, so the view still holds the dropped item. Its vertices stay unwritten
  // because the game is gone, not because the list is empty.
  viewer.game.reset();
  viewer.renderer->fov_multiplier = 0.75f;
  Frame f = frame();
  ASSERT_TRUE(f.result) << f.result.error().to_string();
  EXPECT_THAT(gui->calls, IsEmpty());
  // Keeps the value set above, since without a game there is nothing to work out a new one from.
  EXPECT_EQ(viewer.renderer->fov_multiplier, 0.75f);
  EXPECT_FALSE(viewer.frame.chest_lids);
  EXPECT_FALSE(viewer.frame.weather_key);
  EXPECT_THAT(lines_starting(f.trace, {"write_buffer \"dropped item vertices\""}), IsEmpty());
  EXPECT_THAT(lines_starting(f.trace, {"submit"}), ::testing::SizeIs(1));
}

// The key records what the weather was prepared for. While it is unchanged the marker vertex
// survives; a later tick alone makes a new key, and preparing again clears it.
TEST_F(FrameUpdateTest, UnchangedWeatherKeySkipsTheWeather) {
  ASSERT_TRUE(frame().result);
  ASSERT_TRUE(viewer.frame.weather_key);
  // A marker the column preparation would clear.
  viewer.renderer->sky_passes.rain_vertices.assign(1, WeatherVertex{});
  ASSERT_TRUE(frame().result);
  EXPECT_EQ(viewer.renderer->sky_passes.rain_vertices.size(), 1u);

  builder.published.tick_counter = 1;
  set_view(1);
  ASSERT_TRUE(frame().result);
  EXPECT_THAT(viewer.renderer->sky_passes.rain_vertices, IsEmpty());
  EXPECT_EQ(viewer.frame.weather_key->tick, 1u);
}

}  // namespace
}  // namespace loam
