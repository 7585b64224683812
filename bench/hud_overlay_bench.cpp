// The in-game overlay painter at 427 x 240: a redraw whose key is unchanged (the common frame), and a
// full repaint with a full hotbar, an open large chest and a stack tooltip.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/counting_allocator.h"
#include "hud/game_gui.h"
#include "hud/game_ui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

// Times the overlay painter on a fixed scene in two cases: repeated draws with the same inputs,
// where heap allocations are counted too, and draws forced to repaint. The scene fills the
// inventory and the HUD values, and for the repaint also opens a large chest with the cursor over
// a stack.
ItemStack stack(const char* id, std::int32_t count) { return *ItemStack::new_unresolved(id, count, NbtCompound{}); }

struct Scene {
  GameGui gui = GameGui::make(testing::hud_test_assets(), SoundSettings{}, std::nullopt);
  PlayerInventory inventory = PlayerInventory::make();

  explicit Scene(bool chest_open) {
    gui.items = std::make_unique<testing::FakeItemPresenter>();
    const char* ids[] = {"voxelmoor:apple", "voxelmoor:bread", "voxelmoor:torch",
                         "voxelmoor:stone", "voxelmoor:dirt",  "voxelmoor:oak_log",
                         "voxelmoor:coal",  "voxelmoor:stick", "voxelmoor:compass"};
    // The nine ids repeat while the count keeps rising: slot 0 holds 1 apple and slot 9 holds 10.
    for (std::size_t i = 0; i < kMainSlots; ++i)
      inventory.main[i] = stack(ids[i % 9], static_cast<std::int32_t>(i + 1));
    gui.hud = survival_hud::hud_values(HealthAndFood{}, GameMode::Survival, false);
    gui.experience = experience_hud::bar_values(12, 0.4f, GameMode::Survival);
    if (chest_open) {
      inventory.screen = DoubleChestScreen{};
      inventory.container = OpenContainer{};
      inventory.container->slots.resize(kDoubleChestSlots);
      // Fills every second slot, so the chest shows both stacks and gaps: slot 0 has apples, slot
      // 1 nothing, slot 2 torches.
      for (std::size_t i = 0; i < kDoubleChestSlots; i += 2) inventory.container->slots[i] = stack(ids[i % 9], 7);
      // Over the large chest's first slot, which holds a stack: highlight and tooltip.
      gui.cursor_moved((125 + 10) * 3.0, (9 + 20) * 3.0);
    }
  }
};

void BM_OverlayKeyUnchanged(benchmark::State& state) {
  Scene scene(false);
  const PlayerInventoryView view(scene.inventory);
  // Paints once ahead of the loop with the same arguments, so that the timed draws find the key
  // unchanged. The allocation count is read afterwards, which leaves this first paint out of it.
  benchmark::DoNotOptimize(game_ui::draw_overlay(scene.gui, 1280, 720, view, 1000));
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    auto canvas = game_ui::draw_overlay(scene.gui, 1280, 720, view, 1000);
    benchmark::DoNotOptimize(canvas);
  }
  // The difference is divided by the iterations: 300 allocations over 100 draws would show as 3.
  state.counters["allocs/op"] =
      benchmark::Counter(static_cast<double>(bench::allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlayKeyUnchanged);

void BM_OverlayFullRepaint(benchmark::State& state) {
  Scene scene(true);
  const PlayerInventoryView view(scene.inventory);
  for (auto _ : state) {
    // Needed before each draw, as the inputs stay the same and later draws would otherwise count
    // as unchanged.
    scene.gui.mark_overlay_stale();
    auto canvas = game_ui::draw_overlay(scene.gui, 1280, 720, view, 1000);
    benchmark::DoNotOptimize(canvas);
  }
}
BENCHMARK(BM_OverlayFullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
