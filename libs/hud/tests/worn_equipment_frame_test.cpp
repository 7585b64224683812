// The frame end to end with the worn-equipment models and the death screen: the models arrive from a
// loader thread between two paints, and a death replaces the HUD until the player is back.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "hud/game_frame.h"
#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"
#include "testing/png.h"
#include "testing/test_resources.h"
#include "testing/wait.h"

namespace loam {
namespace {

ItemStack armour(std::string id, NbtTag components = NbtTag(NbtCompound{})) {
  return *ItemStack::new_unresolved(std::move(id), 1, std::move(components));
}

NbtTag dyed(std::int32_t colour) {
  NbtCompound patch;
  patch.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:dyed_color"), NbtTag(colour)});
  return NbtTag(std::move(patch));
}

GameResources equipment_pack(const testing::TempDir& dir) {
  testing::PackBuilder pack;
  pack.metadata(R"({"pack":{}})")
      .file("assets/voxelmoor/equipment/iron.json", R"({"layers":{"humanoid":[{"texture":"voxelmoor:iron"}]}})")
      .file("assets/voxelmoor/equipment/gold.json",
            R"({"layers":{"humanoid_leggings":[{"texture":"voxelmoor:gold","dyeable":{}},
                                               {"texture":"voxelmoor:gold_overlay"}]}})")
      .file("assets/voxelmoor/textures/entity/equipment/humanoid/iron.png",
            testing::solid_png(64, 32, {190, 190, 190, 255}))
      .file("assets/voxelmoor/textures/entity/equipment/humanoid_leggings/gold.png",
            testing::solid_png(64, 32, {250, 220, 60, 255}))
      .file("assets/voxelmoor/textures/entity/equipment/humanoid_leggings/gold_overlay.png",
            testing::solid_png(64, 32, {0, 0, 0, 128}));
  testing::GameFolderBuilder game;
  return test_support::open_resources(dir, game, {pack.write_folder(dir / "pack")});
}

TEST(WornEquipmentFrame, LayersReachThePreviewAfterTheLoaderAnswers) {
  testing::TempDir dir;
  const GameResources resources = equipment_pack(dir);
  auto [cache, ends] = EquipmentCache::make(Shared<TrimRegistry>::make());
  std::jthread loader([&resources, ends = std::move(ends)]() mutable {
    equipment_cache::serve_requests(
        ends, [&resources](const EquipmentRequest& request) { return load_equipment_models(resources, request); });
  });
  // Declared after the loader, so that dropping it first ends the loader's loop before the join.
  GameGui gui = GameGui::make(testing::hud_test_assets(), SoundSettings{}, std::nullopt);
  auto presenter = std::make_unique<testing::FakeItemPresenter>();
  testing::FakeItemPresenter* items = presenter.get();
  gui.items = std::move(presenter);
  gui.equipment = std::move(cache);

  FrameView view;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};
  inventory.armor[0] = armour("voxelmoor:iron_helmet");
  inventory.armor[2] = armour("voxelmoor:golden_leggings", dyed(0x3366FF));
  view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  testing::RecordingRenderTarget renderer;

  ASSERT_TRUE(build_game_gui(gui, renderer, 1280, 720, view));
  ASSERT_EQ(items->previews_drawn, 1u);
  for (const auto& slot : items->last_worn) EXPECT_FALSE(slot);

  // The frame's paints skip while nothing changed; the models' arrival makes the next one paint.
  ASSERT_TRUE(testing::wait_until([&] {
    const bool built = build_game_gui(gui, renderer, 1280, 720, view).has_value();
    EXPECT_TRUE(built);
    return !built || items->previews_drawn != 1;
  }));
  // Both models may come in one paint or two.
  ASSERT_TRUE(testing::wait_until([&] {
    gui.mark_overlay_stale();
    const bool built = build_game_gui(gui, renderer, 1280, 720, view).has_value();
    EXPECT_TRUE(built);
    return !built || (items->last_worn[0] && items->last_worn[2]);
  }));
  ASSERT_TRUE(items->last_worn[0] && items->last_worn[2]);
  EXPECT_FALSE(items->last_worn[1] || items->last_worn[3]);
  ASSERT_EQ((*items->last_worn[0])->size(), 1u);
  const EquipmentLayers& legs = **items->last_worn[2];
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_FLOAT_EQ(legs[0].tint.red, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(legs[0].tint.blue, 1.0f);
  EXPECT_FLOAT_EQ(legs[1].tint.green, 1.0f);

  // A death: the death screen goes up as a modal overlay; alive again, the HUD comes back.
  const std::size_t before = renderer.overlays.size();
  view.death = DeathRecord{9, 3, DeathCause::Drowning, 1, 0, 0, DeathState::RespawnAvailable};
  ASSERT_TRUE(build_game_gui(gui, renderer, 1280, 720, view));
  ASSERT_EQ(renderer.overlays.size(), before + 1);
  EXPECT_TRUE(renderer.overlays.back().screen_open);
  const Canvas& death = renderer.overlays.back().canvas;
  EXPECT_EQ(death.pixel(0, 0), 0x60500000u);
  const std::uint32_t previews = items->previews_drawn;
  ASSERT_TRUE(build_game_gui(gui, renderer, 1280, 720, view));
  EXPECT_EQ(renderer.overlays.size(), before + 1);  // nothing changed on the death screen
  EXPECT_EQ(items->previews_drawn, previews);

  view.death.reset();
  PlayerInventory alive = view.inventory->clone();
  alive.screen = std::monostate{};
  view.inventory = Shared<PlayerInventory>::make(std::move(alive));
  ASSERT_TRUE(build_game_gui(gui, renderer, 1280, 720, view));
  ASSERT_EQ(renderer.overlays.size(), before + 2);
  EXPECT_FALSE(renderer.overlays.back().screen_open);
  EXPECT_FALSE(gui.death_screen);
  const Canvas& hud = renderer.overlays.back().canvas;
  EXPECT_EQ(hud.pixel(0, 0), 0u);  // the death screen's backdrop is gone
}

}  // namespace
}  // namespace loam
