// The item and orb ticks of a saved game over a 5x5-chunk fixture world: half the entities resting on
// the stone floor, half falling from high above it. Every 40 ticks the stores are put back as they
// were made, outside the timing, so that falling entities keep falling and merges and pickups never
// thin the population out; one iteration is one game tick.
//
// The item runs come in pairs: stacks of distinct kinds that may merge (every merge check searches its
// neighbours and finds nothing to join) beside full stacks (no merge check gets past its first test).
// The pair's difference is the merge search's share of the tick; 511 and 512 items sit on either side
// of the column grid's threshold.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "core/random.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/game/loaded_game.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kRadius = 2;  // chunks -2 to 2 on both axes
constexpr double kFloor = 63.0;
constexpr int kTicksPerReset = 40;

// Entities stay more than 8 blocks from the player, beyond any pickup or orb follow.
constexpr double kAreaMin = -18.0;
constexpr double kAreaMax = 46.0;

LoadedGame fixture_game() {
  testing::WorldSpec spec;
  spec.min_chunk = {-kRadius, -kRadius};
  spec.max_chunk = {kRadius, kRadius};
  spec.min_y = 0;
  spec.max_y = 128;
  testing::WorldFixture fixture(spec);
  fixture.fill({-16 * kRadius, 0, -16 * kRadius}, {16 * kRadius + 15, 62, 16 * kRadius + 15}, "voxelmoor:stone");
  PlayerPlacement placement;
  placement.x = -30.5f;
  placement.y = static_cast<float>(kFloor);
  placement.z = -30.5f;
  LoadedGame game = *LoadedGame::create(std::move(fixture.world()), {}, spec.min_y, spec.max_y, placement);
  game.player.position = {-30.5, kFloor, -30.5};
  std::set<ChunkPos> resident;
  for (std::int32_t x = -kRadius; x <= kRadius; ++x) {
    for (std::int32_t z = -kRadius; z <= kRadius; ++z) resident.insert(ChunkPos{x, z});
  }
  items::set_resident_chunks(game.items, resident);
  orbs::set_resident_chunks(game.orbs, resident);
  // Repeatable identities without the platform's source.
  const auto fixed_source = [](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return true;
  };
  game.items.system_random = fixed_source;
  game.orbs.system_random = fixed_source;
  return game;
}

// Even entities rest on the floor, odd ones fall from 90 to 120, most of them for the whole 40 ticks.
DVec3 place(Lcg48Random& random, int i) {
  const double x = kAreaMin + random.next_double() * (kAreaMax - kAreaMin);
  const double z = kAreaMin + random.next_double() * (kAreaMax - kAreaMin);
  return {x, i % 2 == 0 ? kFloor : 90.0 + random.next_double() * 30.0, z};
}

void add_items(LoadedGame& game, int count, bool full_stacks) {
  Lcg48Random random(45);
  for (int i = 0; i < count; ++i) {
    const std::int32_t n = full_stacks ? 64 : 1;
    ItemStack stack = *ItemStack::make("voxelmoor:bench_item_" + std::to_string(i), n, 64, NbtTag(NbtCompound{}));
    const DVec3 at = place(random, i);
    ItemEntity& item = items::append_spawned(game.items, at, std::move(stack), {0, 0, 0}, 0);
    item.on_ground = i % 2 == 0;
  }
}

void add_orbs(LoadedGame& game, int count) {
  Lcg48Random random(46);
  // Small values in turn, so neighbours of one value are rare, as after a varied fight.
  constexpr std::int32_t kValues[] = {1, 3, 7, 17, 37};
  for (int i = 0; i < count; ++i) {
    const DVec3 at = place(random, i);
    const std::size_t before = game.orbs.orbs.size();
    spawn_experience_orbs(game.orbs, at, kValues[i % 5]);
    if (game.orbs.orbs.size() == before) continue;  // joined an orb already there
    ExperienceOrb& orb = game.orbs.orbs.back();
    orb.motion = {0, 0, 0};
    orb.on_ground = i % 2 == 0;
  }
}

void BM_ItemTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool full = state.range(1) != 0;
  LoadedGame game = fixture_game();
  add_items(game, count, full);
  const ItemStore made = game.items;
  int ticks = 0;
  std::size_t left = 0;
  for (auto _ : state) {
    entity_ticks::tick_items(game, true, 0);
    if (++ticks % kTicksPerReset == 0) {
      state.PauseTiming();
      left = game.items.items.size();
      game.items = made;
      state.ResumeTiming();
    }
  }
  state.counters["items_after_40"] = static_cast<double>(left);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_ItemTick)
    ->ArgNames({"items", "full"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({511, 0})
    ->Args({511, 1})
    ->Args({512, 0})
    ->Args({512, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_OrbTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  LoadedGame game = fixture_game();
  add_orbs(game, count);
  const OrbStore made = game.orbs;
  int ticks = 0;
  std::size_t left = 0;
  for (auto _ : state) {
    entity_ticks::tick_orbs(game, true, 0);
    if (++ticks % kTicksPerReset == 0) {
      state.PauseTiming();
      left = game.orbs.orbs.size();
      game.orbs = made;
      state.ResumeTiming();
    }
  }
  state.counters["orbs"] = static_cast<double>(made.orbs.size());
  state.counters["orbs_after_40"] = static_cast<double>(left);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(made.orbs.size()));
}
BENCHMARK(BM_OrbTick)->ArgName("orbs")->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
