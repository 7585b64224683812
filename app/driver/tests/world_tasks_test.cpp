// The "world-preparation" tasks run on their own threads and answer once; the menu turns the answer
// into its launch request or its status line.

#include "app/driver/world_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/saved_world/tests/saved_player.h"
#include "menu/menu_app.h"
#include "models/demo_atlas.h"
#include "persistence/world.h"
#include "testing/fake_window.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using testing::Compound;
using testing::list;

void world_tasks_write_saved_world(const fs::path& world) { testing::write_saved_player(world, 30.0f); }

// Waits for the one answer and checks that nothing follows it.
PreparationResult only_answer(Receiver<PreparationResult>& receiver) {
  // Waits for the task's thread, so callers need no sleep or polling. An empty result means the
  // sender went away without sending.
  std::optional<PreparationResult> answer = receiver.recv();
  EXPECT_TRUE(answer) << "the task ended without an answer";
  // Turns the missing answer into an ordinary error, so the caller's checks fail with a text
  // instead of reading an empty optional.
  if (!answer) return Error::msg("no answer");
  // This waits until the task has let go of its sender, so a late second answer would be caught
  // too.
  EXPECT_FALSE(receiver.recv()) << "the task answered twice";
  return std::move(*answer);
}

std::string error_text(const PreparationResult& result) {
  // Any alternative other than an error yields "no error", which makes this usable in failure
  // messages whatever the result holds.
  const Error* error = std::get_if<Error>(&result);
  return error ? error->to_string() : "no error";
}

// Hands an answer to the menu as its pending preparation, begun from the world list.
void hand_to_menu(MenuApp& app, PreparationResult answer, const fs::path& world) {
  auto [sender, receiver] = unbounded_channel<PreparationResult>();
  // Queued before the menu gets the receiver, so the first `poll_workers` finds it without
  // waiting. ASSERT needs a function returning void, which is why this one reports nothing back.
  ASSERT_TRUE(sender.send(std::move(answer)));
  // The screen stored here is where the menu goes back to on an error, and what a launch carries
  // as its previous screen.
  app.world_preparation = PendingWorldPreparation{std::move(receiver), world, MenuScreen::SelectWorld};
  app.model.screen = MenuScreen::JoiningWorld;
}

struct SavedWorldRun {
  // Must stay the first member: `world` and `game` are built from it in declaration order, and it
  // is destroyed last.
  testing::TempDir dir;
  fs::path world = dir / "world";
  fs::path game = testing::write_play_game(dir / "game");
  std::string out;
  std::string err;

  SavedWorldRun() { world_tasks_write_saved_world(world); }

  PreparationResult prepare() {
    PlaySessionRequest request;
    request.preload_radius = 2;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Receiver<PreparationResult> receiver =
        world_tasks::start_saved_world_preparation(world, game, {}, request, std::nullopt);
    // Collected while the output is still captured. `only_answer` returns after the channel has
    // ended, so whatever the task printed up to then is in `out` and `err`.
    PreparationResult answer = only_answer(receiver);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return answer;
  }
};

TEST(WorldTasks, ASavedWorldIsPreparedOnceAndBecomesTheMenusLaunch) {
  SavedWorldRun run;
  PreparationResult answer = run.prepare();
  ASSERT_TRUE(std::holds_alternative<SavedWorldLaunch>(answer)) << error_text(answer) << "\n" << run.err;
  EXPECT_EQ(run.out, "");
  // Remembers the object's address. Ownership moves on through the answer, the menu and the launch
  // request, while the object stays put; the comparisons below thus prove that it was neither
  // copied nor prepared again.
  const PreparedPlaySession* prepared = std::get<SavedWorldLaunch>(answer).session.get();
  ASSERT_NE(prepared, nullptr);
  EXPECT_FALSE(prepared->gui_assets);

  MenuModel model;
  testing::FakeEventLoop loop;
  MenuApp app(model, loop.waker());
  hand_to_menu(app, std::move(answer), run.world);
  // One poll is enough, as the answer is already queued. It clears the pending preparation, stores
  // the launch and asks the loop to exit so that the driver can take over.
  app.poll_workers(loop);
  EXPECT_TRUE(loop.exiting());
  EXPECT_FALSE(app.world_preparation);
  ASSERT_TRUE(app.launch_request);
  EXPECT_EQ(app.launch_request->previous_screen, MenuScreen::SelectWorld);
  auto* launch = std::get_if<SavedWorldLaunch>(&app.launch_request->request->kind);
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(launch->session.get(), prepared);

  // The play application takes the prepared world out of the box.
  std::unique_ptr<PreparedPlaySession> taken = world_tasks::unbox_session(std::move(launch->session));
  EXPECT_EQ(taken.get(), prepared);
}

TEST(WorldTasks, ALockedWorldAnswersInUseAndTheMenuSaysSo) {
  SavedWorldRun run;
  // Keeps the world open for play for the rest of the test; dropping the handle before `prepare`
  // would let the task succeed.
  Result<WorldHandle> holder = WorldHandle::open_for_play(run.world, DimensionId{"voxelmoor", "overworld"});
  ASSERT_TRUE(holder) << holder.error().to_string();
  PreparationResult answer = run.prepare();
  const Error* error = std::get_if<Error>(&answer);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->is(ErrorKind::WorldInUse)) << error->to_string();
  // Being locked is an ordinary answer, so the task prints nothing to either stream.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  MenuModel model;
  testing::FakeEventLoop loop;
  MenuApp app(model, loop.waker());
  hand_to_menu(app, std::move(answer), run.world);
  app.poll_workers(loop);
  EXPECT_FALSE(loop.exiting());
  EXPECT_FALSE(app.launch_request);
  // `hand_to_menu` had set JoiningWorld, so this change comes from handling the error.
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  EXPECT_EQ(model.status_message, "World is already in use.");
}

// The play installation with every demo texture but `skipped`.
fs::path write_demo_installation(const fs::path& root, std::string_view skipped = "") {
  testing::GameFolderBuilder game = testing::play_installation();
  // Takes the names from the list the program itself provides, so the installation follows it when
  // textures are added. The default empty `skipped` leaves none out.
  for (const std::string& name : resources::demo_texture_names()) {
    if (name == skipped) continue;
    game.client_entry("assets/voxelmoor/textures/block/" + name, testing::solid_png(16, 16, {9, 99, 199, 255}),
                      testing::ZipMethod::Stored);
  }
  return game.write(root);
}

TEST(WorldTasks, TheDemoPreparationSendsItsLaunchData) {
  testing::TempDir dir;
  const fs::path game = write_demo_installation(dir / "game");
  VideoSettings video;
  video.render_distance = 5;
  const Shared<GuiAssets> assets = Shared<GuiAssets>::make();
  Receiver<PreparationResult> receiver = world_tasks::start_demo_preparation(game, {}, video, assets);
  PreparationResult answer = only_answer(receiver);
  const DemoLaunch* launch = std::get_if<DemoLaunch>(&answer);
  ASSERT_NE(launch, nullptr) << error_text(answer);
  // 128 by 224 is room for 8 by 14 textures of 16 pixels, the size written above.
  EXPECT_EQ(launch->atlas.width, 128u);
  EXPECT_EQ(launch->atlas.height, 224u);
  EXPECT_EQ(launch->video.render_distance, 5);
  EXPECT_TRUE(launch->recipes && launch->block_interaction_loot && launch->enchantments);
  for (const auto& tool : launch->tool_transformers) EXPECT_TRUE(tool);
  ASSERT_TRUE(launch->gui_assets);
  // Compares addresses: the launch shares the asset set passed in rather than loading another.
  EXPECT_EQ(launch->gui_assets->get(), assets.get());
}

TEST(WorldTasks, ADemoTextureMissingFromTheArchiveIsTheOnlyAnswer) {
  testing::TempDir dir;
  const fs::path game = write_demo_installation(dir / "game", "gravel.png");
  Receiver<PreparationResult> receiver = world_tasks::start_demo_preparation(game, {}, VideoSettings{}, std::nullopt);
  // The error names the full path within the archive, and `only_answer` has checked that no launch
  // data follows it.
  EXPECT_EQ(error_text(only_answer(receiver)), "missing texture assets/voxelmoor/textures/block/gravel.png");
}

TEST(WorldTasks, TheMenusPreparerRunsTheBodyTheJobAsksFor) {
  testing::TempDir dir;
  // `prepare` returns the result directly, without a channel. Both paths are missing, and the
  // error is about the world, so the saved-world body opens that before it needs the game folder.
  // The demo job has no world and fails on the game folder instead, which tells the two bodies
  // apart.
  const PreparationResult saved = world_tasks::prepare(SavedWorldJob{dir / "no world", dir / "no game", {}, {}, {}});
  EXPECT_TRUE(error_text(saved).starts_with("cannot open world directory")) << error_text(saved);
  const PreparationResult demo = world_tasks::prepare(DemoJob{dir / "no game", {}, VideoSettings{}, std::nullopt});
  EXPECT_TRUE(error_text(demo).starts_with("cannot read")) << error_text(demo);
  EXPECT_NE(error_text(demo).find("no game"), std::string::npos) << error_text(demo);
}

}  // namespace
}  // namespace loam
