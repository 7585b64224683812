/*
 * Drives the language and font reloads of the GUI from the click to the installed asset set, with
 * the worker start replaced by a recorder. A click or a direct call starts a reload, the answer
 * sends a set or an error through the request's reply channel, and poll_language_reload takes it
 * in on the caller's side. Until that poll, the GUI keeps its old assets and settings. The later
 * tests cover keyboard and input method handling in the language search field, which depends on
 * the focused control and on whether a reload is pending.
 */
#include "hud/language_reload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hud/game_gui.h"
#include "hud/tests/game_menu_fixture.h"
#include "testing/fake_window.h"
#include "testing/wait.h"

namespace loam {
namespace {

using option_pages::kFontPage;
using option_pages::kLanguagePage;
using option_pages::kOptionsPage;
using platform::KeyCode;
using testing::MenuRig;
using namespace std::chrono_literals;

constexpr std::int32_t c = MenuRig::kCentre;

// Records every worker start and answers it as the test says.
struct Starter {
  std::vector<std::string> names;
  std::vector<AssetLoadRequest> requests;
  // Left empty, it means a start that succeeds and never replies. The request, with its reply
  // sender, then stays in requests, so the reload remains pending.
  std::function<Result<void>(std::string_view, AssetLoadRequest&)> answer;

  // The hook captures this, so the Starter must outlive every use of the rig and must not be moved
  // after the call.
  ReloadStarter hook() {
    return [this](std::string_view name, AssetLoadRequest request) -> Result<void> {
      names.emplace_back(name);
      // The answer runs before the request is stored and may change it or move it away. A test
      // that reads requests afterwards needs an answer that leaves the fields it checks intact.
      Result<void> started = answer ? answer(name, request) : Result<void>{};
      requests.push_back(std::move(request));
      return started;
    };
  }
};

// Returns a copy by value, so a test can alter the flags or the language without touching the set
// that the rigs share.
GuiAssets copy_of_assets() { return *testing::menu_test_assets(); }

// Polls inside the wait because the result is installed by the poll, not by the worker. A failed
// ASSERT here leaves just this helper; the calling test runs on.
void wait_for_reload(GameGui& gui) {
  ASSERT_TRUE(testing::wait_until([&] {
    gui.poll_language_reload();
    return !gui.reload;
  })) << "the reload did not finish";
}

// The language page with its screen, the search field focused.
MenuRig language_page(Starter& starter) {
  MenuRig rig(kOptionsPage);
  rig.gui.start_reload_worker = starter.hook();
  rig.click(100, 115);  // Language...
  return rig;
}

TEST(LanguageReload, DoneWithTheLanguageInUseStartsNothing) {
  Starter starter;
  MenuRig rig = language_page(starter);
  ASSERT_EQ(rig.gui.page, kLanguagePage);
  ASSERT_TRUE(rig.gui.language_screen);
  // Control 14 is the search field, which has the focus as soon as the page opens.
  EXPECT_EQ(rig.gui.focused_control, 14u);
  EXPECT_EQ(rig.gui.language_screen->selected_code, "en_us");
  // The selected code is still the one in use, so Done goes back to Options without calling the
  // starter.
  rig.click(c + 10, 220);  // Done
  EXPECT_TRUE(starter.names.empty());
  EXPECT_EQ(rig.gui.page, kOptionsPage);
  EXPECT_FALSE(rig.gui.language_screen);
  EXPECT_FALSE(rig.gui.reload);
}

TEST(LanguageReload, DoubleClickLoadsInstallsAndSavesTheLanguage) {
  Starter starter;
  // Passes the request on to the real loader, which answers in its own time. That is why this test
  // waits, while the tests with a direct reply poll once.
  starter.answer = [](std::string_view name, AssetLoadRequest& request) {
    return asset_loader::start_reload(name, std::move(request));
  };
  MenuRig rig = language_page(starter);
  std::vector<std::string> saved;
  rig.gui.savers.language = [&](std::string_view code) -> Result<void> {
    saved.emplace_back(code);
    return {};
  };
  // Put in place so that the last check can see the install clear it.
  rig.gui.last_crosshair_state = AttackIndicatorState{};
  const Shared<GuiAssets> before = rig.gui.assets;

  // The rows are sorted by code: "de_de" first, from y 36. Two clicks 300 ms apart only select; the
  // next, 100 ms on, applies the language.
  auto now = std::chrono::steady_clock::now();
  // The lambda reads now by reference, so adding to now moves the GUI's time without sleeping.
  rig.gui.clock = [&] { return now; };
  // Stands in for an earlier click on the same row. The click below comes 300 ms after it, too
  // late for a double click, and becomes the new last click; the one after that follows by 100 ms
  // and counts.
  rig.gui.last_language_click = menu::LastClick{"de_de", now - 300ms};
  rig.click(c, 40);
  EXPECT_EQ(rig.gui.language_screen->selected_code, "de_de");
  EXPECT_TRUE(starter.names.empty());
  now += 100ms;
  rig.click(c, 40);
  ASSERT_EQ(starter.names, std::vector<std::string>{"language-reload"});
  ASSERT_TRUE(rig.gui.reload);
  EXPECT_EQ(rig.gui.page, kOptionsPage);

  wait_for_reload(rig.gui);
  EXPECT_EQ(rig.gui.status_text, std::nullopt);
  EXPECT_EQ(saved, std::vector<std::string>{"de_de"});
  EXPECT_EQ(rig.gui.assets->language_code, "de_de");
  // A new shared object must be in place; changing the old one would alter it for whoever still
  // holds it.
  EXPECT_FALSE(Shared<GuiAssets>::same(before, rig.gui.assets));
  EXPECT_FALSE(rig.gui.last_crosshair_state);
}

TEST(LanguageReload, FontReloadWithOtherFlagsLeavesTheSettings) {
  Starter starter;
  MenuRig rig(kFontPage);
  rig.gui.start_reload_worker = starter.hook();
  std::vector<VideoSettings> saved;
  rig.gui.savers.video = [&](const VideoSettings& video) -> Result<void> {
    saved.push_back(video);
    return {};
  };
  starter.answer = [](std::string_view, AssetLoadRequest& request) {
    // The reply is sent while the worker is being started, so it already waits in the channel and
    // a single poll is enough.
    request.reply.send(copy_of_assets());  // the old flags, whatever was asked
    return Result<void>{};
  };
  rig.click(100, 40);  // the Unicode font row
  ASSERT_EQ(starter.names, std::vector<std::string>{"font-reload"});
  // The wanted flag travels in the request while the GUI's own setting stays as it was. A set that
  // comes back without the flag can then be refused with nothing to undo.
  EXPECT_TRUE(starter.requests[0].force_unicode_font);
  EXPECT_EQ(starter.requests[0].language_code, "en_us");
  EXPECT_FALSE(rig.gui.video.force_unicode_font);  // not until the set is in
  rig.gui.poll_language_reload();
  EXPECT_EQ(rig.gui.status_text, "Selected font is unavailable");
  EXPECT_FALSE(rig.gui.video.force_unicode_font);
  EXPECT_TRUE(saved.empty());

  // A set that carries the flags is saved with them and installed; the GUI scale follows.
  starter.answer = [](std::string_view, AssetLoadRequest& request) {
    GuiAssets set = copy_of_assets();
    set.force_unicode_font = request.force_unicode_font;
    request.reply.send(std::move(set));
    return Result<void>{};
  };
  // Marked unsaved beforehand, so the check below shows that the save made by the reload clears
  // the mark.
  rig.gui.video_dirty = true;
  rig.click(100, 40);
  rig.gui.poll_language_reload();
  EXPECT_EQ(rig.gui.status_text, std::nullopt);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].force_unicode_font);
  EXPECT_TRUE(rig.gui.video.force_unicode_font);
  EXPECT_FALSE(rig.gui.video_dirty);
  EXPECT_TRUE(rig.gui.assets->force_unicode_font);
  // The pointer stays at window pixel (300, 120), which was (100, 40) at scale 3. Divided by 4 it
  // is (75, 30).
  EXPECT_EQ(rig.gui.gui_cursor_x, 75);  // scale 4 now: a 320 by 180 GUI
  EXPECT_EQ(rig.gui.gui_cursor_y, 30);

  // While a reload is pending the font rows do nothing.
  starter.answer = {};
  // cursor_moved takes window pixels: 400 / 4 = 100 and 160 / 4 = 40, the same row as before.
  rig.gui.cursor_moved(400, 160);  // the Unicode row at scale 4
  rig.gui.options_screen_click();
  ASSERT_TRUE(rig.gui.reload);
  rig.gui.cursor_moved(800, 160);  // the Japanese row
  rig.gui.options_screen_click();
  // Two font reloads came before and the Unicode row started the third. The click on the Japanese
  // row must not add a fourth.
  EXPECT_EQ(starter.names.size(), 3u);
}

TEST(LanguageReload, FailuresBecomeTheStatusText) {
  struct Case {
    std::string name;
    std::function<Result<void>(std::string_view, AssetLoadRequest&)> answer;
    bool language_save_fails;
    std::string status;
  };
  // Each row breaks a different step: the start, the channel, the loading, the check of the
  // returned language, and the save. The expected text shows which step adds its own words and
  // which passes the error through.
  const std::vector<Case> cases = {
      {"start", [](std::string_view, AssetLoadRequest&) -> Result<void> { return fail("no threads"); }, false,
       "Cannot reload language: no threads"},
      {"closed",
       [](std::string_view, AssetLoadRequest& request) -> Result<void> {
         // Replacing the sender drops the one tied to the GUI's receiver. The channel closes
         // without a result, and the poll has to report that instead of waiting forever.
         request.reply = {};
         return {};
       },
       false, "Language reload stopped unexpectedly"},
      {"loader",
       [](std::string_view, AssetLoadRequest& request) -> Result<void> {
         request.reply.send(std::unexpected(Error::msg("Cannot read pack.tdmeta: truncated")));
         return {};
       },
       false, "Cannot read pack.tdmeta: truncated"},
      {"code",
       [](std::string_view, AssetLoadRequest& request) -> Result<void> {
         request.reply.send(copy_of_assets());  // still en_us
         return {};
       },
       false, "Selected language is unavailable"},
      {"save",
       [](std::string_view, AssetLoadRequest& request) -> Result<void> {
         GuiAssets set = copy_of_assets();
         // The set must carry the requested code to get past the language check and reach the
         // failing save.
         set.language_code = *request.language_code;
         request.reply.send(std::move(set));
         return {};
       },
       true, "Cannot save settings: read-only"},
  };
  for (const Case& k : cases) {
    Starter starter;
    starter.answer = k.answer;
    MenuRig rig = language_page(starter);
    rig.gui.savers.language = [&](std::string_view) -> Result<void> {
      // The context goes in front of the inner message, giving "Cannot save settings: read-only".
      if (k.language_save_fails) return std::unexpected(Error::msg("read-only").context("Cannot save settings"));
      return {};
    };
    // Selects the language directly, since the clicks are covered above and the failures start
    // after them.
    rig.gui.language_screen->selected_code = "de_de";
    rig.gui.start_language_reload();
    EXPECT_EQ(starter.requests.at(0).language_code, "de_de") << k.name;
    rig.gui.poll_language_reload();
    EXPECT_FALSE(rig.gui.reload) << k.name;
    EXPECT_EQ(rig.gui.status_text, k.status) << k.name;
    // After every failure the GUI must still hold the very same shared set. In the save case this
    // means that a good set is not installed when its language cannot be saved.
    EXPECT_TRUE(Shared<GuiAssets>::same(rig.gui.assets, testing::menu_test_assets())) << k.name;
  }
}

// The loop must be declared before the handle: members are initialised in that order, and the
// handle comes from the loop. state() looks up window 0, the one created here.
struct Window {
  testing::FakeEventLoop loop;
  platform::WindowHandle handle = *loop.create_window({});
  testing::FakeWindowState& state() { return loop.window(0); }
};

TEST(LanguageReload, SearchFieldKeys) {
  Starter starter;
  MenuRig rig = language_page(starter);
  Window window;
  // The result says whether the field used the key; false leaves it to the caller.
  const auto key = [&](KeyCode code, std::optional<std::string> text, bool ctrl = false) {
    return rig.gui.language_search_key(code, text, ctrl, false, false, &window.handle);
  };
  LanguageScreen& screen = *rig.gui.language_screen;
  EXPECT_TRUE(key(KeyCode::KeyD, "d"));
  EXPECT_TRUE(key(KeyCode::KeyE, "e"));
  EXPECT_TRUE(key(KeyCode::KeyU, "u"));
  EXPECT_EQ(screen.search.text, "deu");
  EXPECT_EQ(screen.filtered().size(), 1u);  // only Deutsch
  // "en_us" was selected when the page opened, but the filtered list no longer holds it, so the
  // selection is dropped.
  EXPECT_EQ(screen.selected_code, std::nullopt);

  screen.search.preedit = "ka";  // a composition is shown: typing belongs to it
  // The key counts as used although the text stays the same; otherwise the caller could act on it
  // during the composition.
  EXPECT_TRUE(key(KeyCode::KeyE, "e"));
  EXPECT_EQ(screen.search.text, "deu");
  screen.search.preedit.clear();

  // These keys must pass through the field so that leaving the page and moving the focus still
  // work while typing.
  for (KeyCode passed : {KeyCode::Escape, KeyCode::Tab, KeyCode::ArrowDown, KeyCode::ArrowUp}) {
    EXPECT_FALSE(key(passed, std::nullopt));
  }
  // Enter is used up, and its "\r" must not end up in the text.
  EXPECT_TRUE(key(KeyCode::Enter, "\r"));
  EXPECT_EQ(screen.search.text, "deu");

  // The field already holds 3 characters, so 29 of the 40 pasted ones fit and the rest are cut
  // off.
  window.state().clipboard = std::string(40, 'x');
  EXPECT_TRUE(key(KeyCode::KeyV, "v", true));
  EXPECT_EQ(screen.search.text, "deu" + std::string(29, 'x'));  // the field holds 32 characters
  // Select all followed by cut moves the whole text to the clipboard. With the search empty again,
  // both languages are listed.
  EXPECT_TRUE(key(KeyCode::KeyA, "a", true));
  EXPECT_TRUE(key(KeyCode::KeyX, "x", true));
  EXPECT_EQ(window.state().clipboard, "deu" + std::string(29, 'x'));
  EXPECT_EQ(screen.search.text, "");
  EXPECT_EQ(screen.filtered().size(), 2u);

  // With the focus on control 35 the same key that worked above is refused.
  rig.gui.focused_control = 35;
  EXPECT_FALSE(key(KeyCode::KeyD, "d"));
}

TEST(LanguageReload, ImeComposesOnlyInTheSearchFieldAndFollowsItsCaret) {
  Starter starter;
  MenuRig rig = language_page(starter);
  Window window;
  using Ime = platform::event::Ime;

  rig.gui.update_ime(&window.handle);
  EXPECT_TRUE(window.state().ime_allowed);
  // Scale 3, centre 213, the caret 4 pixels into the empty field.
  ASSERT_EQ(window.state().ime_areas.size(), 1u);
  // The area is in window pixels: x is 3 * (4 + 213 - 100) = 351 and y is 3 * 17 = 51, with one
  // GUI pixel of width and 12 of height.
  EXPECT_EQ(window.state().ime_areas[0], (std::array<std::int32_t, 4>{3 * (4 + c - 100), 3 * 17, 3, 36}));

  rig.gui.language_search_ime(Ime{Ime::Kind::Preedit, "de", std::nullopt});
  EXPECT_EQ(rig.gui.language_screen->search.preedit, "de");
  // A commit adds its text and ends the composition, so the preedit must be empty afterwards or
  // typing would stay blocked.
  rig.gui.language_search_ime(Ime{Ime::Kind::Commit, "deu", std::nullopt});
  EXPECT_EQ(rig.gui.language_screen->search.text, "deu");
  EXPECT_EQ(rig.gui.language_screen->search.preedit, "");
  rig.gui.language_search_ime_area(window.handle);
  ASSERT_EQ(window.state().ime_areas.size(), 2u);
  // The caret now stands after "deu", so the area has to move right from its place in the empty
  // field.
  EXPECT_GT(window.state().ime_areas[1][0], window.state().ime_areas[0][0]);

  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  // A pending reload turns the input method off even though the search field has the focus, and no
  // new area is sent. The sender stays in scope, so the channel remains open.
  rig.gui.reload = PendingReload{std::move(receiver), "de_de", PendingReload::kLanguageReload, 0};
  rig.gui.update_ime(&window.handle);
  EXPECT_FALSE(window.state().ime_allowed);
  EXPECT_EQ(window.state().ime_areas.size(), 2u);
  // Takes away the first reason for refusing, so that the focus alone has to keep the input method
  // off.
  rig.gui.reload.reset();
  rig.gui.focused_control = 35;
  rig.gui.update_ime(&window.handle);
  EXPECT_FALSE(window.state().ime_allowed);

  rig.gui.chat_line.open = true;
  rig.gui.text_field_ime_area(&window.handle);
  ASSERT_EQ(window.state().ime_areas.size(), 3u);
  EXPECT_EQ(window.state().ime_areas[2], (std::array<std::int32_t, 4>{3 * 4, 3 * (240 - 12), 3, 36}));
  // The caret position is in window pixels as well: 3 * 4 = 12 across and 3 * (240 - 12) = 684
  // down, at scale 3.
  EXPECT_EQ(rig.gui.chat_caret_position(), (ImeCaret{12, 684, 3}));
}

}  // namespace
}  // namespace loam
