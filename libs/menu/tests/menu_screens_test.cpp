/*
 * Checks the widget lists that menu::layout_screen works out from a MenuModel and a MenuGeometry,
 * with no window or event loop. Each test fills a model, picks its screen, lays it out and then
 * compares the whole list or looks up single widgets by id. A list is a snapshot, so the screen is
 * laid out again after a change to the model or the geometry.
 */
#include "menu/menu_screens.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace loam {
namespace {

MenuGeometry at_1280x720() { return {1280, 720, 3, 0, 0, 0}; }

// Returns a reference into the caller's list. When that list is a temporary, the field must be
// read in the same expression, since the widget dies with the list.
const MenuWidget& find(const std::vector<MenuWidget>& widgets, std::uint64_t id) {
  auto found = std::ranges::find(widgets, id, &MenuWidget::id);
  EXPECT_NE(found, widgets.end()) << "no widget " << id;
  return *found;
}

TEST(MenuLayout, TitleScreenAtTwelveEightyBySevenTwenty) {
  MenuModel model;
  model.screen = MenuScreen::Title;
  // Scale 3 gives a 427 by 240 GUI: cx = 213, q = 60.
  const std::vector<MenuWidget> widgets = menu::layout_screen(model, at_1280x720());
  // A full button starts at cx - 100 = 113. The two half buttons are 98 wide, so 113 + 98 and a
  // gap of 4 put the second at 215 and its right edge at 313, level with the full ones.
  const std::vector<MenuWidget> expected = {
      {12, "Singleplayer", 113, 108, 200, 20, true},      {13, "Multiplayer", 113, 132, 200, 20, false},
      {14, "Voxelmoor Havens", 113, 156, 200, 20, false}, {15, "Options...", 113, 192, 98, 20, true},
      {54, "Quit Game", 215, 192, 98, 20, true},
  };
  EXPECT_EQ(widgets, expected);
}

TEST(MenuLayout, GameFolderAndLoadingScreens) {
  MenuModel model;
  model.screen = MenuScreen::GameFolderMissing;
  EXPECT_EQ(menu::layout_screen(model, at_1280x720()),
            (std::vector<MenuWidget>{{11, "Choose Voxelmoor Folder...", 113, 120, 200, 20, true},
                                     {54, "Quit Game", 113, 144, 200, 20, true}}));
  model.screen = MenuScreen::LoadingResources;
  EXPECT_EQ(menu::layout_screen(model, at_1280x720()),
            (std::vector<MenuWidget>{{54, "Quit Game", 113, 144, 200, 20, true}}));
}

TEST(MenuLayout, LabelsAreTranslatedOnceTheAssetSetIsLoaded) {
  GuiAssets assets;
  assets.language_table.emplace("menu.singleplayer", "Einzelspieler");
  MenuModel model;
  model.screen = MenuScreen::Title;
  model.gui_assets = Shared<GuiAssets>::make(std::move(assets));
  const std::vector<MenuWidget> widgets = menu::layout_screen(model, at_1280x720());
  EXPECT_EQ(find(widgets, 12).label, "Einzelspieler");
  // The table has no entry for this label, so the built-in English stays.
  EXPECT_EQ(find(widgets, 54).label, "Quit Game");
}

TEST(MenuLayout, ARunningAssetLoadDisablesEverythingButQuit) {
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  MenuModel model;
  // Nothing is sent on the channel, so the load stays pending for all three screens.
  model.asset_load = PendingAssetLoad{std::move(receiver), {}, {}, {}};
  for (MenuScreen screen : {MenuScreen::Title, MenuScreen::GameFolderMissing, MenuScreen::Options}) {
    model.screen = screen;
    for (const MenuWidget& widget : menu::layout_screen(model, at_1280x720()))
      EXPECT_EQ(widget.enabled, widget.id == menu_widget::kQuit) << "screen " << int(screen) << " id " << widget.id;
  }
}

TEST(MenuLayout, SearchFieldIsFifteenHighAndVideoRowsEnableOnlyInView) {
  MenuModel model;
  model.screen = MenuScreen::Language;
  EXPECT_EQ(find(menu::layout_screen(model, at_1280x720()), 17).height, 15);

  model.screen = MenuScreen::Video;
  MenuGeometry geometry = at_1280x720();
  geometry.video_scroll = 70.9;  // truncated to 70: the framerate row sits at y = 10
  const std::vector<MenuWidget> widgets = menu::layout_screen(model, geometry);
  EXPECT_EQ(find(widgets, 37).y, 10);
  EXPECT_FALSE(find(widgets, 37).enabled);
  EXPECT_TRUE(find(widgets, 41).enabled);
  geometry.video_scroll = 0;
  const std::vector<MenuWidget> unscrolled = menu::layout_screen(model, geometry);
  // Row 42 starts below the 240 high GUI and is still enabled; row 37 above was disabled for
  // having scrolled off the top.
  EXPECT_GE(find(unscrolled, 42).y, 240);
  EXPECT_TRUE(find(unscrolled, 42).enabled);
}

TEST(MenuLayout, PackButtonsFollowTheSelection) {
  MenuModel model;
  model.screen = MenuScreen::ResourcePacks;
  // Lays the screen out afresh on each call, so it sees the model as it is at that moment.
  const auto enabled = [&](std::uint64_t id) { return find(menu::layout_screen(model, at_1280x720()), id).enabled; };
  model.selected_packs = {"a"};
  model.selected_pack = 0;
  EXPECT_TRUE(enabled(75));
  EXPECT_FALSE(enabled(76));
  EXPECT_FALSE(enabled(77));
  model.selected_packs = {"a", "b", "c"};
  model.selected_pack = 2;
  // Index 2 is the last of three: 76 needs a pack after the selected one and 77 a pack before it.
  // A single pack has neither, so both were disabled above.
  EXPECT_FALSE(enabled(76));
  EXPECT_TRUE(enabled(77));
  // One past the last pack, so nothing counts as selected.
  model.selected_pack = 3;
  EXPECT_FALSE(enabled(75));
}

TEST(MenuLayout, PlaySelectedWorldNeedsAValidSelection) {
  MenuModel model;
  model.screen = MenuScreen::SelectWorld;
  model.worlds.resize(2);
  model.selected_world = 2;
  EXPECT_FALSE(find(menu::layout_screen(model, at_1280x720()), 55).enabled);
  model.selected_world = 1;
  EXPECT_TRUE(find(menu::layout_screen(model, at_1280x720()), 55).enabled);
}

}  // namespace
}  // namespace loam
