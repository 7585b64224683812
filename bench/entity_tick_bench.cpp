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
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/random.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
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
    entity_ticks::tick_items(game, true, Rain::Dry);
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
    entity_ticks::tick_orbs(game, true, Rain::Dry);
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

// A digest of every entity's state over 80 ticks of the 2,000 item and 1,000 orb worlds, shown as the
// run's label: the ticks' shortcuts must leave it as it was.
class Digest {
 public:
  template <typename T>
  void add(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) h_ = (h_ ^ bytes[i]) * 0x100000001B3ULL;
  }
  void add(const DVec3& v) {
    for (const double d : v) add(d);
  }
  void add(const std::optional<double>& v) {
    add(v.has_value());
    if (v) add(*v);
  }
  void add(const std::set<ChunkPos>& chunks) {
    add(chunks.size());
    for (const ChunkPos& c : chunks) {
      add(c.x);
      add(c.z);
    }
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

void add_item(Digest& d, const ItemEntity& it) {
  d.add(it.random.state());
  d.add(it.saved_fall_distance);
  d.add(it.last_move.has_value());
  if (it.last_move) {
    d.add(it.last_move->from);
    d.add(it.last_move->movement);
    d.add(it.last_move->requested);
  }
  d.add(it.stack.count);
  d.add(it.position);
  d.add(it.previous_position);
  d.add(it.tick_count);
  d.add(it.fall_distance);
  d.add(it.trace_position);
  d.add(it.trace_chunks);
  d.add(it.trace_intact);
  d.add(it.health);
  d.add(it.fire_ticks);
  d.add(it.invulnerable_time);
  d.add(it.motion);
  d.add(it.section_stamp);
  d.add(it.pickup_delay);
  d.add(it.age);
  d.add(it.first_tick);
  d.add(it.in_water);
  d.add(it.on_ground);
  d.add(it.unsupported_on_ground);
}

void add_orb(Digest& d, const ExperienceOrb& orb) {
  d.add(orb.random.state());
  d.add(orb.saved_fall_distance);
  d.add(orb.fall_distance);
  d.add(orb.trace_position);
  d.add(orb.trace_chunks);
  d.add(orb.trace_intact);
  d.add(orb.traced);
  d.add(orb.health);
  d.add(orb.fire_ticks);
  d.add(orb.section_stamp);
  d.add(orb.position);
  d.add(orb.previous_position);
  d.add(orb.value);
  d.add(orb.tick_count);
  d.add(orb.motion);
  d.add(orb.age);
  d.add(orb.count);
  d.add(orb.on_ground);
  d.add(orb.unsupported_on_ground);
  d.add(orb.diverged);
}

void BM_StateDigest(benchmark::State& state) {
  Digest d;
  for (auto _ : state) {
    LoadedGame items_game = fixture_game();
    add_items(items_game, 2000, false);
    LoadedGame orbs_game = fixture_game();
    add_orbs(orbs_game, 1000);
    for (int tick = 0; tick < 2 * kTicksPerReset; ++tick) {
      entity_ticks::tick_items(items_game, true, Rain::Dry);
      entity_ticks::tick_orbs(orbs_game, true, Rain::Dry);
      d.add(items_game.items.items.size());
      for (const ItemEntity& it : items_game.items.items) add_item(d, it);
      d.add(items_game.items.merge_records.size());
      d.add(orbs_game.orbs.orbs.size());
      for (const ExperienceOrb& orb : orbs_game.orbs.orbs) add_orb(d, orb);
      d.add(orbs_game.orbs.merge_records.size());
      d.add(orbs_game.orbs.removed_traced_orbs.size());
      d.add(orbs_game.orbs.bookkeeping_incomplete);
    }
  }
  char label[32];
  std::snprintf(label, sizeof label, "%016llx", static_cast<unsigned long long>(d.value()));
  state.SetLabel(label);
}
BENCHMARK(BM_StateDigest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
