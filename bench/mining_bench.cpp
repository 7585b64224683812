// Block breaking: `block_mining::block_mining_class` over every id of the class table plus 1,000 unknown
// ids, beside a `std::unordered_map<std::string_view, BlockMiningClass>` lookup of the same ids in the
// same run, so the figure is a ratio; and `MiningState::tick` on a target with tag flags. A counting
// allocator gives the allocations per lookup and per tick: none are allowed.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/counting_allocator.h"
#include "core/wood.h"
#include "persistence/nbt_tag.h"
#include "session/items/component_patch.h"
#include "session/items/item_ids.h"
#include "session/items/mining_state.h"
#include "session/items/tools.h"
#include "world/block_mining.h"
#include "world/button_table.h"

namespace loam {
namespace {

// The list is built once and kept for the whole run. HashMapBaseline keeps string views into these
// strings, so they must neither move nor change after this.
const std::vector<std::string>& class_ids() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    const char* const kNamed[] = {"grass_block",
                                  "mycelium",
                                  "farmland",
                                  "dirt",
                                  "coarse_dirt",
                                  "podzol",
                                  "rooted_dirt",
                                  "sand",
                                  "red_sand",
                                  "gravel",
                                  "snow",
                                  "snow_block",
                                  "wheat",
                                  "carrots",
                                  "potatoes",
                                  "beetroots",
                                  "honey_block",
                                  "dirt_path",
                                  "stone",
                                  "stone_bricks",
                                  "redstone_lamp",
                                  "redstone_block",
                                  "lodestone",
                                  "lever",
                                  "cobblestone",
                                  "coal_ore",
                                  "copper_ore",
                                  "iron_ore",
                                  "lapis_ore",
                                  "gold_ore",
                                  "redstone_ore",
                                  "diamond_ore",
                                  "emerald_ore",
                                  "nether_gold_ore",
                                  "nether_quartz_ore",
                                  "deepslate_coal_ore",
                                  "deepslate_copper_ore",
                                  "deepslate_iron_ore",
                                  "deepslate_lapis_ore",
                                  "deepslate_gold_ore",
                                  "deepslate_redstone_ore",
                                  "deepslate_diamond_ore",
                                  "deepslate_emerald_ore",
                                  "crafting_table",
                                  "chest",
                                  "trapped_chest",
                                  "ladder",
                                  "barrier",
                                  "bedrock",
                                  "command_block",
                                  "chain_command_block",
                                  "repeating_command_block",
                                  "end_portal",
                                  "end_portal_frame",
                                  "jigsaw",
                                  "light",
                                  "moving_piston",
                                  "nether_portal",
                                  "structure_block",
                                  "test_block",
                                  "test_instance_block"};
    // The names above lack the namespace, so it is added here. The button and wood tables below
    // are taken as they are, because their entries are used as whole ids.
    for (const char* name : kNamed) out.push_back(std::string("voxelmoor:") + name);
    for (const std::string_view button : button_table::kButtonIds) out.emplace_back(button);
    for (const std::string_view wood : wood::family_variants()) out.emplace_back(wood);
    for (const char* type : {"oak", "spruce", "birch", "jungle", "acacia", "dark_oak", "mangrove", "cherry", "pale_oak",
                             "bamboo", "crimson", "warped", "poplar"}) {
      out.push_back(std::string("voxelmoor:") + type + "_planks");
    }
    // Each material gives two ids, one for its stairs and one for its slab, so the slabs follow
    // the stairs table without a list of their own.
    for (const block_mining::StairsEntry& stairs : block_mining::kStairs) {
      out.push_back("voxelmoor:" + std::string(stairs.material) + "_stairs");
      out.push_back("voxelmoor:" + std::string(stairs.material) + "_slab");
    }
    // Only the standing banners go in here; the wall banners have a benchmark to themselves.
    for (const std::string_view colour : item_ids::kDyeColors) {
      out.push_back("voxelmoor:" + std::string(colour) + "_banner");
    }
    // These ids differ only in their trailing number, from 0 to 999. They make the figure an
    // average over known and unknown ids, so changing their count shifts the result of both
    // ClassLookup and HashMapBaseline.
    for (int i = 0; i < 1000; ++i) out.push_back("voxelmoor:unknown_block_" + std::to_string(i));
    return out;
  }();
  return ids;
}

// Looks every id up once per iteration, with the lookups per second and the allocations per lookup.
void run_lookups(benchmark::State& state, const std::vector<std::string>& ids) {
  std::int64_t lookups = 0;
  // Read after the caller has built its ids, so the strings of the list are not counted. Only the
  // difference matters, as the counter is shared by the whole program.
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    for (const std::string& id : ids) benchmark::DoNotOptimize(block_mining::block_mining_class(id));
    // Added up once per pass over the list, so the count does not put extra work between single
    // lookups.
    lookups += static_cast<std::int64_t>(ids.size());
  }
  state.SetItemsProcessed(lookups);
  // An average over all lookups: one allocation per lookup would show as 1.0, and a single stray
  // one in the whole run as a tiny fraction above zero.
  state.counters["allocs_per_lookup"] =
      static_cast<double>(bench::allocations.load() - before) / static_cast<double>(lookups);
}

// class_ids() is evaluated before run_lookups starts, so building the list on first use falls
// outside both the timing and the allocation count.
void ClassLookup(benchmark::State& state) { run_lookups(state, class_ids()); }
BENCHMARK(ClassLookup);

// The wall banners, the longest ids the index composes.
void WallBannerLookup(benchmark::State& state) {
  // Built anew on every call of the benchmark, but before run_lookups takes its first reading. The
  // vector lives until that call returns, which is as long as the ids are needed.
  std::vector<std::string> ids;
  for (const std::string_view colour : item_ids::kDyeColors) {
    ids.push_back("voxelmoor:" + std::string(colour) + "_wall_banner");
  }
  run_lookups(state, ids);
}
BENCHMARK(WallBannerLookup);

// Runs the same ids in the same order as ClassLookup, so the two items-per-second figures can be
// divided directly. It reports no allocation counter.
void HashMapBaseline(benchmark::State& state) {
  const std::vector<std::string>& ids = class_ids();
  // The keys are views into the strings of class_ids(), so the map copies no text, and a lookup
  // from a std::string builds no temporary string either.
  std::unordered_map<std::string_view, BlockMiningClass> map;
  for (const std::string& id : ids) {
    // Ids without a class stay out of the map, so they miss in the loop below just as they do in
    // the direct lookup. The values come from the function being compared, so both sides give the
    // same answers.
    if (const std::optional<BlockMiningClass> c = block_mining::block_mining_class(id)) map.emplace(id, *c);
  }
  std::int64_t lookups = 0;
  for (auto _ : state) {
    for (const std::string& id : ids) {
      const auto it = map.find(id);
      // Both branches yield an optional, so a miss and a hit produce the same kind of result as
      // block_mining_class does.
      benchmark::DoNotOptimize(it == map.end() ? std::optional<BlockMiningClass>{} : std::optional(it->second));
    }
    lookups += static_cast<std::int64_t>(ids.size());
  }
  state.SetItemsProcessed(lookups);
}
BENCHMARK(HashMapBaseline);

// Sets up one mining operation that is already under way and then times the tick alone. The
// target, the tool and the parameters stay the same throughout, so no iteration differs through a
// change of aim or item.
void MiningTick(benchmark::State& state) {
  const NbtTag none{NbtCompound{}};
  const PatchCheck check = ComponentPatch::validate("voxelmoor:iron_pickaxe", none);
  // The stack limit comes from validating the item's components, so this setup does not repeat a
  // number that the item rules already hold.
  const ItemStack pickaxe = *ItemStack::make("voxelmoor:iron_pickaxe", 1, check.max_stack_size, none);
  BreakTarget target;
  target.position = {3, 64, -7};
  target.mining_class = block_mining::block_mining_class("voxelmoor:deepslate_iron_ore");
  // Sets bits 0, 4 and 5, so the tick works on a target whose flags are not empty.
  target.tag_flags = 0x0031;
  // The same optional goes to restart and to every tick, so the target being mined and the one
  // aimed at agree.
  const std::optional<BreakTarget> aimed = target;
  MiningParams params;
  params.on_ground = true;
  params.block_break_speed = 0.01;  // the block never finishes, so every tick is a progress step
  MiningState mining;
  mining.active = true;
  // Has to come before the loop, with the same arguments as the ticks, so that the first timed
  // tick already continues this block. Whatever it allocates is left out, because the counter is
  // read only afterwards.
  mining.restart(aimed, &pickaxe, false, params);
  std::int64_t ticks = 0;
  const std::int64_t before = bench::allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(mining.tick(aimed, &pickaxe, false, params));
    // The library picks the number of iterations, so progress is pulled back to zero once it
    // passes one half. Without this a long enough run could reach the end of the block and time a
    // different path.
    if (mining.progress > 0.5f) mining.progress = 0.0f;
    ++ticks;
  }
  state.SetItemsProcessed(ticks);
  // Divides by the ticks counted in the loop, so one allocation in each tick would show as 1.0.
  state.counters["allocs_per_tick"] =
      static_cast<double>(bench::allocations.load() - before) / static_cast<double>(ticks);
}
BENCHMARK(MiningTick);

}  // namespace
}  // namespace loam
