// The play seams bound to the real libraries: the renderer on the recording GPU back end, the interface
// over the session loaders, and the frame view of a published snapshot.

#include "app/play/play_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app/demo/game_window.h"
#include "app/play/tests/play_fakes.h"
#include "gpu/recording_backend.h"
#include "hud/game_gui.h"
#include "testing/fake_window.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// The recording back end in the Vulkan place of the default factory; broken GPU rules are collected.
struct RecordingGpu {
  // The callbacks capture `this`, so the object must stay in place while the factory or an
  // instance made by it is in use. The mutex member already rules out copying it.
  RecordingGpu() {
    factory.set(gpu::Backend::Vulkan, [this](const gpu::InstanceDescriptor& descriptor) -> Result<gpu::Instance> {
      // The descriptor is const, so a copy carries the collecting callback; it replaces whatever
      // callback the caller had set.
      gpu::InstanceDescriptor captured = descriptor;
      captured.on_validation_error = [this](const gpu::ValidationError& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error.to_string());
      };
      return backend.create_instance(captured);
    });
  }
  gpu::RecordingBackend backend;
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();
  std::mutex mutex;
  std::vector<std::string> errors;
};

// Plays a short scripted run through `run_game_window`, with only the GPU back end, the clock and
// the event loop replaced.
TEST(PlayServices, TheDemoPlaysOnTheRealRendererAndInterface) {
  testing::TempDir dir;
  // Points APPDATA into the temporary directory while the test runs, so that code looking there
  // does not reach the user's own folder.
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  RecordingGpu gpu;
  testing::SteppedClock clock;
  testing::FakeEventLoop loop;
  int steps = 0;
  // Each idle turn moves the clock by 50 ms and wakes the loop again, so the script needs no real
  // waiting. W goes down at step 3 (150 ms), the left button at step 5, T at step 6, and the
  // window is asked to close at step 12 (600 ms).
  loop.on_idle = [&](testing::FakeEventLoop& idle) {
    clock.advance(50ms);
    ++steps;
    if (steps == 3) idle.push(testing::key_press(platform::KeyCode::KeyW));
    if (steps == 5) idle.push(testing::button(platform::MouseButton::Left, true));
    if (steps == 6) idle.push(testing::key_press(platform::KeyCode::KeyT));
    if (steps == 12) idle.push(platform::event::CloseRequested{});
    idle.push_wake();
  };
  PlayServices services = play_services::real();
  // The usual renderer set-up, but on the recording factory, so broken GPU rules end up in
  // `gpu.errors`.
  services.create_renderer = [&](PlayRendererInputs inputs) {
    return play_services::init_graphics_backend(std::move(inputs), gpu.factory);
  };
  services.clock = clock.clock();
  bool made_gui = false;
  // Wraps the usual loader only to note whether it made an interface; a null one would still let
  // the demo run, so the outcome alone would not show it.
  services.create_gui = [&](Shared<GuiAssets> assets) {
    std::unique_ptr<PlayGui> gui = play_services::start_session_loaders(std::move(assets));
    made_gui = gui != nullptr;
    return gui;
  };
  DemoLaunch launch;
  launch.atlas = RgbaImage::blank(128, 224);
  launch.gui_assets = testing::fixture_gui_assets(dir);

  ::testing::internal::CaptureStderr();
  const ViewerOutcome outcome = run_game_window(loop, std::move(launch), AudioHandle{}, false, std::nullopt, services);
  const std::string printed = ::testing::internal::GetCapturedStderr();

  // A closed window ends the program, whereas a failure would give `MenuWithError`; the message
  // then shows the error or, without one, the captured output.
  EXPECT_EQ(outcome.code, ViewerOutcome::Code::EndProgram) << (outcome.error ? outcome.error->to_string() : printed);
  EXPECT_TRUE(made_gui) << printed;
  // The message is streamed only when the check fails, so `front` is not called on an empty list.
  EXPECT_TRUE(gpu.errors.empty()) << gpu.errors.front();
  EXPECT_EQ(loop.window().grab, platform::CursorGrabMode::None);  // chat took the cursor back
}

TEST(PlayServices, AnAssetSetWithoutAGameFolderGivesNoInterface) {
  testing::TempDir dir;
  auto assets = Shared<GuiAssets>::make();
  assets.make_mut().game_folder = dir / "missing";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(play_services::start_session_loaders(assets));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // `rfind` with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(printed.rfind("In-game interface is unavailable: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("missing"), std::string::npos) << printed;
}

// At partial tick 0.5, x is halfway from 0.25 to 0.75, so 0.5: block 0 - 100 = -100, fraction 0.5.
// The eye is 1.62 above y 2.0, so 3.62: block 3, fraction 0.62. For z, -0.5 rounds down to -1:
// block -1 + 64 = 63, fraction 0.5.
TEST(PlayServices, TheFrameViewPutsTheEyeInBlocksAndFractions) {
  PublishedView view;
  view.origin = IVec3{-100, 0, 64};
  view.player_view.previous_position = {0.25, 2.0, -0.5};
  view.player_view.current_position = {0.75, 2.0, -0.5};
  view.placement.yaw = 1.5f;
  view.placement.pitch = -0.25f;
  view.tick_counter = 9;
  view.flags.game_mode = GameMode::Spectator;
  view.death = DeathRecord{};
  view.world = DemoWorldView{};
  const FrameView frame = play_services::frame_view_of(view, 0.5f);
  EXPECT_EQ(frame.camera_block, (IVec3{-100, 3, 63}));
  // The demo window draws its world relative to the view's origin, not to the camera.
  EXPECT_EQ(frame.render_origin, (IVec3{-100, 0, 64}));
  EXPECT_EQ(frame.camera_fraction[0], 0.5f);
  // Compared with a tolerance, as 0.62 has no exact binary value; the halves in x and z do.
  EXPECT_NEAR(frame.camera_fraction[1], 0.62f, 1e-6);
  EXPECT_EQ(frame.camera_fraction[2], 0.5f);
  EXPECT_EQ(frame.yaw, 1.5f);
  EXPECT_EQ(frame.pitch, -0.25f);
  EXPECT_EQ(frame.tick, 9u);
  EXPECT_EQ(frame.partial_tick, 0.5f);
  EXPECT_EQ(frame.game_mode, GameMode::Spectator);
  EXPECT_TRUE(frame.death);
  // A demo world sets `demo` and leaves `world` null.
  EXPECT_TRUE(frame.demo);
  EXPECT_EQ(frame.world, nullptr);
}

TEST(PlayServices, AnEyeBeyondTheBlockRangeOrNotANumberGivesADefinedCameraBlock) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    double x;
    std::int32_t block_x;
  };
  // x is relative to the origin's -100: the last two lie just past and just inside the lowest block.
  const Case cases[] = {{kNan, 0}, {1e12, kMax}, {-1e12, kMin}, {-2147483548.5, kMin}, {-2147483547.5, kMin}};
  // The block is x rounded down plus the origin. -2147483548.5 gives -2147483549 - 100 =
  // -2147483649, one below the lowest 32-bit value, and is held at it; -2147483547.5 gives exactly
  // -2147483648. NaN gives 0, without the origin's -100.
  for (const Case& c : cases) {
    PublishedView view;
    view.origin = IVec3{-100, 0, 64};
    // Equal previous and current positions leave x the same whatever the interpolation does.
    view.player_view.previous_position = {c.x, 2.0, 0.5};
    view.player_view.current_position = {c.x, 2.0, 0.5};
    view.world = DemoWorldView{};
    const FrameView frame = play_services::frame_view_of(view, 0.0f);
    EXPECT_EQ(frame.camera_block.x, c.block_x) << c.x;
    // The other axes are untouched by the broken one.
    EXPECT_EQ(frame.camera_block.z, 64) << c.x;
  }
}

TEST(PlayServices, TheFrameViewCarriesTheHandInUseForTheUseAnimation) {
  PublishedView view;
  view.world = DemoWorldView{};
  // Checks the default first, so the values below are known to come from the view.
  EXPECT_EQ(play_services::frame_view_of(view, 0.0f).using_hand, HeldHand::None);
  view.using_hand = HeldHand::Off;
  view.use_value = 27;
  const FrameView frame = play_services::frame_view_of(view, 0.0f);
  EXPECT_EQ(frame.using_hand, HeldHand::Off);
  EXPECT_EQ(frame.use_value, 27);
}

TEST(PlayServices, TheLookDirectionFollowsYawAndPitch) {
  // Yaw 0 and pitch 0 look along negative z. The exact comparisons also accept a negative zero in
  // x and y.
  const Vec3 ahead = play_services::look_direction(0.0f, 0.0f);
  EXPECT_EQ(ahead.x, 0.0f);
  EXPECT_EQ(ahead.y, 0.0f);
  EXPECT_EQ(ahead.z, -1.0f);
  // A quarter turn of pitch looks straight up; positive pitch is upwards.
  const Vec3 up = play_services::look_direction(0.0f, 1.5707964f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6);
}

TEST(PlayServices, TheGamesLockedChestNoticeReachesTheFrameOncePerRefusal) {
  std::optional<Shared<LockNotice>> shown;
  // No notice from the game leaves the shown one empty.
  play_services::update_lock_notice(std::nullopt, shown);
  EXPECT_FALSE(shown);

  LockedChestNotice refused;
  refused.title = NbtTag(TarnString(u"Vault"));
  refused.tick = 40;
  refused.double_chest = 1;
  const std::optional<Shared<LockedChestNotice>> game_notice = Shared<LockedChestNotice>::make(refused);
  play_services::update_lock_notice(game_notice, shown);
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)->start_tick, 40u);
  EXPECT_TRUE((*shown)->double_chest);
  EXPECT_EQ((*shown)->custom_name, refused.title);
  // Kept to compare addresses: passing the same game notice again must leave the shown object in
  // place, not build an equal one.
  const LockNotice* first = &**shown;
  play_services::update_lock_notice(game_notice, shown);
  EXPECT_EQ(&**shown, first);

  // Same title but a later tick counts as a new refusal, so the shown notice starts again at 90.
  refused.tick = 90;
  play_services::update_lock_notice(Shared<LockedChestNotice>::make(refused), shown);
  EXPECT_EQ((*shown)->start_tick, 90u);
}

}  // namespace
}  // namespace loam
