// The play window's side of input under the routing, with the game window's options, and the pacing of
// both play windows.

#include "hud/key_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/play/tests/play_fakes.h"
#include "hud/game_gui.h"
#include "hud/play_input.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using platform::KeyCode;
using platform::MouseButton;
using testing::button;
using testing::key_press;
using testing::key_release;

// A game window's input with a window of its own, with or without the in-game interface.
struct Window {
  // Members are built in the order they stand here: dir comes before appdata, which takes its path
  // from it, and clock and input come before host, which is constructed from both.
  testing::TempDir dir;
  testing::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
  testing::SteppedClock clock;
  testing::FakeEventLoop loop;
  PlayInput input;
  testing::TestPlayHost host;
  std::optional<GameGui> gui;

  // The interface and the input get the same video settings, so toggles set by a test hold on both
  // sides. The resize goes out last because send needs the window, the host and the optional
  // interface in place.
  explicit Window(bool with_gui = false, VideoSettings video = {})
      : input(PlayInput::make(PlayInputOptions::game_window(), video, *clock.now)), host(input, clock.clock()) {
    input.cursor.window = *loop.create_window(platform::WindowAttributes{});
    if (with_gui) {
      gui.emplace(testing::fixture_game_gui(testing::fixture_gui_assets(dir)));
      gui->load_video_settings(video);
    }
    send(platform::event::Resized{{1280, 720}});
  }
  // Null stands for a window without the in-game interface, and routing takes that as a valid
  // case.
  GameGui* gui_ptr() { return gui ? &*gui : nullptr; }
  void send(const platform::WindowEvent& event) {
    // A failed ASSERT leaves only this function, so the calling test runs on after it. The macro
    // also needs the void return type.
    ASSERT_TRUE(route_window_event(input, gui_ptr(), host, event, *clock.now));
  }
  // The first left click captures the cursor. The records are cleared afterwards, so a test that
  // calls this counts only what follows the capture.
  void capture() {
    send(button(MouseButton::Left, true));
    send(button(MouseButton::Left, false));
    ASSERT_TRUE(input.cursor.captured);
    host.inputs.clear();
  }
  // The sneak and sprint states of the last records 6 and 7.
  std::pair<int, int> last_sprint_and_sneak() const {
    // The pair holds sprint first and sneak second, with -1 for a kind that has not been recorded,
    // so that a missing record is not taken for a state of 0.
    const std::vector<PlayerInput> sprint = host.of_kind(InputKind::KeyStates);
    const std::vector<PlayerInput> sneak = host.of_kind(InputKind::SneakState);
    return {sprint.empty() ? -1 : sprint.back().get<input::KeyStates>()->sprint,
            sneak.empty() ? -1 : sneak.back().get<input::Sneak>()->sneak};
  }
};

// The event carries the full set of modifiers rather than a change, so mods(false, false) lets go
// of both.
platform::WindowEvent mods(bool shift, bool ctrl) {
  return platform::event::ModifiersChanged{(shift ? platform::kModShift : 0u) | (ctrl ? platform::kModControl : 0u)};
}

VideoSettings toggles() {
  VideoSettings video;
  video.toggle_sneak = true;
  video.toggle_sprint = true;
  return video;
}

// One movement update pushes these three records in this order. Tests compare whole lists, so a
// changed order fails as well as a missing record.
const std::vector<InputKind> kMovement{InputKind::Movement, InputKind::KeyStates, InputKind::SneakState};

TEST(PlayInput, ToggledSprintFlipsOnlyOnAFreshPressOfThePair) {
  Window window(false, toggles());
  struct Step {
    platform::WindowEvent event;
    int sprint;
  };
  // The state turns to 1 at the first press and stays there while either Ctrl key is down. Only
  // after both are released does the sixth event count as fresh and turn it to 0.
  const std::vector<Step> steps{
      {key_press(KeyCode::ControlLeft), 1},                                               // flips on
      {key_press(KeyCode::ControlRight), 1},                                              // the pair is held: no flip
      {key_release(KeyCode::ControlLeft), 1},                                             // releases change nothing
      {key_press(KeyCode::ControlRight, true), 1},                                        // repeats change nothing
      {key_release(KeyCode::ControlRight), 1},     {key_press(KeyCode::ControlLeft), 0},  // a fresh press flips off
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    window.host.inputs.clear();
    window.send(steps[i].event);
    // Each event sends the full triple, even one that leaves the sprint state alone, which is why
    // the list is cleared before every step.
    EXPECT_EQ(window.host.kinds(), kMovement) << "step " << i;
    EXPECT_EQ(window.last_sprint_and_sneak().first, steps[i].sprint) << "step " << i;
  }
}

TEST(PlayInput, ADeathWhileSprintingInToggleModeForgetsTheToggle) {
  Window window(false, toggles());
  window.capture();
  window.send(key_press(KeyCode::ControlLeft));
  ASSERT_EQ(window.last_sprint_and_sneak().first, 1);
  // The test edits the view first and then calls this: settle_redraw is given the changed view
  // before the redraw event goes through the routing.
  const auto redraw = [&] {
    window.input.settle_redraw(window.host.view);
    window.send(platform::event::RedrawRequested{});
  };
  window.host.view.death = DeathRecord{};
  redraw();
  EXPECT_FALSE(window.input.cursor.captured);
  window.host.view.death.reset();
  redraw();
  EXPECT_TRUE(window.input.cursor.captured);

  // Input taken away and given back brings no sprint back.
  window.send(platform::event::Focused{false});
  window.send(platform::event::Focused{true});
  // Ctrl was never released and no key was pressed after the death, so a toggle that had survived
  // would come back as 1 when the focus returns.
  EXPECT_EQ(window.last_sprint_and_sneak().first, 0);
}

TEST(PlayInput, AContainerTakesTheToggledSneakAndGivesItBackOnClosing) {
  Window window(true, toggles());
  window.capture();
  window.send(key_press(KeyCode::ShiftLeft));
  const auto redraw = [&] {
    window.input.settle_redraw(window.host.view);
    window.send(platform::event::RedrawRequested{});
  };
  PlayerInventory::make_mut(window.host.view.inventory).screen = ChestScreen{};
  redraw();
  // Opening the chest sends a sneak state of 0 although Shift has not been released; the toggle
  // itself is kept for the closing.
  EXPECT_EQ(window.last_sprint_and_sneak().second, 0);
  EXPECT_FALSE(window.input.cursor.captured);
  PlayerInventory::make_mut(window.host.view.inventory).screen = std::monostate{};
  redraw();
  // No key was pressed since the chest opened, so this 1 can only come from the remembered toggle.
  // A death, by contrast, drops it.
  EXPECT_EQ(window.last_sprint_and_sneak().second, 1);
  EXPECT_TRUE(window.input.cursor.captured);
}

// The world viewer's frame reports a screen the game opened; the key state sends the released keys,
// also for a dead player, and the closing gives the toggled sprint back.
TEST(PlayInput, AScreenOverPlayTakesEveryKeyWithItsRecordsDeadOrAlive) {
  for (const bool dead : {false, true}) {
    Window window(false, toggles());
    window.send(key_press(KeyCode::KeyW));
    window.send(key_press(KeyCode::ControlLeft));
    ASSERT_EQ(window.last_sprint_and_sneak().first, 1);
    if (dead) window.host.view.death = DeathRecord{};
    // Clearing here makes inputs[0] the movement record of the release below, not that of the W
    // press.
    window.host.inputs.clear();
    window.input.release_keys_for_screen(window.host);
    ASSERT_EQ(window.host.kinds(), kMovement) << dead;
    EXPECT_EQ(window.host.inputs[0].get<input::Movement>()->forward, 0.0f) << dead;
    // The held keys are forgotten without any release event, so W does not go on moving the player
    // once the screen closes.
    EXPECT_EQ(window.input.keys, MovementKeys{}) << dead;
    EXPECT_EQ(window.last_sprint_and_sneak().first, 0) << dead;
    window.input.restore_toggles(window.host);
    // restore_toggles brings back the sprint for the dead player too, since this path calls the
    // key state directly and sends no redraw that would settle the death.
    EXPECT_EQ(window.last_sprint_and_sneak().first, 1) << dead;
  }
}

TEST(PlayInput, MovementRecordsFollowOnlyMovementKeysAndChosenSlots) {
  Window window;
  window.send(key_press(KeyCode::KeyW));
  ASSERT_EQ(window.host.kinds(), kMovement);
  EXPECT_EQ(window.host.inputs[0].get<input::Movement>()->forward, 1.0f);

  window.host.inputs.clear();
  window.send(key_press(KeyCode::Digit3));
  window.send(key_press(KeyCode::Digit3, true));  // a repeat chooses nothing
  window.send(key_press(KeyCode::KeyT));          // no chat without the interface; no records either
  window.send(key_release(KeyCode::KeyT));
  window.send(key_press(KeyCode::Escape, true));  // no answer to a held Escape
  // Only the first Digit3 press answers among the five events: one slot record, then one movement
  // triple. The repeat, both T events and the held Escape add nothing.
  const std::vector<InputKind> slot_then_movement{InputKind::SelectHotbarSlot, InputKind::Movement,
                                                  InputKind::KeyStates, InputKind::SneakState};
  ASSERT_EQ(window.host.kinds(), slot_then_movement);
  // Slots count from zero, so Digit3 chooses slot 2.
  EXPECT_EQ(window.host.inputs[0].get<input::SelectHotbarSlot>()->slot, 2);

  // The world viewer answers every key.
  Window viewer;
  viewer.input.options = PlayInputOptions::world_viewer();
  viewer.send(key_press(KeyCode::KeyT));
  viewer.send(key_press(KeyCode::Escape, true));
  // With the viewer's options both events send a movement triple, T and the repeated Escape alike,
  // which makes 2 * 3 = 6 records.
  EXPECT_EQ(viewer.host.kinds().size(), 6u);
}

TEST(PlayInput, QRepeatsDropAgainAndFRepeatsAreIgnored) {
  Window window;
  window.capture();
  // Ctrl is down for all the presses below and makes each drop take the whole stack, checked on
  // the first record.
  window.send(mods(false, true));
  for (bool repeat : {false, true, true}) window.send(key_press(KeyCode::KeyQ, repeat));
  for (bool repeat : {false, true, true}) window.send(key_press(KeyCode::KeyF, repeat));
  // Three Q events give three drops because repeats count, while three F events give a single
  // swap.
  const std::vector<InputKind> expected{InputKind::DropSelected, InputKind::DropSelected, InputKind::DropSelected,
                                        InputKind::SwapOffhand};
  ASSERT_EQ(window.host.kinds(), expected);
  EXPECT_EQ(window.host.inputs[0].get<input::DropSelected>()->whole_stack, 1);
}

TEST(PlayInput, TheWheelAtFullSensitivityMovesTenSlotsOrTenFlyingSteps) {
  VideoSettings video;
  video.mouse_wheel_sensitivity = 100;
  video.discrete_mouse_scroll = true;
  Window window(false, video);
  window.capture();
  PlayerInventory::make_mut(window.host.view.inventory).selected_slot = 4;
  // Discrete scrolling takes 0.3 as one full notch, and sensitivity 100 makes ten slots of it: 4 -
  // 10 = -6, which wraps to 3.
  window.send(platform::event::MouseWheel{true, 0.0, 0.3});
  ASSERT_EQ(window.host.inputs.size(), 1u);
  EXPECT_EQ(window.host.inputs[0].get<input::SelectHotbarSlot>()->slot, 3);  // 4 - 10, modulo 9

  // For a spectator the wheel changes the flying speed instead of the slot.
  window.host.view.game_mode = GameMode::Spectator;
  window.host.inputs.clear();
  window.send(platform::event::MouseWheel{true, 0.0, 1.0});
  window.send(platform::event::MouseWheel{true, 0.0, -2.0});
  ASSERT_EQ(window.host.inputs.size(), 2u);
  EXPECT_EQ(window.host.inputs[0].get<input::FlyingSpeed>()->steps, 10);
  // Only the direction counts with discrete scrolling, so -2.0 gives -10 and not -20.
  EXPECT_EQ(window.host.inputs[1].get<input::FlyingSpeed>()->steps, -10);
}

TEST(PlayInput, ChatTakesTheToggledSneakAndGivesItBack) {
  Window window(true, toggles());
  window.capture();
  window.send(key_press(KeyCode::ShiftLeft));
  window.send(key_release(KeyCode::ShiftLeft));
  // Shift is already up again here, so the 1 comes from the toggle and not from a held key.
  ASSERT_EQ(window.last_sprint_and_sneak().second, 1);

  window.send(key_press(KeyCode::KeyT));
  ASSERT_TRUE(window.gui->chat_line.open);
  EXPECT_EQ(window.last_sprint_and_sneak().second, 0);
  EXPECT_FALSE(window.input.cursor.captured);
  // A key for the chat line is not a game key.
  window.send(key_press(KeyCode::KeyW, false, "w"));
  // The W event carries text for the chat line. The last movement record must still say 0, whether
  // or not the key sent a record of its own.
  EXPECT_EQ(window.host.of_kind(InputKind::Movement).back().get<input::Movement>()->forward, 0.0f);

  window.send(key_press(KeyCode::Escape));
  EXPECT_FALSE(window.gui->chat_line.open);
  // Closing the chat restores the sneak and captures the cursor again without a click or a new
  // Shift press.
  EXPECT_EQ(window.last_sprint_and_sneak().second, 1);
  EXPECT_TRUE(window.input.cursor.captured);
}

TEST(PlayInput, ChatScrollStaysWithinItsLines) {
  Window window(true);
  window.send(key_press(KeyCode::KeyT));
  ASSERT_TRUE(window.gui->chat_line.open);
  for (int i = 0; i < 1500; ++i) window.send(platform::event::MouseWheel{true, 0.0, 1.0});
  // The scroll stops at 10000. For 1500 notches to get there, an unmodified notch must move more
  // than six lines.
  EXPECT_EQ(window.gui->chat_line.chat_scroll, 10000u);
  window.send(mods(true, false));
  window.send(platform::event::MouseWheel{true, 0.0, -1.0});
  // With Shift held a notch moves exactly one line, 10000 to 9999, which shows that the limit was
  // reached exactly and nothing beyond it was stored.
  EXPECT_EQ(window.gui->chat_line.chat_scroll, 9999u);
  window.send(mods(false, false));
  for (int i = 0; i < 1500; ++i) window.send(platform::event::MouseWheel{true, 0.0, -1.0});
  // The count is unsigned, so scrolling down past the newest line has to stop at 0 rather than
  // wrap to a huge number.
  EXPECT_EQ(window.gui->chat_line.chat_scroll, 0u);
}

TEST(PlayInput, TheInventoryIsAskedForOnceUntilALaterSnapshot) {
  Window window(true);
  window.capture();
  // The request is tied to the snapshot of this tick; the settling calls further down are measured
  // against it.
  window.host.view.tick = 7;
  window.send(key_press(KeyCode::KeyE));
  window.send(key_release(KeyCode::KeyE));
  window.send(key_press(KeyCode::KeyE));
  // Until the game answers, game keys and mouse presses reach nothing.
  window.send(key_press(KeyCode::KeyW));
  window.send(button(MouseButton::Left, true));
  // The second E was a fresh press, not a repeat, and still asked for nothing because the first
  // request was unanswered.
  EXPECT_EQ(window.host.of_kind(InputKind::ToggleInventory).size(), 1u);
  EXPECT_TRUE(window.host.of_kind(InputKind::Attack).empty());
  // Records of released keys are allowed in the list; what must not appear is one that walks
  // forward from the W press.
  for (const PlayerInput& movement : window.host.of_kind(InputKind::Movement)) {
    EXPECT_EQ(movement.get<input::Movement>()->forward, 0.0f);
  }
  EXPECT_FALSE(window.input.cursor.captured);

  // Tick 7 is the snapshot the request was made on, so it cannot hold the answer and the request
  // stays open. Tick 8 is later and ends the wait, even though no screen was opened, so E can ask
  // again.
  window.input.settle_inventory_request(7);
  window.send(key_press(KeyCode::KeyE));
  EXPECT_EQ(window.host.of_kind(InputKind::ToggleInventory).size(), 1u);
  window.input.settle_inventory_request(8);
  window.send(key_press(KeyCode::KeyE));
  EXPECT_EQ(window.host.of_kind(InputKind::ToggleInventory).size(), 2u);
}

TEST(PlayInput, F3AndPFlipThePauseOnFocusLossOnlyInFreePlay) {
  Window window(true);
  const bool before = window.gui->video.pause_on_lost_focus;
  window.send(key_press(KeyCode::F3));
  // F3 has not been released, so P arrives as the second key of the pair.
  window.send(key_press(KeyCode::KeyP));
  EXPECT_NE(window.gui->video.pause_on_lost_focus, before);

  PlayerInventory::make_mut(window.host.view.inventory).screen = InventoryOwnScreen{};
  window.send(key_press(KeyCode::KeyP));
  // A second flip would have brought the setting back to its old value, so still differing from it
  // proves that P did nothing over the open screen.
  EXPECT_NE(window.gui->video.pause_on_lost_focus, before);
  EXPECT_TRUE(window.host.inputs.empty());
}

TEST(PlayInput, ASlotPressAndReleaseOrAFocusLossBetween) {
  Window window(true);
  PlayerInventory::make_mut(window.host.view.inventory).screen = InventoryOwnScreen{};
  // The interface's copy of the screen is set by hand, because this test sends no redraw that
  // could bring it in line with the view.
  window.gui->screen_state = window.host.view.inventory->screen;
  // Each drag record is reduced to its phase and button, so a whole gesture can be compared as one
  // list.
  const auto drags = [&] {
    std::vector<std::pair<int, int>> phases;
    for (const PlayerInput& input : window.host.of_kind(InputKind::DragSlots)) {
      phases.emplace_back(static_cast<int>(input.get<input::DragSlots>()->phase),
                          input.get<input::DragSlots>()->button);
    }
    return phases;
  };
  window.send(button(MouseButton::Left, true));
  window.send(button(MouseButton::Left, false));
  // A left click is phase 0 at the press and phase 2 at the release, both with button 0.
  EXPECT_EQ(drags(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));

  window.host.inputs.clear();
  window.send(button(MouseButton::Right, true));
  window.send(platform::event::Focused{false});
  window.send(button(MouseButton::Right, false));
  // The right press starts a drag with button 1. Losing the focus ends it with phase 3 and button
  // 0, and the late release then finds no drag and adds no record.
  EXPECT_EQ(drags(), (std::vector<std::pair<int, int>>{{0, 1}, {3, 0}}));
}

TEST(PlayInput, F11WithoutTheInterfaceSwitchesAndReportsTheFailedSave) {
  Window window;
  // This takes away the folder that Window set, so saving has nowhere to write. It is declared
  // after window and therefore undone first.
  testing::ScopedEnv no_appdata{"APPDATA", std::nullopt};
  ::testing::internal::CaptureStderr();
  window.send(key_press(KeyCode::F11));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The switch stands although the save failed: both the window and the stored setting are
  // fullscreen, and the error is only printed.
  EXPECT_EQ(window.loop.window().fullscreen, platform::FullscreenMode::Borderless);
  EXPECT_TRUE(window.input.video().fullscreen);
  // rfind with position 0 matches only at the start, so the text after the prefix may vary.
  EXPECT_EQ(printed.rfind("Could not save video settings: ", 0), 0u) << printed;
}

TEST(PlayInput, MouseMotionTurnsTheLookCacheOfTheSnapshot) {
  Window window;
  window.host.view.tick = 3;
  window.host.view.yaw = 1.0f;
  window.host.view.pitch = 1.5f;
  // Without a capture the motion returns false and pushes no record.
  EXPECT_FALSE(window.input.mouse_motion(window.host, 10, 0, *window.clock.now));  // a free cursor
  EXPECT_TRUE(window.host.inputs.empty());

  window.capture();
  ASSERT_TRUE(window.input.mouse_motion(window.host, 10, -100, *window.clock.now));
  // This repeats the code's arithmetic, including the floats widened to double, since the results
  // are compared exactly. f is about 0.5, so f * f * f * 8 is about 1 and 10 counts turn 1.5
  // degrees, about 0.026 radians.
  const double f = 0.5 * static_cast<double>(0.6f) + static_cast<double>(0.2f);
  const float yaw = static_cast<float>(10 * f * f * f * 8.0) * 0.15f * 0.017453292f;
  ASSERT_EQ(window.host.inputs.size(), 1u);
  EXPECT_EQ(window.host.inputs[0].get<input::Look>()->yaw_change, yaw);
  EXPECT_EQ(window.input.look.tick, 3u);
  EXPECT_EQ(window.input.look.yaw, 1.0f + yaw);
  // A motion of -100 raises the pitch by about 0.26 radians. From 1.5 that would be about 1.76, so
  // the cache stops at the limit.
  EXPECT_EQ(window.input.look.pitch, play_input::kPitchLimit);

  // A broken motion reaches the game but leaves the look.
  EXPECT_FALSE(window.input.mouse_motion(window.host, std::nan(""), 0, *window.clock.now));
  // False does not mean that nothing was sent here: the NaN motion has still pushed a second
  // record.
  EXPECT_EQ(window.host.inputs.size(), 2u);
  EXPECT_EQ(window.input.look.yaw, 1.0f + yaw);
  // A new snapshot restarts the cache from its own look.
  window.host.view.tick = 4;
  // The cache belongs to tick 3. Seeing tick 4 it drops the added turn and takes the view's yaw of
  // 1.0, so a turn is not counted twice.
  EXPECT_EQ(window.input.refresh_look(window.host.view).yaw, 1.0f);
}

TEST(PlayInput, ButtonsLatchWithAndWithoutTheToggles) {
  struct Case {
    bool toggle_use;
    std::vector<InputKind> press_release_press;
  };
  // Without the toggle each press sends UseButtonState and Use, and the release between them sends
  // StopUsing: 2 + 1 + 2 records.
  const std::vector<Case> cases{
      {false,
       {InputKind::UseButtonState, InputKind::Use, InputKind::StopUsing, InputKind::UseButtonState, InputKind::Use}},
      // Toggled: the second press ends the use (28 only while no hand is in use, then 26).
      {true, {InputKind::UseButtonState, InputKind::Use, InputKind::Use, InputKind::StopUsing}},
  };
  for (const Case& c : cases) {
    VideoSettings video;
    video.toggle_use = c.toggle_use;
    Window window(false, video);
    // The capture comes first so that the presses below act on the game from the start.
    window.capture();
    window.send(button(MouseButton::Right, true));
    window.send(button(MouseButton::Right, false));
    window.send(button(MouseButton::Right, true));
    EXPECT_EQ(window.host.kinds(), c.press_release_press) << c.toggle_use;
  }

  Window window;
  window.capture();
  window.send(button(MouseButton::Left, true));
  window.send(button(MouseButton::Left, false));
  window.send(button(MouseButton::Middle, true));
  window.send(platform::event::Focused{false});
  // The left click and the middle press give the first three records. The focus loss gives the
  // other eight: two movement triples, then StopBreaking and StopUsing, although neither the left
  // nor the right button is down.
  const std::vector<InputKind> expected{InputKind::Attack,       InputKind::StopBreaking, InputKind::PickBlock,
                                        InputKind::Movement,     InputKind::KeyStates,    InputKind::SneakState,
                                        InputKind::Movement,     InputKind::KeyStates,    InputKind::SneakState,
                                        InputKind::StopBreaking, InputKind::StopUsing};
  EXPECT_EQ(window.host.kinds(), expected);
  EXPECT_FALSE(window.input.cursor.captured);
}

// ---------------------------------------------------------------------------------------------------

TEST(PlayPacing, UnlimitedPollsAndDrawsEveryWakeUp) {
  VideoSettings video;
  // 260 is the setting that means no limit; the loop then polls instead of waiting for a deadline.
  video.max_fps = 260;
  PlayPacing pacing;
  const platform::Instant start{1h};
  pacing.start(video.max_fps, start);
  // The last two wake-ups share one instant, so a redraw must not depend on time having passed.
  for (auto at : {start, start + 1ms, start + 1ms}) {
    const PaceStep step = pacing.step(video, true, at);
    EXPECT_EQ(step.flow.kind, platform::ControlFlow::Kind::Poll);
    EXPECT_TRUE(step.redraw);
  }
}

TEST(PlayPacing, ACappedRateWaitsForItsDeadlineAtMostFiftyMilliseconds) {
  VideoSettings video;
  video.max_fps = 10;
  PlayPacing pacing;
  const platform::Instant start{1h};
  pacing.start(video.max_fps, start);
  EXPECT_EQ(pacing.pacer.interval, std::chrono::nanoseconds(100'000'000));
  PaceStep step = pacing.step(video, true, start);
  EXPECT_TRUE(step.redraw);
  EXPECT_EQ(step.flow.kind, platform::ControlFlow::Kind::WaitUntil);
  // The next frame is due at 100 ms, but one wait lasts at most 50 ms, so the loop wakes halfway
  // without drawing.
  EXPECT_EQ(step.flow.until, start + 50ms);
  step = pacing.step(video, true, start + 70ms);
  EXPECT_FALSE(step.redraw);
  // At 70 ms the longest wait would reach 120 ms; the deadline at 100 ms is nearer and wins.
  EXPECT_EQ(step.flow.until, start + 100ms);

  // A window that cannot be seen only wakes the loop.
  step = pacing.step(video, false, start + 200ms);
  // At 200 ms a frame is overdue, yet nothing is drawn while the window is hidden. The wait is
  // again the full 50 ms.
  EXPECT_FALSE(step.redraw);
  EXPECT_EQ(step.flow.until, start + 250ms);
}

TEST(PlayPacing, IdlenessLowersTheRateAndTheNextInputRestoresIt) {
  VideoSettings video;
  video.max_fps = 120;
  PlayPacing pacing;
  const platform::Instant start{1h};
  pacing.start(video.max_fps, start);
  pacing.step(video, true, start + 60'000ms);
  // Exactly 60 seconds without input still runs at the full rate; the drop to 30 needs one
  // millisecond more. The second drop, to 10, is checked just past ten minutes.
  EXPECT_EQ(pacing.pacer.rate, 120);
  pacing.step(video, true, start + 60'001ms);
  EXPECT_EQ(pacing.pacer.rate, 30);
  pacing.step(video, true, start + 600'001ms);
  EXPECT_EQ(pacing.pacer.rate, 10);
  pacing.record_input(video, start + 600'002ms);
  EXPECT_EQ(pacing.pacer.rate, 120);
  // The deadline moves to the moment of the input, so the next frame need not wait out the long
  // interval of the idle rate.
  EXPECT_EQ(pacing.pacer.deadline, start + 600'002ms);

  video.inactivity_fps_limit = InactivityFpsLimit::Minimized;
  pacing.step(video, true, start + 2'000'000ms);
  // Over 23 minutes have passed since the last input, but with this setting idleness alone does
  // not lower the rate.
  EXPECT_EQ(pacing.pacer.rate, 120);
}

}  // namespace
}  // namespace loam
