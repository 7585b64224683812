// The in-game interface assembled over freshly started session loaders.

#include "app/play/play_gui_assembly.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/shell/settings_store.h"
#include "hud/frame_extras.h"
#include "hud/survival_hud.h"
#include "testing/game_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

// Only the values saved here and the outcome of the loaders feed the checks: the interface must
// pick up the stored video settings by itself, since they are never passed to the assembly.
TEST(PlayGuiAssembly, SettingsHudAndLoaderChannelsReachTheGui) {
  testing::TempDir dir;
  // Set before the save below, so that the settings are written to and read from the temporary
  // folder.
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  VideoSettings saved;
  saved.fov = 95;
  saved.glint_speed = 0.25;
  ASSERT_TRUE(save_video_settings(saved));

  testing::GameFolderBuilder game;
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(
      ItemModelLoader::create(test_support::open_resources(dir, game)));
  // Broken before the loaders start, so that the sprite loading has no usable loader and ends in
  // an error.
  state->mark_broken_for_testing();
  SessionLoaders loaders = start_session_loaders(
      state, Shared<TrimRegistry>::make(),
      [](const EquipmentRequest&) -> Result<EquipmentLayers> { return std::unexpected(Error::msg("no models")); });
  GameGui gui = assemble_game_gui(std::move(loaders), Shared<GuiAssets>::make(), std::nullopt, std::nullopt);

  EXPECT_EQ(gui.video.fov, 95);
  EXPECT_EQ(gui.video.glint_speed, 0.25);
  EXPECT_EQ(gui.hud, survival_hud::hud_values(HealthAndFood{}, GameMode::Survival, false));
  EXPECT_TRUE(gui.items);
  EXPECT_TRUE(gui.equipment);
  ASSERT_TRUE(gui.particles);

  // Every sprite set comes back as the loader's one failure text.
  FrameView frame;
  ::testing::internal::CaptureStderr();
  // The outcome arrives at no fixed moment, so the step is repeated until it has seen it; the
  // deadline turns a missing outcome into a failed check instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!gui.soul_sprites_failed && std::chrono::steady_clock::now() < deadline) {
    SoulParticleStep::step(gui, frame, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Compared as a whole below, so the message must appear exactly once however many steps ran.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(gui.soul_sprites_failed);
  EXPECT_EQ(printed, "Cannot load soul sprites: particle resource loader is unavailable\n");
  // Large smoke has a result of its own, still there to be polled after the soul step, and its
  // text lacks the "Cannot load soul sprites: " that the step prints in front.
  const LoaderPoll smoke = gui.particles->poll_sprites(ParticleSet::LargeSmoke);
  EXPECT_EQ(smoke.kind, LoaderPoll::Kind::Failed);
  EXPECT_EQ(smoke.error, "particle resource loader is unavailable");
}

}  // namespace
}  // namespace loam
