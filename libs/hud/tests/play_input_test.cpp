/*
 * Feeds made-up window events into the play window's input routing and checks what comes out: the
 * inputs pushed, the window calls in order and the GUI's own fields. The wheel arithmetic is
 * tested on its own first; the other tests tie a key state, a GUI and a recording host together in
 * a rig, edit the host's frame view, send events and read the host's lists. Those lists grow over
 * a whole test, so a test clears the calls before a step whose exact order it compares. State such
 * as the death record or a drawn chat line is taken up on a redraw event, which the tests send by
 * hand.
 */
#include "hud/play_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hud/game_gui.h"
#include "hud/key_state.h"
#include "hud/play_screenshots.h"
#include "hud/tests/play_host_fake.h"

namespace loam {
namespace {

using platform::KeyCode;
using platform::MouseButton;
using testing::press;
using testing::RecordingHost;

// One wheel event and what that event alone should push, given the remainders the earlier steps
// left behind. The deltas h and v are in notches, with positive v turning upwards.
struct WheelStep {
  double h = 0.0;
  double v = 0.0;
  // The pushed kind and its value (slot or flying steps), or none.
  std::optional<std::pair<InputKind, std::int32_t>> result;
};

// Feeds one step through mouse_wheel_steps and boils the returned input down to its kind and one
// number, so that a table row can be compared with a single EXPECT_EQ. The remainders are passed
// by reference and carry over from one step to the next.
std::optional<std::pair<InputKind, std::int32_t>> run_step(double& acc_h, double& acc_v, const WheelStep& step,
                                                           GameMode mode, std::uint8_t selected) {
  const std::optional<PlayerInput> input = mouse_wheel_steps(acc_h, acc_v, step.h, step.v, mode, selected);
  if (!input) return std::nullopt;
  if (const auto* slot = input->get<input::SelectHotbarSlot>())
    return std::pair(input->kind(), std::int32_t{slot->slot});
  // A wheel input that is no hotbar slot is taken to be a flying speed change, the only other kind
  // the table expects.
  return std::pair(input->kind(), input->get<input::FlyingSpeed>()->steps);
}

// Fractions of a notch add up until they make a whole step. From slot 4, 0.5 and 0.5 make 1.0, one
// step up to slot 3. After a turn back the old 0.5 is dropped, so -0.7 stands alone and the
// following -0.3 completes -1.0, one step down to slot 5.
TEST(MouseWheelSteps, AccumulatesAndDropsRemaindersOnASignChange) {
  using Kind = InputKind;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The selected slot stays the same through all steps of a case, since nothing here applies the
  // slot that was pushed.
  struct Case {
    const char* name;
    GameMode mode;
    std::uint8_t selected;
    std::vector<WheelStep> steps;
  };
  // A step up lowers the slot number and nine slots wrap around: 12 notches up from slot 2 give 2
  // - 12 = -10, which is 8 modulo 9. In the zero delta row the 0.0 counts as a turn upwards and
  // drops the -0.5, so the last -0.6 makes no step where -1.1 would have. A spectator's -2.5 is
  // cut towards zero to -2, and a whole horizontal step still pushes a flying speed input, with 0
  // steps.
  const std::vector<Case> cases = {
      {"two half notches make one step",
       GameMode::Survival,
       4,
       {{0, 0.5, {}}, {0, 0.5, {{Kind::SelectHotbarSlot, 3}}}}},
      {"a turn back drops the remainder",
       GameMode::Survival,
       4,
       {{0, 0.5, {}}, {0, -0.7, {}}, {0, -0.3, {{Kind::SelectHotbarSlot, 5}}}}},
      {"upwards wraps from 0 to 8", GameMode::Creative, 0, {{0, 1.0, {{Kind::SelectHotbarSlot, 8}}}}},
      {"downwards wraps from 8 to 0", GameMode::Survival, 8, {{0, -1.0, {{Kind::SelectHotbarSlot, 0}}}}},
      {"several notches at once", GameMode::Survival, 2, {{0, 12.0, {{Kind::SelectHotbarSlot, 8}}}}},
      {"horizontal only counts reversed", GameMode::Survival, 4, {{1.0, 0, {{Kind::SelectHotbarSlot, 5}}}}},
      {"a zero delta counts as positive", GameMode::Survival, 4, {{0, -0.5, {}}, {0, 0.0, {}}, {0, -0.6, {}}}},
      {"not a number is nothing", GameMode::Survival, 4, {{nan, nan, {}}}},
      {"spectator horizontal only", GameMode::Spectator, 4, {{1.0, 0, {{Kind::FlyingSpeed, 0}}}}},
      {"spectator vertical", GameMode::Spectator, 4, {{0, -2.5, {{Kind::FlyingSpeed, -2}}}}},
      {"spectator without a whole step", GameMode::Spectator, 4, {{0.5, 0.5, {}}}},
  };
  for (const Case& c : cases) {
    // The remainders start at zero for each case and live across its steps; declared inside the
    // inner loop they could not add up.
    double acc_h = 0.0;
    double acc_v = 0.0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(run_step(acc_h, acc_v, c.steps[i], c.mode, c.selected), c.steps[i].result) << c.name << " #" << i;
    }
  }
  // After +0.5 then -0.7 only the -0.7 is left.
  double acc_h = 0.0;
  double acc_v = 0.5;
  mouse_wheel_steps(acc_h, acc_v, 0, -0.7, GameMode::Survival, 0);
  // With the old remainder kept this would be -0.2.
  EXPECT_DOUBLE_EQ(acc_v, -0.7);
}

TEST(MouseWheelSteps, LinesFromPixelsSensitivityAndDiscreteScroll) {
  VideoSettings video;
  EXPECT_EQ(play_input::wheel_lines({false, 40.0, -10.0}, video), std::pair(2.0, -0.5));
  video.mouse_wheel_sensitivity = 100;
  EXPECT_EQ(play_input::wheel_lines({true, 1.0, 0.5}, video), std::pair(10.0, 5.0));
  video.mouse_wheel_sensitivity = -200;
  // A discrete scroll keeps only the sign of each delta before the sensitivity applies, so -3
  // lines become -1 and then -0.01. Zero counts too, by its sign bit: 0.0 gives 0.01 and -0.0
  // gives -0.01. Infinity comes out as a plain 0.01.
  video.discrete_mouse_scroll = true;
  EXPECT_EQ(play_input::wheel_lines({true, 0.0, -3.0}, video), std::pair(0.01, -0.01));
  EXPECT_EQ(play_input::wheel_lines({true, -0.0, std::numeric_limits<double>::infinity()}, video),
            std::pair(-0.01, 0.01));
}

// A play window in survival with a GUI at 1280 by 720 (427 by 240 at scale 3); its key state answers
// every game key with the movement records, as the world viewer's does.
struct PlayRig {
  RecordingHost host;
  PlayInput input = PlayInput::make(PlayInputOptions::world_viewer(), VideoSettings{}, platform::Instant{});
  // Bound to a part of input, so it has to be declared after it. Tests use it to read and set what
  // the routing itself remembers.
  PlayInputState& state = input.routing;
  GameGui gui = GameGui::make(testing::hud_test_assets(), SoundSettings{}, std::nullopt);

  // Connects the parts before the first event. The host holds a pointer into the rig itself, so a
  // rig must stay where it was built. The key state has its own captured flag for the cursor,
  // which has to agree with the host's from the start.
  PlayRig() {
    host.keys = &input;
    input.cursor.captured = host.captured;
    gui.resize(1280, 720);
    // With this empty handler a message box does nothing, so no test can hang waiting for one to
    // be closed.
    gui.message_box = [](const std::string&, const std::string&) {};
  }
  // A failed ASSERT_TRUE leaves only this helper: the test is marked as failed, but its body goes
  // on with the next line.
  void send(const platform::WindowEvent& event) { ASSERT_TRUE(route_window_event(input, &gui, host, event)); }
  // Turns a GUI position into window pixels at scale 3. The added 1 aims at the middle of the 3 by
  // 3 pixel block, so (170, 180) is sent as (511, 541) and dividing by 3 lands on the same GUI
  // pixel again.
  void point(std::int32_t gx, std::int32_t gy) { send(testing::moved_to(gx * 3.0 + 1, gy * 3.0 + 1)); }
  // Puts the screen in both places that hold it: a fresh inventory snapshot in the host's view,
  // built from a copy of the present one, and the GUI's screen_state. Keys and clicks can thus act
  // on the screen without a redraw first. The view must already have an inventory to copy;
  // std::monostate stands for no screen.
  void open_screen(InventoryScreen screen) {
    PlayerInventory inventory = *host.view.inventory;
    inventory.screen = screen;
    host.view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
    gui.screen_state = host.view.inventory->screen;
  }
};

// A notch moves the open chat by 7 lines, or by 1 with Shift held, and the result is kept within 0
// and 10000.
TEST(PlayInputWheel, ChatScrollsBySevenOrOneWithinItsBounds) {
  PlayRig rig;
  rig.gui.chat_line.open = true;
  rig.send(testing::wheel(0, 1));
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 7u);
  rig.send(testing::wheel(0.0, 0.0));  // horizontal-only scrolls count as a notch up
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 14u);
  rig.send(testing::modifiers(true));
  rig.send(testing::wheel(0, -1));
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 13u);
  rig.send(testing::modifiers(false));
  // From 13 the first notch goes to 6, the second stops at 0 instead of -1, and the third changes
  // nothing.
  for (int i = 0; i < 3; ++i) rig.send(testing::wheel(0, -1));
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 0u);
  // Close to the upper bound: 9998 + 7 would be 10005.
  rig.gui.chat_line.chat_scroll = 9998;
  rig.send(testing::wheel(0, 1));
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 10000u);
  // Scrolling the chat must not turn the hotbar as well.
  EXPECT_TRUE(rig.host.inputs.empty());
}

TEST(PlayInputWheel, PlayStepsOnlyWithTheCursorCapturedAndNothingOpen) {
  PlayRig rig;
  rig.send(testing::wheel(0, 0.5));
  rig.send(testing::wheel(0, 0.5));
  ASSERT_EQ(rig.host.of_kind(InputKind::SelectHotbarSlot).size(), 1u);
  // One step up from slot 0 wraps to the last slot.
  EXPECT_EQ(rig.host.inputs.back().get<input::SelectHotbarSlot>()->slot, 8);

  // Each hindrance is tried alone: first a free cursor with nothing open, then an open screen with
  // the cursor captured. The count has to stay at the one input from above.
  rig.host.captured = false;
  rig.send(testing::wheel(0, 1));
  rig.host.captured = true;
  rig.open_screen(InventoryOwnScreen{});
  rig.send(testing::wheel(0, 1));
  EXPECT_EQ(rig.host.inputs.size(), 1u);
}

// A held key arrives as one press followed by repeats, marked by the third argument. Only the
// first press may ask for a screenshot.
TEST(PlayInputKeys, F2HeldQueuesOneScreenshot) {
  PlayRig rig;
  rig.send(press(KeyCode::F2));
  for (int i = 0; i < 3; ++i) rig.send(press(KeyCode::F2, std::nullopt, true));
  rig.send(testing::release(KeyCode::F2));
  EXPECT_EQ(rig.host.target.screenshot_queue.size(), 1u);
}

// The queue takes four requests before a frame; the fifth is refused and leaves one line in the
// chat.
TEST(PlayInputKeys, FivePressesBeforeAFrameQueueFourAndReportOneFull) {
  PlayRig rig;
  for (int i = 0; i < 5; ++i) {
    rig.send(press(KeyCode::F2));
    rig.send(testing::release(KeyCode::F2));
  }
  EXPECT_EQ(rig.host.target.screenshot_queue.size(), 4u);
  // Screenshot outcomes and refusals are read from the chat after a redraw, the event that carries
  // what the renderer reports into the chat history.
  rig.send(platform::event::RedrawRequested{});
  ASSERT_EQ(rig.gui.chat_history.size(), 1u);
  EXPECT_EQ(rig.gui.chat_history[0].kind, ChatKind::ScreenshotFailed);
  EXPECT_EQ(*rig.gui.chat_history[0].error, "screenshot queue is full");
}

// The repeat flag is judged key by key: a held arrow keeps changing a value, while a held Tab must
// not race through the controls.
TEST(PlayInputKeys, RepeatedArrowsReachTheOptionPagesButRepeatedTabDoesNot) {
  PlayRig rig;
  rig.gui.menu_open = true;
  rig.gui.page = option_pages::kControlsPage;
  rig.gui.focused_control = option_pages::kSprintWindow;
  rig.gui.controls_page.selected = true;
  // The routing keeps its own copy of the video settings. Starting with both copies equal leaves
  // the sprint window as the one difference after the arrow key, which is what the host is then
  // told.
  rig.state.video = rig.gui.video;
  rig.send(press(KeyCode::ArrowLeft, std::nullopt, true));
  EXPECT_EQ(rig.gui.video.sprint_window, 6);
  EXPECT_TRUE(rig.host.called("sprint window 6"));
  rig.send(press(KeyCode::Tab, std::nullopt, true));
  EXPECT_EQ(rig.gui.focused_control, option_pages::kSprintWindow);
  // The same key without the repeat flag moves the focus, which shows that the flag alone held it
  // back before.
  rig.send(press(KeyCode::Tab));
  EXPECT_NE(rig.gui.focused_control, option_pages::kSprintWindow);
}

// For a living player each of these keys does something: T opens the chat, Escape the menu and E
// the inventory, W moves and F1 hides the GUI. With a death record in the view all of them must
// come to nothing.
TEST(PlayInputKeys, WhileDeadOnlyTheDeathScreenTakesKeys) {
  PlayRig rig;
  rig.host.view.death = DeathRecord{};
  for (const KeyCode key : {KeyCode::KeyT, KeyCode::Escape, KeyCode::KeyE, KeyCode::KeyW, KeyCode::F1}) {
    rig.send(press(key));
    rig.send(testing::release(key));
  }
  // No redraw was sent, so routing a key is enough to put up the death screen from the view.
  EXPECT_TRUE(rig.gui.death_screen.has_value());
  EXPECT_FALSE(rig.gui.chat_line.open);
  EXPECT_FALSE(rig.gui.menu_open);
  EXPECT_FALSE(rig.gui.hide_gui);
  EXPECT_TRUE(rig.host.calls.empty());
  EXPECT_TRUE(rig.host.inputs.empty());
}

// Walks through the keys of plain play on one rig, so each part starts from the state the part
// before left: first movement, then opening and closing the chat, then the menu.
TEST(PlayInputKeys, NothingOpenRoutesTheScreenKeysAndPassesTheRest) {
  PlayRig rig;
  rig.send(press(KeyCode::KeyW));
  rig.send(testing::release(KeyCode::KeyW));
  // One entry for the press and one for the release, as the host logs only the first of the three
  // records sent for each change. The forward axis goes to 1 and back to 0.
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "movement"}));
  EXPECT_EQ(rig.host.forward_axes(), (std::vector<float>{1.0f, 0.0f}));
  rig.send(press(KeyCode::F1));
  EXPECT_TRUE(rig.gui.hide_gui);
  rig.send(press(KeyCode::KeyE));
  EXPECT_TRUE(rig.host.called("inventory"));

  rig.host.calls.clear();
  // The slash both opens the chat and brings text, and it must land in the line exactly once. The
  // input method is allowed only after the movement record and the release of the cursor.
  rig.send(press(KeyCode::Slash, "/"));
  EXPECT_TRUE(rig.gui.chat_line.open);
  EXPECT_EQ(rig.gui.chat_line.text, "/");
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "release", "ime on"}));
  rig.send(press(KeyCode::Escape));
  EXPECT_FALSE(rig.gui.chat_line.open);
  EXPECT_TRUE(rig.host.called("ime off"));
  EXPECT_TRUE(rig.host.called("capture"));

  rig.host.calls.clear();
  // The chat is closed by now, so the same key opens the menu instead. The menu page releases the
  // cursor but does not turn the input method on.
  rig.send(press(KeyCode::Escape));
  EXPECT_TRUE(rig.gui.menu_open);
  EXPECT_EQ(rig.gui.page, option_pages::kGameMenuPage);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "release"}));
}

// The t that opens the chat has to stay out of the line, or the text would read "t/gamemode
// creative" and be no command.
TEST(PlayInputKeys, ChatCommandsReachTheGame) {
  PlayRig rig;
  rig.send(press(KeyCode::KeyT, "t"));
  for (const char c : std::string("/gamemode creative")) rig.send(testing::typed(std::string(1, c)));
  rig.send(press(KeyCode::Enter));
  const std::vector<PlayerInput> modes = rig.host.of_kind(InputKind::SetGameMode);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].get<input::GameMode>()->mode, GameMode::Creative);
  EXPECT_FALSE(rig.gui.chat_line.open);
  // Opening the chat released the cursor, so a true flag here means that sending the line captured
  // it again.
  EXPECT_TRUE(rig.host.captured);
}

// P is a shortcut only while F3 is held. The first P turns the setting from on to off and saves
// once; after F3 is let go, P is a game key like others and saves nothing.
TEST(PlayInputKeys, F3AndPTogglesPauseOnFocusLossAndSaves) {
  PlayRig rig;
  std::vector<VideoSettings> saved;
  rig.gui.savers.video = [&](const VideoSettings& video) -> Result<void> {
    saved.push_back(video);
    return {};
  };
  rig.send(press(KeyCode::F3));
  rig.send(press(KeyCode::KeyP));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_FALSE(saved[0].pause_on_lost_focus);
  EXPECT_EQ(rig.gui.chat_history.back().kind, ChatKind::DebugPauseOnLostFocus);
  rig.send(testing::release(KeyCode::F3));
  rig.host.calls.clear();
  rig.send(press(KeyCode::KeyP));
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_TRUE(rig.host.called("movement"));
}

// With a GUI the new setting is saved through the GUI's saver; without one it is kept in the
// routing's own settings and saved through the host.
TEST(PlayInputKeys, F11TogglesFullscreenWithAndWithoutAGui) {
  PlayRig rig;
  std::vector<VideoSettings> saved;
  rig.gui.savers.video = [&](const VideoSettings& video) -> Result<void> {
    saved.push_back(video);
    return {};
  };
  rig.send(press(KeyCode::F11));
  EXPECT_TRUE(rig.gui.video.fullscreen);
  EXPECT_TRUE(rig.host.called("fullscreen on"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].fullscreen);

  // A PlayRig passes its GUI with each event, so the case without one needs a bare host and key
  // state, connected by hand.
  RecordingHost host;
  PlayInput input = PlayInput::make(PlayInputOptions::world_viewer(), VideoSettings{}, platform::Instant{});
  host.keys = &input;
  ASSERT_TRUE(route_window_event(input, nullptr, host, press(KeyCode::F11)));
  EXPECT_TRUE(input.routing.video.fullscreen);
  EXPECT_TRUE(host.called("fullscreen on"));
  ASSERT_EQ(host.saved_video.size(), 1u);
  EXPECT_FALSE(host.called("movement"));
  // Without a GUI there is no chat to open, so T goes on to the key state like any game key.
  ASSERT_TRUE(route_window_event(input, nullptr, host, press(KeyCode::KeyT)));
  EXPECT_TRUE(host.called("movement"));
}

TEST(PlayInputKeys, ContainerKeysActOnTheHoveredSlot) {
  PlayRig rig;
  rig.open_screen(InventoryOwnScreen{});
  // The inventory panel at (125, 37): hotbar slot 2 at (125 + 8 + 36, 37 + 142).
  rig.point(125 + 8 + 36 + 1, 37 + 142 + 1);
  // Three keys over the same slot: a digit swaps it with a hotbar slot, F with the offhand, and Q
  // drops from it.
  rig.send(press(KeyCode::Digit5));
  rig.send(press(KeyCode::KeyF));
  rig.send(testing::modifiers(false, true));
  rig.send(press(KeyCode::KeyQ));
  ASSERT_EQ(rig.host.inputs.size(), 3u);
  const auto* swap = rig.host.inputs[0].get<input::NumberKeySwap>();
  ASSERT_NE(swap, nullptr);
  // Slot kind 0, index 2, hotbar index 4 because Digit5 counts from zero, and no offhand.
  EXPECT_EQ((std::array{swap->slot_kind, swap->slot_index, swap->hotbar_index, swap->offhand}),
            (std::array<std::uint8_t, 4>{0, 2, 4, 0}));
  EXPECT_EQ(rig.host.inputs[1].get<input::NumberKeySwap>()->offhand, 1);
  const auto* drop = rig.host.inputs[2].get<input::DropFromSlot>();
  ASSERT_NE(drop, nullptr);
  // The last field is 1 because Ctrl was held for Q, which drops the whole stack.
  EXPECT_EQ((std::array{drop->slot_kind, drop->slot_index, drop->whole_stack}), (std::array<std::uint8_t, 3>{0, 2, 1}));

  rig.send(testing::modifiers(false));
  // This point is outside the panel, so the digit finds no slot and the count stays at three.
  rig.point(2, 2);
  rig.send(press(KeyCode::Digit5));
  EXPECT_EQ(rig.host.inputs.size(), 3u);
  rig.send(press(KeyCode::KeyE));
  // The game answers the request with a later snapshot before the next toggle counts.
  rig.input.settle_inventory_request(++rig.host.view.tick);
  rig.send(press(KeyCode::Escape));
  // One entry is from E and one from Escape: with a container open, Escape asks to close it
  // instead of opening the menu.
  EXPECT_EQ(std::ranges::count(rig.host.calls, std::string("inventory")), 2);
}

// While the search field has the focus, letters go into it, even E, which would otherwise close
// the screen. Typing e and a and then Backspace leaves "e". Escape brings no text and still closes
// the screen.
TEST(PlayInputKeys, TheRecipeSearchTakesTypedKeys) {
  PlayRig rig;
  rig.open_screen(InventoryOwnScreen{});
  rig.gui.recipe_book.open = true;
  rig.gui.recipe_book.search_focused = true;
  rig.send(press(KeyCode::KeyE, "e"));
  rig.send(press(KeyCode::KeyA, "a"));
  rig.send(press(KeyCode::Backspace));
  EXPECT_EQ(rig.gui.recipe_book.search, "e");
  EXPECT_FALSE(rig.host.called("inventory"));
  rig.send(press(KeyCode::Escape));
  EXPECT_TRUE(rig.host.called("inventory"));
}

TEST(PlayInputSlots, PressMoveAndReleaseDragAcrossSlots) {
  PlayRig rig;
  rig.open_screen(InventoryOwnScreen{});
  rig.point(125 + 8 + 1, 37 + 142 + 1);  // hotbar slot 0
  rig.send(testing::mouse(MouseButton::Right, true));
  // The latch now holds 1, the same number the drag records below carry for the right button.
  EXPECT_EQ(rig.gui.hover_latch, 1);
  rig.point(125 + 26 + 1, 37 + 142 + 1);  // hotbar slot 1
  rig.point(125 + 26 + 2, 37 + 142 + 2);  // the same slot again: no input
  rig.point(2, 2);                        // outside the panel
  rig.send(testing::mouse(MouseButton::Right, false));
  std::vector<std::array<std::uint8_t, 5>> drags;
  for (const PlayerInput& input : rig.host.of_kind(InputKind::DragSlots)) {
    const auto* d = input.get<input::DragSlots>();
    drags.push_back({static_cast<std::uint8_t>(d->phase), d->slot_kind, d->slot_index, d->button, d->flag});
  }
  // Each row is phase, slot kind, slot index, button and flag. Phase 0 is the press on slot 0, and
  // phase 1 the move to slot 1 and then off the slots, given as kind 255. The second point within
  // slot 1 adds no row. Phase 2 is the release, which names where the cursor was let go.
  EXPECT_EQ(drags, (std::vector<std::array<std::uint8_t, 5>>{
                       {0, 0, 0, 1, 0}, {1, 0, 1, 1, 0}, {1, 255, 0, 1, 0}, {2, kOutsideScreen, 0, 1, 0}}));
  EXPECT_EQ(rig.gui.hover_latch, GameGui::kNoSlotDrag);
}

TEST(PlayInputSlots, FocusLossCancelsADragAndClearsTheHover) {
  PlayRig rig;
  rig.open_screen(InventoryOwnScreen{});
  rig.point(125 + 8 + 1, 37 + 142 + 1);
  rig.send(testing::mouse(MouseButton::Left, true));
  // The hover and the search focus are set by hand, so that the checks below can only pass if the
  // focus loss cleared them.
  rig.gui.hovered_slot = ContainerHit{0, 0};
  rig.gui.recipe_book.search_focused = true;
  const std::uint64_t generation = rig.gui.recipe_book.generation;
  rig.host.calls.clear();
  rig.send(platform::event::Focused{false});
  // The cancel comes last, after the movement records, so back() has to find it.
  const PlayerInput& last = rig.host.inputs.back();
  ASSERT_NE(last.get<input::DragSlots>(), nullptr);
  EXPECT_EQ(last.get<input::DragSlots>()->phase, DragPhase::Cancel);
  EXPECT_TRUE(rig.gui.hovered_slot.none());
  EXPECT_EQ(rig.gui.hover_latch, GameGui::kNoSlotDrag);
  EXPECT_FALSE(rig.gui.recipe_book.search_focused);
  // The recipe book's generation goes up by exactly one along with the loss of the search focus.
  EXPECT_EQ(rig.gui.recipe_book.generation, generation + 1);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "movement", "release"}));
  EXPECT_TRUE(rig.state.focus_lost_at.has_value());

  // Regaining the focus with the screen still open leaves the keys alone.
  rig.host.calls.clear();
  rig.send(platform::event::Focused{true});
  EXPECT_FALSE(rig.state.focus_lost_at.has_value());
  EXPECT_FALSE(rig.host.called("movement"));
}

TEST(PlayInputButtons, PlayCapturesFirstThenActs) {
  PlayRig rig;
  // The host and the key state each have a flag for the cursor, and both must say it is free.
  rig.host.captured = rig.input.cursor.captured = false;
  rig.send(testing::mouse(MouseButton::Left, true));
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"capture"});
  // The first click only captured the cursor. From here on the same button acts in the world.
  rig.send(testing::mouse(MouseButton::Left, true));
  rig.send(testing::mouse(MouseButton::Left, false));
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"capture", "attack", "stop breaking"}));
}

// Changes the view between redraws and checks what each redraw does about it: death, return to
// life, a chest opening and the chest closing.
TEST(PlayInputRedraw, DeathAndContainerTransitions) {
  PlayRig rig;
  rig.gui.chat_line.open = true;
  rig.gui.chat_line.text = "unsent";
  rig.gui.chat_line.chat_scroll = 5;
  rig.host.view.death = DeathRecord{};
  // Set directly instead of by a key event, so that no movement record is made before the redraw.
  rig.input.keys.forward = 1;
  rig.send(platform::event::RedrawRequested{});
  EXPECT_FALSE(rig.gui.chat_line.open);
  // Death closes the chat but keeps the unsent text; only the scroll goes back to 0.
  EXPECT_EQ(rig.gui.chat_line.text, "unsent");
  EXPECT_EQ(rig.gui.chat_line.chat_scroll, 0u);
  // A dead player's keys go without a record.
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"ime off", "release"}));
  EXPECT_EQ(rig.input.keys, MovementKeys{});
  EXPECT_TRUE(rig.gui.death_screen.has_value());
  EXPECT_EQ(rig.host.frames_rendered, 1u);
  EXPECT_EQ(rig.host.target.item_pass_calls, 1u);

  rig.host.calls.clear();
  rig.host.view.death.reset();
  rig.send(platform::event::RedrawRequested{});
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"capture"});

  rig.host.calls.clear();
  rig.open_screen(ChestScreen{});
  rig.input.keys.forward = 1;
  rig.send(platform::event::RedrawRequested{});
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "movement", "release"}));
  // The list covers the whole test, so two zeros also show that neither the death nor the return
  // to life sent a movement record. The held key was let go, as both records have a forward axis
  // of 0.
  EXPECT_EQ(rig.host.forward_axes(), (std::vector<float>{0.0f, 0.0f}));
  rig.host.calls.clear();
  rig.open_screen(std::monostate{});
  rig.send(platform::event::RedrawRequested{});
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"movement", "movement", "capture"}));
}

// Leaving the menu saves only what was marked as changed: the video settings are, the sound
// settings are not.
TEST(PlayInputActions, ResumeSavesClosesTheMenuAndRecapturesTheCursor) {
  PlayRig rig;
  std::vector<VideoSettings> video_saves;
  std::vector<SoundSettings> sound_saves;
  rig.gui.savers.video = [&](const VideoSettings& video) -> Result<void> {
    video_saves.push_back(video);
    return {};
  };
  rig.gui.savers.sound = [&](const SoundSettings& sound) -> Result<void> {
    sound_saves.push_back(sound);
    return {};
  };
  rig.gui.menu_open = true;
  rig.gui.page = option_pages::kOptionsPage;
  rig.gui.video_dirty = true;
  // The new scale has to reach the host before play goes on, so its call comes first in the list.
  // std::to_string writes six decimals, hence "0.500000".
  rig.gui.video.fov_effect_scale = 0.5;
  play_input::handle_action(rig.input, rig.gui, rig.host, MenuAction::Resume);
  EXPECT_EQ(video_saves.size(), 1u);
  EXPECT_TRUE(sound_saves.empty());
  EXPECT_FALSE(rig.gui.menu_open);
  EXPECT_EQ(rig.gui.page, option_pages::kGameMenuPage);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"fov effect 0.500000", "movement", "movement", "capture"}));

  play_input::handle_action(rig.input, rig.gui, rig.host, MenuAction::QuitToTitle);
  EXPECT_TRUE(rig.state.exit_requested);
  EXPECT_TRUE(rig.host.called("end loop"));
}

// End to end over the recording host: what the player types reaches the game, and the game's answer
// comes back into the overlay the renderer is handed.
TEST(PlayRoutingEndToEnd, AGameModeCommandAndItsAnswer) {
  PlayRig rig;
  // Gives the target at least one overlay without the answer. The comparison at the end needs it,
  // as it reads the entry at overlays - 1.
  rig.send(platform::event::RedrawRequested{});
  rig.send(press(KeyCode::KeyT, "t"));
  for (const char c : std::string("/gamemode creative")) rig.send(testing::typed(std::string(1, c)));
  rig.send(press(KeyCode::Enter));
  const std::vector<PlayerInput> modes = rig.host.of_kind(InputKind::SetGameMode);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].get<input::GameMode>()->mode, GameMode::Creative);

  ChatEntry answer;
  answer.kind = ChatKind::GameModeSet;
  answer.game_mode = GameMode::Creative;
  // The answer is one tick old when it is drawn at tick 41, so it is still fresh.
  answer.stamp = 40;
  rig.host.view.tick = 41;
  rig.host.view.chat = Shared<std::vector<ChatEntry>>::make(std::vector<ChatEntry>{answer});
  const std::size_t overlays = rig.host.target.overlays.size();
  rig.send(platform::event::RedrawRequested{});
  ASSERT_GT(rig.host.target.overlays.size(), overlays);
  ASSERT_EQ(rig.gui.chat_view->size(), 1u);
  EXPECT_EQ(chat_hud::message_of(rig.gui.assets.get(), rig.gui.chat_view->back()).text,
            "Set own game mode to Creative Mode");
  // The line is drawn: the overlay changed where the chat sits.
  const Canvas& before = rig.host.target.overlays[overlays - 1].canvas;
  const Canvas& after = rig.host.target.overlays.back().canvas;
  bool changed = false;
  // Looks only at the lower left of the GUI, where the chat lines are, and stops at the first
  // pixel that differs.
  for (std::int32_t y = 180; y < 200 && !changed; ++y) {
    for (std::int32_t x = 0; x < 200 && !changed; ++x) changed = before.pixel(x, y) != after.pixel(x, y);
  }
  EXPECT_TRUE(changed);
}

TEST(PlayRoutingEndToEnd, AScreenshotLinkOpensTheViewer) {
  PlayRig rig;
  std::vector<std::filesystem::path> opened;
  rig.gui.open_screenshot = [&](const std::filesystem::path& path) -> Result<void> {
    opened.push_back(path);
    return {};
  };
  rig.send(press(KeyCode::F2));
  ASSERT_EQ(rig.host.target.screenshot_queue.size(), 1u);
  // The queue entry is the game folder, not a file name; the test plays the renderer and makes up
  // the path below it.
  const std::filesystem::path shot = rig.host.target.screenshot_queue[0] / "screenshots" / "2026-12-19_20.30.00.png";
  // The outcome also carries a duration as seconds and nanoseconds, here 10 milliseconds.
  rig.host.target.outcomes.push_back({shot, {0, 10'000'000}});
  rig.send(platform::event::RedrawRequested{});
  ASSERT_EQ(rig.gui.chat_view->size(), 1u);
  const ChatMessage message = chat_hud::message_of(rig.gui.assets.get(), rig.gui.chat_view->back());
  EXPECT_EQ(message.text, "Saved screenshot as 2026-12-19_20.30.00.png");
  ASSERT_EQ(message.marked.size(), 1u);  // the underlined file name
  // The marked part starts where the file name does and the name ends the message, so the rest of
  // the text is the name alone.
  EXPECT_EQ(message.text.substr(message.marked[0].first), "2026-12-19_20.30.00.png");

  rig.send(press(KeyCode::KeyT, "t"));
  ASSERT_TRUE(rig.gui.chat_line.open);
  // Where the link starts depends on the font's widths, so the line is clicked every 2 GUI pixels
  // until the opener is called. Stopping there leaves exactly one path in the list.
  for (std::int32_t x = 4; x < 400 && opened.empty(); x += 2) {
    rig.point(x, 194);
    rig.send(testing::mouse(MouseButton::Left, true));
    rig.send(testing::mouse(MouseButton::Left, false));
  }
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{shot});
  EXPECT_TRUE(rig.gui.chat_line.open);
}

}  // namespace
}  // namespace loam
