/*
 * Checks how the menu turns window events (pointer, wheel, keys, text, composition, focus) into
 * changes of the model, the focus, the settings and the fake window. The first fixture hands
 * events straight to the app's handler, so a test can look at the result on the next line, and it
 * holds the clock still until a test changes it. The second queues events on the fake loop and
 * runs them against the app's own loading, scanning and world preparation, waiting for a condition
 * after each step. Both find widgets by id in the app's cached list and click by GUI coordinates,
 * which are multiplied by the scale first. The last test calls two key helpers directly, without
 * an app.
 */
#include "menu/menu_input.h"

#include <gtest/gtest.h>

#include <future>

#include "menu/menu_keys.h"
#include "menu/resource_pack.h"
#include "menu_fixture.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using namespace menu_test;
namespace w = menu_widget;
namespace ev = platform::event;
using platform::KeyCode;

// Half of 427, rounded down. The world, pack and scrollbar positions below are given as offsets
// from this centre.
constexpr std::int32_t kCx = 213;  // of the 427 by 240 GUI

// An audio starter whose requests the test counts.
struct ClickCounter {
  // Starts no thread: the handle returned holds just the sending end, and this object keeps the
  // receiving end. The starter captures this object, so the object must outlive its use. Another
  // start replaces the receiver, and requests not yet counted go with the old one.
  AudioStarter starter() {
    return [this](Sender<std::monostate>) -> Result<AudioHandle> {
      auto [sender, receiver] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
      requests = std::move(receiver);
      AudioHandle handle;
      handle.requests = std::move(sender);
      return handle;
    };
  }
  // Empties the queue and adds to a running total, so the result is the number of clicks since the
  // object was made, not since the last call. Requests of other kinds are taken out and dropped.
  // Before the first start there is no receiver and the total is 0.
  int clicks() {
    while (requests) {
      auto request = requests->try_recv();
      if (!request) break;
      if (std::holds_alternative<AudioRequest::UiClick>(request->payload)) ++count;
    }
    return count;
  }
  std::optional<Receiver<AudioRequest>> requests;
  int count = 0;
};

// The menu application on a fake window of 1280 by 720, fed one event at a time.
class MenuInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.gui_assets = assets();
    // Takes the request and loads nothing. Tests see from model.asset_load that a load was asked
    // for, and clear it by hand.
    model.asset_loader = [](AssetLoadRequest) {};
    model.audio_starter = clicks.starter();
    // No writer: F2 then only reports, which the global-keys test reads.
    model.screenshot_writer_starter = [] { return Result<Shared<MenuScreenshotWriter>>(fail("no thread")); };
    // Keeps a copy of the settings at each save, so a test can tell what was written and how
    // often.
    model.settings_saver = [this](const Settings& s) {
      saved.push_back(s);
      return Result<void>{};
    };
    // The menu's time moves only when a test moves it.
    app.clock = [this] { return now; };
    ::testing::internal::CaptureStderr();
    // Creates the window whose id send() needs. With no GPU starter set this prints the software
    // fallback line, which the capture around it keeps out of the test output.
    app.resumed(loop);
    ::testing::internal::GetCapturedStderr();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test reaches send()
    // without a window.
    ASSERT_TRUE(app.window);
  }
  void TearDown() override { menu::stop_audio(model); }

  // Works on a copy, so the glyph assets handed out by the fixture stay as they are. The order of
  // the languages matters: fr_fr is the second row, which the language test clicks.
  static Shared<GuiAssets> assets() {
    GuiAssets a = *marked_glyph_assets();
    a.languages = {{"en_us", {"English", "US", false}}, {"fr_fr", {"Francais", "France", false}}};
    a.language_code = "en_us";
    return Shared<GuiAssets>::make(std::move(a));
  }

  // Goes past the loop's queue: the handler has returned by the time the next line of the test
  // runs.
  void send(const platform::WindowEvent& event) { app.window_event(loop, (*app.window)->id(), event); }
  // The added 1 puts the pointer inside the GUI pixel instead of on its edge. At a scale of 3, GUI
  // x 213 becomes 640, and 640 / 3 = 213.33 still falls in pixel 213.
  void move_to(std::int32_t gx, std::int32_t gy) {
    send(ev::CursorMoved{{gx * double{kScale} + 1, gy * double{kScale} + 1}});
  }
  void press() { send(ev::MouseInput{platform::ElementState::Pressed, platform::MouseButton::Left}); }
  void release() { send(ev::MouseInput{platform::ElementState::Released, platform::MouseButton::Left}); }
  void click(std::int32_t gx, std::int32_t gy) {
    move_to(gx, gy);
    press();
    release();
  }
  // Sends the press without a release. With no text given, the event carries a key code alone, as
  // for Escape or the arrows.
  void key(KeyCode code, std::optional<std::string> text = std::nullopt, bool repeat = false) {
    send(ev::KeyboardInput{code, platform::ElementState::Pressed, repeat, std::move(text)});
  }
  // Sends one event per byte and no key code, so the text must be ASCII: a longer UTF-8 character
  // would be split.
  void type(std::string_view text) {
    for (char c : text)
      send(ev::KeyboardInput{std::nullopt, platform::ElementState::Pressed, false, std::string(1, c)});
  }
  // The state holds until the next call, so a test that sets Control must set 0 again before it
  // types plain text.
  void modifiers(std::uint32_t state) { send(ev::ModifiersChanged{state}); }
  // Refers into the app's cached list. Callers copy the widget before they send events, which may
  // rebuild that list.
  const MenuWidget& widget(std::uint64_t id) {
    const std::vector<MenuWidget>& widgets = app.cached_widgets();
    const auto it = std::find_if(widgets.begin(), widgets.end(), [&](const MenuWidget& m) { return m.id == id; });
    EXPECT_NE(it, widgets.end()) << id;
    return *it;
  }
  // Replaces the list but leaves the selection and the scroll position alone; tests that depend on
  // them set them too.
  void worlds(std::size_t n) {
    model.worlds.clear();
    for (std::size_t i = 0; i < n; ++i) model.worlds.push_back(WorldEntry{0, fmt::format("w{}", i), "World", {}, 1});
  }
  testing::FakeWindowState& window() { return loop.window(); }

  FakeEventLoop loop;
  MenuModel model;
  ClickCounter clicks;
  std::vector<Settings> saved;
  platform::Instant now = std::chrono::steady_clock::now();
  // Declared last because members are built in order of declaration: the app is given the model
  // and the start time, so both must exist before it, and it is destroyed before them.
  MenuApp app{model, platform::Waker(), now};
};

TEST_F(MenuInputTest, ASecondPressOnAWorldRowWithinItsWindowStartsTheWorld) {
  struct Case {
    std::chrono::milliseconds since;
    bool same_row;
    bool starts;
  };
  // The window ends just before 350 ms: 349 starts the world and 350 does not. The last case is
  // quick enough, but its earlier press was on row 0.
  const Case cases[] = {{349ms, true, true}, {350ms, true, false}, {1100ms, true, false}, {100ms, false, false}};
  for (const Case& c : cases) {
    model.screen = MenuScreen::SelectWorld;
    // A case that starts a world leaves its preparation behind; clearing it lets the next case
    // begin with none.
    app.world_preparation.reset();
    worlds(3);
    model.selected_world.reset();
    app.last_world_click = std::pair{c.same_row ? 1u : 0u, now - c.since};
    // The list begins at y 32 with rows of 36 pixels, so y 78 gives (78 - 32) / 36 = 1, the second
    // world.
    click(kCx, 32 + 36 + 10);
    EXPECT_EQ(model.selected_world, 1u);
    EXPECT_EQ(model.screen == MenuScreen::JoiningWorld, c.starts) << c.since.count();
    // The press is remembered whether or not it started the world, so a press that came too late
    // counts as the first of a new pair.
    ASSERT_TRUE(app.last_world_click);
    EXPECT_EQ(app.last_world_click->first, 1u);
  }
  // A press below the last world changes nothing.
  model.screen = MenuScreen::SelectWorld;
  model.selected_world = 0;
  // y 150 gives (150 - 32) / 36 = 3, one past the last of the three rows, so the selection made
  // above must stay.
  click(kCx, 32 + 3 * 36 + 10);
  EXPECT_EQ(model.selected_world, 0u);
}

TEST_F(MenuInputTest, TwoPressesOnOneLanguageWithin250MsApplyIt) {
  struct Case {
    std::string last;
    std::chrono::milliseconds since;
    bool applies;
  };
  // One case inside the 250 ms, one just outside, and one that is quick enough but follows a press
  // on another language.
  const Case cases[] = {{"fr_fr", 100ms, true}, {"fr_fr", 260ms, false}, {"en_us", 100ms, false}};
  for (const Case& c : cases) {
    model.screen = MenuScreen::Options;
    // Opens the language screen through its action, as its button would, so that the screen's own
    // state is built as well; setting model.screen alone would not do that.
    app.apply_action(loop, 16);
    ASSERT_EQ(model.screen, MenuScreen::Language);
    app.last_language_click = menu::LastClick{c.last, now - c.since};
    click(kCx, 36 + 18 + 5);  // the second entry
    ASSERT_TRUE(app.last_language_click);
    EXPECT_EQ(app.last_language_click->first, "fr_fr");
    EXPECT_EQ(model.screen == MenuScreen::Options, c.applies) << c.last << " " << c.since.count();
    EXPECT_EQ(model.asset_load.has_value(), c.applies);
    // Holds also for the cases that stay on the language screen, whose search field has the focus
    // on opening: a press in the list ends text input.
    EXPECT_FALSE(window().ime_allowed);
    // Cleared so that the next case's check sees its own load and not this one.
    model.asset_load.reset();
  }
}

TEST_F(MenuInputTest, PackRowsSelectAndThePressNearTheLeftEdgeAlsoRemoves) {
  model.screen = MenuScreen::ResourcePacks;
  model.available_packs = {"/p/free"};
  // Stored oldest first and drawn the other way round: row 0 shows index 1, "/p/new", and row 1
  // shows index 0, "/p/old".
  model.selected_packs = {"/p/old", "/p/new"};
  struct Case {
    std::int32_t gx;
    std::int32_t gy;
    std::size_t selected;
    bool removes;
  };
  // The selected list shows the newest first; the gap below a row still presses the row above.
  const Case cases[] = {{kCx + 38, 43 + 5, 1, true}, {kCx + 39, 43 + 5, 1, false}, {kCx + 39, 43 + 36 + 35, 0, false}};
  for (const Case& c : cases) {
    model.selected_pack.reset();
    model.asset_load.reset();
    // The first two cases differ by one pixel, at the right end of the strip that removes. In the
    // third, y is 43 + 36 + 35: row 1, at its last pixel, which is in the gap.
    click(c.gx, c.gy);
    EXPECT_EQ(model.selected_pack, c.selected) << c.gx;
    ASSERT_EQ(model.asset_load.has_value(), c.removes) << c.gx;
    if (c.removes) {
      // The press removed row 0, which is "/p/new", so the load is asked for with the remaining
      // pack.
      EXPECT_EQ(model.asset_load->resource_packs, (std::vector<std::filesystem::path>{"/p/old"}));
    }
  }
  // The gap has no hover row; the row itself has one.
  const std::vector<MenuWidget>& widgets = app.cached_widgets();
  // Of a row's 36 pixels, offsets 0 to 33 count for hovering and 34 and 35 are the gap. A press at
  // offset 35 still selects, so hover and press must not be made to share one test.
  EXPECT_EQ(menu::hover_target(app, widgets, kCx + 50, 43 + 34).side, PackListSide::None);
  const HoverTarget on_row = menu::hover_target(app, widgets, kCx + 50, 43 + 33);
  EXPECT_EQ(on_row.side, PackListSide::Selected);
  EXPECT_EQ(on_row.row, 0u);
  EXPECT_EQ(menu::hover_target(app, widgets, kCx - 100, 43 + 5).side, PackListSide::Available);
  // A press on an available row asks for the pack.
  model.asset_load.reset();
  click(kCx - 100, 43 + 5);
  ASSERT_TRUE(model.asset_load);
  // A pack that is added goes to the end of the list, the place of the newest, and so would be
  // drawn at the top.
  EXPECT_EQ(model.asset_load->resource_packs.back(), "/p/free");
}

TEST_F(MenuInputTest, TheWheelScrollsTheWorldListByWholeRows) {
  struct Case {
    std::vector<ev::MouseWheel> turns;
    bool discrete;
    std::int16_t sensitivity;
    std::uint64_t scroll;
  };
  // Positive turns scroll up, towards 0. Small pixel turns add up: two of 10 scroll the row that a
  // single one does not. With discrete scrolling the sign alone counts, so 0.01 moves a whole row.
  // The far turn down ends at 10 - 3 = 7, and a turn that is not a number must leave the position
  // as it was.
  const Case cases[] = {
      {{{false, 0, 20}}, false, 0, 4},
      {{{false, 0, 10}, {false, 0, 10}}, false, 0, 4},
      {{{false, 0, 10}}, false, 0, 5},
      {{{true, 0, 0.01}}, true, 0, 4},
      {{{true, 0, -0.01}}, true, 0, 6},
      // A sideways turn scrolls nothing, discrete or not.
      {{{true, 3, 0}}, true, 0, 5},
      {{{true, 0, 1}}, false, 100, 0},
      // Far down: the last of the ten rows stands at the foot of the three-row panel.
      {{{true, 0, -100}}, false, 0, 7},
      {{{true, 0, std::nan("")}}, true, 0, 5},
  };
  for (const Case& c : cases) {
    model.screen = MenuScreen::SelectWorld;
    worlds(10);
    // Begins in the middle so that both directions have room: 4 is one row up and 6 one row down.
    model.world_scroll = 5;
    // Holds the part of a turn that has not yet made a row; left over from one case, it would be
    // added to the next.
    model.world_wheel = 0;
    model.video.discrete_mouse_scroll = c.discrete;
    model.video.mouse_wheel_sensitivity = c.sensitivity;
    move_to(kCx, 50);
    for (const ev::MouseWheel& turn : c.turns) send(turn);
    EXPECT_EQ(model.world_scroll, c.scroll) << c.turns.front().dy << " discrete " << c.discrete;
  }
  // A list that fits the panel does not scroll at all.
  worlds(2);
  model.world_scroll = 0;
  send(ev::MouseWheel{true, 0, -5});
  EXPECT_EQ(model.world_scroll, 0u);
}

TEST_F(MenuInputTest, TheWheelScrollsTheOptionListsTwelvePixelsARowWithinTheirContent) {
  // No pointer position is sent first: the wheel scrolls this screen without one.
  model.screen = MenuScreen::Video;
  send(ev::MouseWheel{true, 0, -2});
  EXPECT_EQ(app.video_screen.scroll, 24);
  send(ev::MouseWheel{true, 0, -1000});
  // The limit is the content height less what can be seen of it, which is 240 less the 66 pixels
  // outside the list.
  EXPECT_EQ(app.video_screen.scroll, video_ui::kContentHeight - (240 - 66));
  send(ev::MouseWheel{true, 0, 1000});
  EXPECT_EQ(app.video_screen.scroll, 0);
  // The selected pack list reaches one row further than its entries: the default pack.
  model.screen = MenuScreen::ResourcePacks;
  model.selected_packs = {"a", "b"};
  // The two pack lists keep separate scroll positions, so the pointer is first put over the
  // selected list, to the right of the centre.
  move_to(kCx + 50, 50);
  send(ev::MouseWheel{true, 0, -10});
  EXPECT_EQ(model.selected_pack_scroll, 2u);
}

TEST_F(MenuInputTest, TheWheelOverWorldTypeCyclesThePresetOnTheWorldTabOnly) {
  // The assets are shared, so the presets are added to a copy that then replaces them in the
  // model.
  GuiAssets with_presets = *model.gui_assets->get();
  with_presets.world_presets =
      WorldPresets{{{"voxelmoor", "normal"}, {"voxelmoor", "flat"}, {"voxelmoor", "large"}}, {{"voxelmoor", "debug"}}};
  model.gui_assets = Shared<GuiAssets>::make(std::move(with_presets));
  model.screen = MenuScreen::CreateWorld;
  model.world_creation = WorldCreation::make("World");
  // Finds the current preset's place among the normal ones, from which the wheel steps. It needs
  // the new assets and the new creation state, so it follows both.
  model.world_creation.find_preset_index(model.assets()->world_presets->normal);
  model.create_world_tab = 1;
  const MenuWidget type = widget(63);
  ASSERT_TRUE(type.enabled);
  // The pointer stays here to the end of the test; the last turn, on the other tab, therefore
  // differs by the tab alone.
  move_to(type.x + 5, type.y + 5);
  const auto preset = [&] { return model.world_creation.preset.path; };
  const std::string first = preset();
  send(ev::MouseWheel{true, 0, -1});  // down: forward
  const std::string second = preset();
  EXPECT_NE(second, first);
  send(ev::MouseWheel{true, 0, 1});  // up: back
  EXPECT_EQ(preset(), first);
  model.video.discrete_mouse_scroll = true;
  send(ev::MouseWheel{true, 2, 0});  // sideways only: no notch, even with discrete scrolling
  EXPECT_EQ(preset(), first);
  model.create_world_tab = 0;
  send(ev::MouseWheel{true, 0, -1});
  EXPECT_EQ(preset(), first);
}

TEST_F(MenuInputTest, TheOptionListScrollbarsAreGrabbedBesideTheList) {
  struct Case {
    MenuScreen screen;
    std::function<bool()> held;
    std::function<double()> scroll;
  };
  // The three screens keep their drag flag and scroll position in different members, so each case
  // reads its own through functions, which see the state at the time of the check.
  const Case cases[] = {
      {MenuScreen::MusicAndSounds, [&] { return app.sound_list.scrollbar_dragging; },
       [&] { return app.sound_list.scroll; }},
      {MenuScreen::Video, [&] { return app.video_screen.scrollbar_held; }, [&] { return app.video_screen.scroll; }},
      {MenuScreen::Accessibility, [&] { return app.accessibility_list.scrollbar_dragging; },
       [&] { return app.accessibility_list.scroll; }},
  };
  for (const Case& c : cases) {
    model.screen = c.screen;
    app.focused = 48;
    // Just left of the bar's column the press is no grab.
    click(kCx + 162, 60);
    EXPECT_FALSE(c.held());
    // Set again because the click before may have changed the focus; the grab must find one to
    // clear.
    app.focused = 48;
    move_to(kCx + 165, 40);
    press();
    EXPECT_TRUE(c.held()) << static_cast<int>(c.screen);
    EXPECT_FALSE(app.focused);
    move_to(kCx + 165, 120);
    // Only the direction is checked, as the distance depends on how long each screen's content is.
    EXPECT_GT(c.scroll(), 0) << static_cast<int>(c.screen);
    release();
    EXPECT_FALSE(c.held());
  }
}

TEST_F(MenuInputTest, ASliderPressSoundsOnlyOnReleaseAndNotAfterAFocusLoss) {
  model.screen = MenuScreen::MusicAndSounds;
  // The first click starts the audio thread.
  menu::restart_audio(model);
  ASSERT_TRUE(model.audio);
  ASSERT_EQ(clicks.clicks(), 1);
  const MenuWidget master = widget(0);
  move_to(master.x + 50, master.y + 5);
  press();
  // The press already changes the volume, as the dirty flag shows, but the sound waits for the
  // release.
  EXPECT_EQ(clicks.clicks(), 1);
  EXPECT_TRUE(model.settings_dirty);
  // The drag goes on with the pointer and writes the ui cell.
  move_to(master.x - 20, master.y + 5);
  // The pointer is 20 pixels left of the slider: the drag goes on outside the widget and the value
  // stops at 0.
  EXPECT_EQ(model.volumes[0], 0);
  EXPECT_EQ(model.audio->cells[0]->load(), 0.0f);
  release();
  EXPECT_EQ(clicks.clicks(), 2);
  // The drag has ended: moving no longer changes the volume.
  move_to(master.x + 140, master.y + 5);
  EXPECT_EQ(model.volumes[0], 0);

  move_to(master.x + 50, master.y + 5);
  press();
  // Losing the focus ends the drag, so the release that follows finds nothing to finish and the
  // count stays at 2.
  send(ev::Focused{false});
  release();
  EXPECT_EQ(clicks.clicks(), 2);
  // A button sounds at once.
  model.screen = MenuScreen::Options;
  // The screen was set directly in the model, so the overlay is marked out of date before the Done
  // button of the new screen is looked up.
  app.invalidate_overlay();
  const MenuWidget done = widget(w::kDone);
  move_to(done.x + 2, done.y + 2);
  press();
  EXPECT_EQ(clicks.clicks(), 3);
}

TEST_F(MenuInputTest, ReleasingAFovDragSnapsTheHandleToTheStoredFov) {
  model.screen = MenuScreen::Options;
  const MenuWidget fov = widget(w::kFov);
  move_to(fov.x + 4 + 71, fov.y + 5);
  press();
  EXPECT_TRUE(app.fov_slider.dragging);
  move_to(fov.x + 4 + 100, fov.y + 5);
  // Read before the release, since it is the value stored by the drag that the handle must snap
  // to.
  const std::uint16_t stored = model.video.fov;
  release();
  EXPECT_FALSE(app.fov_slider.dragging);
  // The slider covers 81 whole values from 30 to 110, and the handle rests in the middle of its
  // value's share: a field of view of 70 gives 40.5 / 81 = 0.5.
  EXPECT_EQ(app.fov_slider.position, (stored + 0.5 - 30) / 81);
}

TEST_F(MenuInputTest, AMoveThatChangesNoHoverLeavesTheOverlayAlone) {
  model.screen = MenuScreen::Title;
  const MenuWidget single = widget(w::kSingleplayer);
  move_to(single.x + 2, single.y + 2);
  // Cleared after the move onto the button, which may itself have asked for a redraw; the cache is
  // then filled, so that what the next move does to either can be seen.
  app.needs_redraw = false;
  (void)app.cached_widgets();
  move_to(single.x + 10, single.y + 3);
  EXPECT_FALSE(app.needs_redraw);
  EXPECT_TRUE(app.widget_cache);
  move_to(single.x + 10, single.y + 40);
  EXPECT_TRUE(app.needs_redraw);
  // A change of hover asks for a redraw but keeps the widget list, whose layout it does not alter.
  EXPECT_TRUE(app.widget_cache);
}

TEST_F(MenuInputTest, GlobalKeysWorkWhileAssetsLoadAndIgnoreRepeats) {
  model.screen = MenuScreen::Options;
  // The sender stays in scope to the end of the test, which keeps the channel open and the load
  // pending.
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  model.asset_load = PendingAssetLoad{std::move(receiver), {}, {}, {}};
  key(KeyCode::F2);
  EXPECT_EQ(model.status_message, "Screenshot writer unavailable");
  model.status_message.reset();
  key(KeyCode::F2, std::nullopt, true);
  EXPECT_FALSE(model.status_message);

  key(KeyCode::F11);
  EXPECT_EQ(window().fullscreen, platform::FullscreenMode::Borderless);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved.back().video.fullscreen);
  // A held key must not toggle again: a second toggle would turn full screen off.
  key(KeyCode::F11, std::nullopt, true);
  EXPECT_TRUE(model.video.fullscreen);
  // Every other key waits for the load.
  key(KeyCode::Escape);
  EXPECT_EQ(model.screen, MenuScreen::Options);
  model.asset_load.reset();
  key(KeyCode::Escape);
  EXPECT_EQ(model.screen, MenuScreen::Title);
  key(KeyCode::Escape);
  EXPECT_EQ(model.screen, MenuScreen::Title);
}

TEST_F(MenuInputTest, TheNameFieldTakesTextUpToItsLimitAndTheClipboard) {
  model.screen = MenuScreen::SelectWorld;
  app.apply_action(loop, w::kCreateNewWorld);
  const MenuWidget name = widget(w::kWorldName);
  click(name.x + 2, name.y + 2);
  EXPECT_EQ(app.focused, w::kWorldName);
  EXPECT_TRUE(window().ime_allowed);
  // A reference into the model: assigning through it replaces the text while the field keeps the
  // focus.
  TextField& field = model.world_creation.name;
  field = TextField::make(std::string(31, 'a'), menu::kMenuTextLimit);
  type("bc");
  // 31 characters leave room for one more, so "b" goes in and "c" is dropped.
  EXPECT_EQ(field.text, std::string(31, 'a') + "b");

  modifiers(platform::kModControl);
  key(KeyCode::KeyA);
  // Given a value first, so that the check below proves the cut replaced it.
  window().clipboard = "old";
  key(KeyCode::KeyX);
  EXPECT_EQ(window().clipboard, std::string(31, 'a') + "b");
  EXPECT_EQ(field.text, "");
  window().clipboard = "pasted";
  key(KeyCode::KeyV);
  EXPECT_EQ(field.text, "pasted");
  // A clipboard that fails leaves the selection in place.
  key(KeyCode::KeyA);
  window().clipboard_fails = true;
  // The cut deletes the text only if the clipboard took it; otherwise the user would lose it.
  key(KeyCode::KeyX);
  EXPECT_EQ(field.text, "pasted");
  modifiers(0);

  // The text is still selected from Control+A, so the space replaces "pasted" instead of following
  // it.
  key(KeyCode::Space, " ");
  EXPECT_EQ(field.text, " ");
  // Text being composed is kept apart from the field's own text and enters it on the commit.
  send(ev::Ime{ev::Ime::Kind::Preedit, "ka", std::nullopt});
  EXPECT_EQ(field.preedit, "ka");
  send(ev::Ime{ev::Ime::Kind::Commit, "K", std::nullopt});
  EXPECT_EQ(field.text, " K");
  EXPECT_EQ(field.preedit, "");
  // Tab moves on and drops a composition.
  field.preedit = "x";
  key(KeyCode::Tab);
  EXPECT_EQ(field.preedit, "");
  EXPECT_NE(app.focused, w::kWorldName);
}

TEST_F(MenuInputTest, TabWrapsBothWaysOnTheVideoScreen) {
  model.screen = MenuScreen::Video;
  std::vector<std::uint64_t> ids;
  // Disabled widgets are passed over, and the order of the list is the order of Tab.
  for (const MenuWidget& m : app.cached_widgets())
    if (m.enabled) ids.push_back(m.id);
  ASSERT_GE(ids.size(), 2u);
  key(KeyCode::Tab);
  EXPECT_EQ(app.focused, ids.front());
  app.focused = ids.back();
  key(KeyCode::Tab);
  EXPECT_EQ(app.focused, ids.front());
  modifiers(platform::kModShift);
  key(KeyCode::Tab);
  EXPECT_EQ(app.focused, ids.back());
}

TEST_F(MenuInputTest, TabOntoTheFovSliderArmsItAndEnterSwitchesStepping) {
  model.screen = MenuScreen::Options;
  std::vector<std::uint64_t> ids;
  for (const MenuWidget& m : app.cached_widgets())
    if (m.enabled) ids.push_back(m.id);
  const auto fov = std::find(ids.begin(), ids.end(), w::kFov);
  ASSERT_NE(fov, ids.end());
  // Puts the focus one step before the slider, going round to the last widget if the slider is the
  // first.
  app.focused = fov == ids.begin() ? ids.back() : *(fov - 1);
  key(KeyCode::Tab);
  ASSERT_EQ(app.focused, w::kFov);
  // Reaching the slider by Tab arms it, so the arrow changes the value at once. Enter then
  // switches this off and on, without leaving the screen.
  EXPECT_TRUE(app.fov_slider.selected);
  const std::uint16_t before = model.video.fov;
  key(KeyCode::ArrowRight);
  EXPECT_EQ(model.video.fov, before + 1);
  EXPECT_TRUE(model.settings_dirty);
  key(KeyCode::Enter);
  EXPECT_FALSE(app.fov_slider.selected);
  key(KeyCode::ArrowRight);
  EXPECT_EQ(model.video.fov, before + 1);
  key(KeyCode::Enter);
  EXPECT_TRUE(app.fov_slider.selected);
  EXPECT_EQ(model.screen, MenuScreen::Options);
}

TEST_F(MenuInputTest, ArrowsMoveTheWorldSelectionAndEnterStartsIt) {
  model.screen = MenuScreen::SelectWorld;
  worlds(5);
  // Nothing is selected yet, so there is no world for Enter to start.
  key(KeyCode::Enter);
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  key(KeyCode::ArrowDown);
  EXPECT_EQ(model.selected_world, 0u);
  key(KeyCode::ArrowUp);
  EXPECT_EQ(model.selected_world, 0u);
  model.selected_world = 4;
  // The last of five worlds: the selection stops there instead of going round, yet the key still
  // scrolls it into view. Rows 2, 3 and 4 are then shown, which makes the scroll position 2.
  key(KeyCode::ArrowDown);
  EXPECT_EQ(model.selected_world, 4u);
  // Three rows fit in the 128-pixel panel: the selection is scrolled into view.
  EXPECT_EQ(model.world_scroll, 2u);
  key(KeyCode::Enter);
  EXPECT_EQ(model.screen, MenuScreen::JoiningWorld);
}

TEST_F(MenuInputTest, TheLanguageSearchTakesPrintableTextAndClearsTheSelection) {
  model.screen = MenuScreen::Options;
  app.apply_action(loop, 16);
  ASSERT_TRUE(app.language_screen);
  EXPECT_EQ(app.focused, w::kLanguageSearch);
  EXPECT_EQ(app.language_screen->selected_code, "en_us");
  // A control character is dropped whole: it neither enters the search nor clears the selection,
  // as printable text does below.
  send(ev::KeyboardInput{std::nullopt, platform::ElementState::Pressed, false, std::string("\x01")});
  EXPECT_EQ(app.language_screen->search.text, "");
  EXPECT_EQ(app.language_screen->selected_code, "en_us");
  type("fr");
  EXPECT_EQ(app.language_screen->search.text, "fr");
  EXPECT_FALSE(app.language_screen->selected_code);
  // A composition blocks keys.
  app.language_screen->search.preedit = "x";
  key(KeyCode::Backspace);
  EXPECT_EQ(app.language_screen->search.text, "fr");
  // The end of the input method discards the composition, which lets Backspace reach the text
  // again.
  send(ev::Ime{ev::Ime::Kind::Disabled, "", std::nullopt});
  key(KeyCode::Backspace);
  EXPECT_EQ(app.language_screen->search.text, "f");
  // Moves from the search field into the filtered list. Without the filter "f" the first entry
  // would be en_us.
  key(KeyCode::ArrowDown);
  EXPECT_FALSE(app.focused);
  EXPECT_EQ(app.language_screen->selected_code, "fr_fr");
  // Escape leaves without applying.
  key(KeyCode::Escape);
  EXPECT_EQ(model.screen, MenuScreen::Options);
  EXPECT_FALSE(app.language_screen);
  EXPECT_FALSE(model.asset_load);
  EXPECT_FALSE(window().ime_allowed);
}

TEST_F(MenuInputTest, APressBesideEverythingOnCreateWorldDropsFocusAndComposition) {
  model.screen = MenuScreen::SelectWorld;
  app.apply_action(loop, w::kCreateNewWorld);
  const MenuWidget name = widget(w::kWorldName);
  click(name.x + 2, name.y + 2);
  model.world_creation.name.preedit = "ka";
  // Almost in the lower left corner of the 427 by 240 GUI, away from the widgets.
  click(2, 238);
  EXPECT_FALSE(app.focused);
  EXPECT_EQ(model.world_creation.name.preedit, "");
  EXPECT_FALSE(window().ime_allowed);
}

// The menu with the synthetic installation and its real workers, driven only by window events.
class MenuDrivenTest : public MenuActionsTest {
 protected:
  // One step of a driven test: events queues input on the loop, and until is asked repeatedly
  // until it returns true.
  struct Act {
    std::function<void()> events;
    std::function<bool()> until;
  };

  void SetUp() override {
    MenuActionsTest::SetUp();
    // Set after the base class has done its set-up, so that this saver is the one in use.
    model.settings_saver = [this](const Settings& s) {
      settings.push_back(s);
      return Result<void>{};
    };
  }

  // Loads the installation, then queues each act's events once the previous act's condition holds.
  void drive(MenuApp& app, std::vector<Act> acts) {
    menu::start_asset_load(model, game, {}, AssetLoadReason::start_up());
    // Counts the acts begun. While waiting is true, the act waited for is therefore number next -
    // 1.
    std::size_t next = 0;
    bool waiting = false;
    const Result<void> ran = run_until(loop, app, [&] {
      if (waiting) {
        // When the condition holds, control falls through, so the next act begins in the same
        // call.
        if (!acts[next - 1].until()) return false;
        waiting = false;
      } else if (next == 0 && (model.screen != MenuScreen::Title || model.asset_load)) {
        return false;
      }
      // Reached only when no act is being waited for, so the run ends after the last condition has
      // held, not merely after the last events were queued.
      if (next == acts.size()) return true;
      acts[next++].events();
      waiting = true;
      return false;
    });
    // A failure here returns from drive() but not from the test that called it.
    ASSERT_TRUE(ran) << ran.error().to_string();
    EXPECT_EQ(next, acts.size());
  }

  void key(KeyCode code, std::optional<std::string> text = std::nullopt) {
    loop.push(ev::KeyboardInput{code, platform::ElementState::Pressed, false, std::move(text)});
    loop.push(ev::KeyboardInput{code, platform::ElementState::Released, false, std::nullopt});
  }
  void move(double gx, double gy) { loop.push(ev::CursorMoved{{gx * kScale + 1, gy * kScale + 1}}); }
  void button(platform::ElementState state) { loop.push(ev::MouseInput{state, platform::MouseButton::Left}); }
  void gui_click(std::int32_t gx, std::int32_t gy) {
    move(gx, gy);
    button(platform::ElementState::Pressed);
    button(platform::ElementState::Released);
  }
  // Returns a copy, which stays valid when the app rebuilds its list. An unknown id is recorded as
  // a failure and gives an empty widget.
  MenuWidget widget(MenuApp& app, std::uint64_t id) {
    for (const MenuWidget& m : app.cached_widgets())
      if (m.id == id) return m;
    ADD_FAILURE() << "no widget " << id;
    return {};
  }
  // The widget is looked up when the act runs, not when the list of acts is built, because its
  // screen may not be open until earlier acts are done. The app is held by reference and must
  // outlive the act.
  Act press(MenuApp& app, std::uint64_t id, std::function<bool()> until) {
    return {[this, &app, id] {
              const MenuWidget m = widget(app, id);
              gui_click(m.x + m.width / 2, m.y + m.height / 2);
            },
            std::move(until)};
  }
  // Drags a slider widget's handle from its middle to beyond one end.
  Act drag(MenuApp& app, std::uint64_t id, bool to_right, std::function<bool()> until) {
    return {[this, &app, id, to_right] {
              const MenuWidget m = widget(app, id);
              move(m.x + m.width / 2, m.y + 5);
              button(platform::ElementState::Pressed);
              // 30 pixels past the end, so the value must stop at the slider's limit.
              move(to_right ? m.x + m.width + 30 : m.x - 30, m.y + 5);
              button(platform::ElementState::Released);
            },
            std::move(until)};
  }

  std::vector<Settings> settings;
};

TEST_F(MenuDrivenTest, KeyboardOnlyFromTheTitleStartsTheFirstWorld) {
  // The second argument decides the order: the world written with 9 is listed before the one with
  // 1, so the first row is "newest".
  write_world("older", 1);
  write_world("newest", 9);
  std::atomic<int> prepared{0};
  std::filesystem::path started;
  model.world_preparer = [&](PreparationJob job) {
    // Stored before the atomic count goes up, so whoever has seen the count at 1 can read the
    // path, also from another thread.
    started = std::get<SavedWorldJob>(job).world_folder;
    ++prepared;
    return PreparationResult(Error::msg("World loading is not available yet"));
  };
  MenuApp app(model, loop.waker());
  // The waits cover background work as well as the screen: the arrow key needs the finished world
  // scan, and Escape must come after the failed preparation has been taken in.
  drive(app,
        {{[&] { key(KeyCode::Tab); }, [&] { return app.focused == w::kSingleplayer; }},
         {[&] { key(KeyCode::Enter); }, [&] { return model.screen == MenuScreen::SelectWorld && !model.world_scan; }},
         {[&] { key(KeyCode::ArrowDown); }, [&] { return model.selected_world == 0u; }},
         {[&] { key(KeyCode::Enter); }, [&] { return prepared == 1 && !app.world_preparation; }},
         {[&] { key(KeyCode::Escape); }, [&] { return model.screen == MenuScreen::Title; }},
         press(app, w::kOptions, [&] { return model.screen == MenuScreen::Options; }),
         {[&] { key(KeyCode::Escape); }, [&] { return model.screen == MenuScreen::Title; }},
         {[&] { key(KeyCode::F11); }, [&] { return model.video.fullscreen; }}});
  EXPECT_EQ(started.filename(), "newest");
  EXPECT_EQ(loop.window().fullscreen, platform::FullscreenMode::Borderless);
  ASSERT_FALSE(settings.empty());
  EXPECT_TRUE(settings.back().video.fullscreen);
}

TEST_F(MenuDrivenTest, ASecondClickOnAWorldRowJoinsIt) {
  write_world("World", 5);
  // Holds the preparation back until the joining screen has been seen; without it the error could
  // arrive and close that screen first.
  std::promise<void> gate;
  // Shared because the preparer captures it and std::function needs a callable that can be copied,
  // which a plain future is not.
  std::shared_future<void> answer = gate.get_future().share();
  model.world_preparer = [answer](PreparationJob) {
    answer.wait();
    return PreparationResult(Error::msg("World loading is not available yet"));
  };
  MenuApp app(model, loop.waker());
  // The menu's time stands still from the first click to the second, then moves 100 ms, however long
  // the loop takes between them.
  std::optional<platform::Instant> held;
  app.clock = [&] { return held ? *held : std::chrono::steady_clock::now(); };
  drive(app, {press(app, w::kSingleplayer, [&] { return !model.world_scan; }),
              {[&] {
                 held = std::chrono::steady_clock::now();
                 // y 40 gives (40 - 32) / 36 = 0, the first row.
                 gui_click(kCx, 40);
               },
               [&] { return model.selected_world == 0u; }},
              {[&] {
                 *held += 100ms;
                 gui_click(kCx, 40);
               },
               [&] { return model.screen == MenuScreen::JoiningWorld && last_frame(loop) != nullptr; }},
              {[&] {
                 // The clock runs on real time again before the gate opens; the answer is an
                 // error, which leads back to the world list with its text as the status.
                 held.reset();
                 gate.set_value();
               },
               [&] { return !app.world_preparation; }}});
  EXPECT_EQ(model.screen, MenuScreen::SelectWorld);
  EXPECT_EQ(model.status_message, "World loading is not available yet");
}

TEST_F(MenuDrivenTest, OptionSlidersDragAndDoneWritesThem) {
  MenuApp app(model, loop.waker());
  drive(app, {press(app, w::kOptions, [&] { return model.screen == MenuScreen::Options; }),
              press(app, 36, [&] { return model.screen == MenuScreen::Video; }),
              drag(app, 37, true, [&] { return model.video.max_fps == 260; }),
              press(app, w::kDone, [&] { return model.screen == MenuScreen::Options; }),
              press(app, 33, [&] { return model.screen == MenuScreen::MusicAndSounds; }),
              drag(app, 0, false, [&] { return model.volumes[0] == 0; }),
              press(app, w::kDone, [&] { return model.screen == MenuScreen::Options; })});
  EXPECT_EQ(model.video.max_fps, 260);
  EXPECT_EQ(video_ui::value_text(model.assets(), app.video_screen, model.video, VideoControl::MaxFramerate),
            "Unlimited");
  // Without assets there is no translation, so the label is made from the plain name, and a volume
  // of 0 reads OFF.
  EXPECT_EQ(sound_ui::slider_label(nullptr, 0, model.volumes[0]), "master: OFF");
  ASSERT_GE(settings.size(), 2u);
  // Leaving a screen by Done saves its changes. The sound screen was left last, so the video
  // change is in the save before it.
  EXPECT_EQ(settings[settings.size() - 2].video.max_fps, 260);
  EXPECT_EQ(settings.back().sound.volumes[0], 0);
}

TEST_F(MenuDrivenTest, AClickOnAnAvailablePackSelectsItAfterTheReload) {
  const std::filesystem::path pack = dir.write("game/resourcepacks/mine/pack.tdmeta", R"({"pack": {}})").parent_path();
  MenuApp app(model, loop.waker());
  drive(app, {press(app, w::kOptions, [&] { return model.screen == MenuScreen::Options; }),
              press(app, w::kResourcePacks, [&] { return !model.pack_scan && model.available_packs.size() == 1; }),
              {[&] { gui_click(kCx - 100, 43 + 5); },
               [&] { return !model.asset_load && !model.pack_scan && model.selected_packs.size() == 1; }}});
  EXPECT_EQ(model.selected_packs.front().filename(), "mine");
  // A selected pack is no longer offered among the available ones.
  EXPECT_TRUE(model.available_packs.empty());
  ASSERT_FALSE(settings.empty());
  ASSERT_EQ(settings.back().resource_packs.size(), 1u);
  EXPECT_TRUE(menu::same_path(settings.back().resource_packs.front(), pack));
}

TEST_F(MenuDrivenTest, ASearchedLanguageIsChosenWithArrowAndEnter) {
  MenuApp app(model, loop.waker());
  drive(app, {press(app, w::kOptions, [&] { return model.screen == MenuScreen::Options; }),
              press(app, 16, [&] { return model.screen == MenuScreen::Language; }),
              {[&] {
                 // The key code is the same for the three letters on purpose: the search takes the
                 // event's text, not its key.
                 for (const char* c : {"d", "e", "u"}) key(KeyCode::KeyD, c);
               },
               [&] { return app.language_screen && app.language_screen->search.text.size() == 3; }},
              {[&] { key(KeyCode::ArrowDown); }, [&] { return app.language_screen->selected_code == "de_de"; }},
              {[&] { key(KeyCode::Enter); }, [&] { return model.screen == MenuScreen::Options; }}});
  // The run stops as soon as the options screen is back, while the load it asked for is still
  // pending.
  ASSERT_TRUE(model.asset_load);
  EXPECT_EQ(model.asset_load->reason.kind, AssetLoadReasonKind::LanguageChosen);
  EXPECT_EQ(model.asset_load->reason.language_code, "de_de");
}

TEST_F(MenuDrivenTest, CreateNewWorldTakesANameAndASeedAndCancels) {
  MenuApp app(model, loop.waker());
  const auto type = [this](std::string_view text) {
    for (char c : text) {
      loop.push(ev::KeyboardInput{std::nullopt, platform::ElementState::Pressed, false, std::string(1, c)});
    }
  };
  drive(app, {press(app, w::kSingleplayer, [&] { return !model.world_scan; }),
              press(app, w::kCreateNewWorld, [&] { return model.screen == MenuScreen::CreateWorld; }),
              press(app, w::kWorldName, [&] { return app.focused == w::kWorldName; }),
              {[&] {
                 // The modifier events surround Control+A alone. The selection it makes is what
                 // lets the typed name replace the one already there.
                 loop.push(ev::ModifiersChanged{platform::kModControl});
                 key(KeyCode::KeyA);
                 loop.push(ev::ModifiersChanged{0});
                 type("My World");
               },
               [&] { return model.world_creation.name.text == "My World"; }},
              press(app, w::kGameTab + 1, [&] { return model.create_world_tab == 1; }),
              {[&] {
                 // Tab from no focus to the seed field, the way the layout orders it.
                 int steps = 0;
                 // The first Tab goes to the first enabled widget, so the count includes the seed
                 // field itself: if it is the fifth enabled one, five presses are needed.
                 for (const MenuWidget& m : app.cached_widgets()) {
                   if (!m.enabled) continue;
                   ++steps;
                   if (m.id == w::kSeed) break;
                 }
                 for (int i = 0; i < steps; ++i) key(KeyCode::Tab);
               },
               [&] { return app.focused == w::kSeed && loop.window().ime_allowed; }},
              {[&] { type("42"); }, [&] { return model.world_creation.seed.text == "42"; }},
              press(app, w::kGameTab + 2, [&] { return model.create_world_tab == 2; }),
              press(app, w::kDone, [&] { return model.screen == MenuScreen::SelectWorld; })});
  // Leaving the screen keeps the typed name in the model but no folder proposal.
  EXPECT_EQ(model.world_creation.name.text, "My World");
  EXPECT_FALSE(model.folder_proposal);
}

TEST(MenuKeys, InsertableCharactersAndFocusPositions) {
  EXPECT_FALSE(menu::has_insertable_char(""));
  // Control characters alone do not count. One character that can be inserted is enough, which is
  // why the space below makes the same control character acceptable.
  EXPECT_FALSE(menu::has_insertable_char("\x01\x7F\t"));
  EXPECT_FALSE(menu::has_insertable_char("\xC2\xA7"));
  EXPECT_TRUE(menu::has_insertable_char("\x01 "));
  // Bytes above ASCII are judged as whole UTF-8 characters: this pair is taken, while the one
  // above is refused.
  EXPECT_TRUE(menu::has_insertable_char("\xC3\xA9"));
  const std::vector<std::uint64_t> list{3, 5, 78};
  EXPECT_EQ(menu::focus_position(list, 5), 1u);
  // Needs an exact match: 4 lies between 3 and 5 in the list but has no position.
  EXPECT_EQ(menu::focus_position(list, 4), std::nullopt);
}

}  // namespace
}  // namespace loam
