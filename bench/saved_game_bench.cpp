// A saved world of realistic sections opened for play: the opening itself at preload radius 8 and 32,
// the opening with the spawn area of that radius read, decoded and imported into the game, and the
// bare read and decode of the same chunks (`chunk_nbt::decode_area`) in the same run, so that the
// ratio shows what the rest of the opening costs. Peak heap is what operator new holds at most above
// the start of an iteration (the compression libraries' own mallocs are not counted). Then one game
// tick with the radius-8 area resident, the player standing and walking, against the 50 ms budget,
// with the alive tick's phases timed apart.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/saved_world/opening.h"
#include "app/saved_world/session_loaders.h"
#include "bench/peak_heap.h"
#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "platform/testing/system.h"
#include "session/game/tick/tick.h"
#include "session/game/world/spawn_chunks.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam::bench {

// The heap keeps every page it was given. A page handed back to the system is faulted in again by
// the next benchmark that touches it, and with a radius-32 area that is seconds: each figure would
// depend on which benchmark ran before it. Set before main, so before any benchmark allocates.
[[maybe_unused]] inline const bool heap_kept = [] {
  testing::keep_heap_pages();
  return true;
}();

}  // namespace loam::bench

namespace loam {
namespace {

constexpr std::int32_t kWorldRadius = 32;  // the widest spawn area: 65 x 65 chunks
const DimensionId kOverworld{"voxelmoor", "overworld"};

struct Fixture {
  testing::TempDir dir;
  std::filesystem::path world = dir / "world";
  std::filesystem::path game = dir / "game";
};

const Fixture& fixture() {
  static std::unique_ptr<Fixture> built;
  if (built) return *built;
  built = std::make_unique<Fixture>();
  testing::play_installation()
      .client_entry("data/voxelmoor/dimension_type/overworld.json",
                    R"({"has_skylight":true,"has_ceiling":false,"min_y":-64,"height":384})")
      .write(built->game);

  testing::Compound player;
  player.put("Pos", testing::list(TagId::Double, {NbtTag(8.5), NbtTag(140.0), NbtTag(8.5)}));
  player.put("Rotation", testing::list(TagId::Float, {NbtTag(0.0f), NbtTag(0.0f)}));
  player.put("playerGameType", NbtTag(0));
  testing::Compound data = testing::WorldBuilder::level_data();
  testing::write_single_player(built->world, data, player.build());
  testing::WorldBuilder world(built->world);
  world.level(data.build());
  for (std::int32_t z = -kWorldRadius; z <= kWorldRadius; ++z)
    for (std::int32_t x = -kWorldRadius; x <= kWorldRadius; ++x)
      world.chunk(x, z, testing::realistic_chunk(x, z, static_cast<std::uint64_t>((x + 100) * 1000 + z + 100)));
  world.write();
  return *built;
}

Result<std::unique_ptr<PreparedPlaySession>> open_session(std::uint32_t radius) {
  PlaySessionRequest request;
  request.video.render_distance = static_cast<std::uint8_t>(radius);
  request.preload_radius = radius;
  // The opening's warnings and issue lines would bury the figures.
  const testing::QuietOutput quiet;
  return start_play_session(fixture().world, fixture().game, {}, request, std::nullopt);
}

// The spawn area read and decoded as one batch beside the opened game, which takes every chunk over
// from the decoded world, so that no chunk is ever held twice.
Result<std::size_t> import_spawn_area(LoadedGame& game, const WorldHandle& world, const BlockStateDefaults& defaults,
                                      std::uint32_t radius) {
  LoadedWorld decoded = LOAM_TRY(chunk_nbt::decode_area(world, 0, 0, radius, defaults));
  std::vector<ChunkPos> positions;
  positions.reserve(decoded.chunks.size());
  for (const auto& entry : decoded.chunks) positions.push_back(entry.first);
  for (const ChunkPos& position : positions)
    LOAM_TRY(spawn_chunks::take_initial_spawn_chunk(SpawnChunkImport(game), position.x, position.z, decoded,
                                                    EntitySlot::absent(), std::nullopt, std::nullopt));
  return positions.size();
}

struct Reading {
  WorldHandle world;
  BlockStateDefaults defaults;
};

// An unlocked second handle on the world the session holds, and the defaults its decode uses.
Reading reading_handle() {
  WorldHandle world = WorldHandle::open(fixture().world, kOverworld, false).value();
  GameResources resources = GameResources::open(GameFolder{fixture().game}).value();
  return Reading{std::move(world), session_loaders::load_vanilla_block_defaults(resources).value()};
}

// Resets the peak to what is live now and reports the growth above it after `body`.
template <typename F>
std::int64_t peak_growth(F&& body) {
  const std::int64_t start = bench::restart_peak();
  body();
  return bench::peak_bytes.load() - start;
}

// Times `body` with the heap uncounted, then runs it once more, untimed, for its peak: counting every
// allocation on the shared counters would make the workers of a parallel opening queue on them.
// `release` drops what one run left, outside the timing.
template <typename Body, typename Release>
void run_timed_then_peak(benchmark::State& state, Body&& body, Release&& release) {
  for (auto _ : state) {
    {
      const bench::Uncounted uncounted;
      body();
    }
    state.PauseTiming();
    release();
    state.ResumeTiming();
  }
  if (state.error_occurred()) return;
  state.counters["peak_MiB"] = static_cast<double>(peak_growth(body)) / (1024.0 * 1024.0);
  release();
}

// One untimed read and decode of the area before the first timed iteration of a benchmark that
// reads it, so that no benchmark pays for faulting in the heap that the one after it reuses.
void warm_heap(const Reading& reading, std::uint32_t radius) {
  benchmark::DoNotOptimize(chunk_nbt::decode_area(reading.world, 0, 0, radius, reading.defaults));
}

// The session's chunk reader thread holds a copy of the world handle, and with it the world's lock,
// until it sees its channel closed; the next opening waits for that.
void close_session(std::unique_ptr<PreparedPlaySession>& session) {
  session.reset();
  while (!WorldHandle::open_for_play(fixture().world, kOverworld))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BM_OpenSavedWorld(benchmark::State& state) {
  const auto radius = static_cast<std::uint32_t>(state.range(0));
  fixture();
  std::unique_ptr<PreparedPlaySession> session;
  const auto open = [&] {
    auto opened = open_session(radius);
    if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
    session = std::move(*opened);
  };
  run_timed_then_peak(state, open, [&] { close_session(session); });
}

void BM_OpenWithSpawnArea(benchmark::State& state) {
  const auto radius = static_cast<std::uint32_t>(state.range(0));
  const Reading reading = reading_handle();
  warm_heap(reading, radius);
  std::unique_ptr<PreparedPlaySession> session;
  std::size_t chunks = 0;
  const auto open_and_import = [&] {
    auto opened = open_session(radius);
    if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
    session = std::move(*opened);
    Result<std::size_t> imported = import_spawn_area(session->game, reading.world, reading.defaults, radius);
    if (!imported) return state.SkipWithError(imported.error().to_string().c_str());
    chunks = *imported;
  };
  run_timed_then_peak(state, open_and_import, [&] { close_session(session); });
  state.counters["chunks"] = static_cast<double>(chunks);
}

// What the decoded world itself holds on the heap, the figure the opening's peak is held against:
// every distinct array once (the uniform ones are shared by every section that has them), each
// section, chunk and map entry, the ticks and the block entity buffers. Allocator overhead is not
// counted, so the figure is a little low.
std::size_t world_bytes(const LoadedWorld& world) {
  constexpr std::size_t kMapNode = 32;  // a red-black tree node's links and colour, beside its value
  std::set<const void*> arrays;
  std::size_t bytes = 0;
  const auto array = [&](const auto& shared) {
    if (shared && arrays.insert(shared.get()).second) bytes += sizeof(*shared.get());
  };
  for (const auto& [pos, chunk] : world.chunks) {
    bytes += kMapNode + sizeof(pos) + sizeof(chunk) + sizeof(Chunk);
    for (const auto& [y, section] : chunk->sections) {
      bytes += kMapNode + sizeof(y) + sizeof(section) + sizeof(Section);
      array(section->states);
      array(section->biomes);
      array(section->block_light);
      array(section->sky_light);
    }
  }
  for (const auto* ticks : {&world.fluid_ticks, &world.block_ticks})
    for (const auto& [pos, records] : *ticks) {
      bytes += kMapNode + sizeof(pos) + sizeof(records) + records.capacity() * sizeof(TickRecord);
      for (const TickRecord& record : records) bytes += record.id.capacity() > 15 ? record.id.capacity() + 1 : 0;
    }
  for (const auto& [pos, data] : world.block_entities) {
    bytes += kMapNode + sizeof(pos) + sizeof(data);
    if (data.buffer) bytes += sizeof(*data.buffer) + data.buffer->capacity();
  }
  return bytes;
}

// With 1 worker, the single-thread figure the spawn area's parallel opening is measured against.
void BM_BareRangeAndDecode(benchmark::State& state) {
  const auto radius = static_cast<std::uint32_t>(state.range(0));
  const auto workers = static_cast<std::size_t>(state.range(1));
  const Reading reading = reading_handle();
  warm_heap(reading, radius);
  // The decoded world is what the opening would hand on, as the opened session is there: like the
  // session, it is dropped outside the timing.
  std::optional<LoadedWorld> kept;
  std::size_t chunks = 0;
  const auto read_and_decode = [&] {
    Result<LoadedWorld> decoded = chunk_nbt::decode_area(reading.world, 0, 0, radius, reading.defaults, workers);
    if (!decoded) return state.SkipWithError(decoded.error().to_string().c_str());
    chunks = decoded->chunks.size();
    benchmark::DoNotOptimize(decoded);
    kept = std::move(*decoded);
  };
  std::size_t world = 0;
  run_timed_then_peak(state, read_and_decode, [&] {
    if (kept) world = world_bytes(*kept);
    kept.reset();
  });
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["world_MiB"] = static_cast<double>(world) / (1024.0 * 1024.0);
}

// The CPU column is the whole process's, every worker included.
BENCHMARK(BM_OpenSavedWorld)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenWithSpawnArea)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BareRangeAndDecode)
    ->ArgNames({"radius", "workers"})
    ->Args({8, 1})
    ->Args({32, 1})
    ->Args({8, 8})
    ->Args({32, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The opened game with the radius-8 area resident and the player settled on the ground.
PreparedPlaySession& playing_session() {
  static std::unique_ptr<PreparedPlaySession> session;
  if (session) return *session;
  session = open_session(8).value();
  const Reading reading = reading_handle();
  (void)import_spawn_area(session->game, reading.world, reading.defaults, 8).value();
  for (int i = 0; i < 200; ++i) session->game.advance_frame({0, 50'000'000});
  return *session;
}

constexpr FrameDuration kOneTick{0, 50'000'000};

void BM_TickStanding(benchmark::State& state) {
  LoadedGame& game = playing_session().game;
  game.push_input(input::Movement{});
  for (auto _ : state) {
    game.advance_frame(kOneTick);
    benchmark::DoNotOptimize(game.published_view().get());
  }
  state.counters["feet_y"] = game.player.position[1];
  state.counters["on_ground"] = game.player.on_ground;
}

// Forward for 40 ticks, back for 40, so that the player stays inside the resident area; jumping, since
// the rough ground stops a player who only walks.
void BM_TickWalking(benchmark::State& state) {
  LoadedGame& game = playing_session().game;
  std::uint64_t n = 0;
  double walked = 0.0;
  for (auto _ : state) {
    if (n % 40 == 0) game.push_input(input::Movement{.jump = 1, .forward = (n / 40) % 2 ? -1.0f : 1.0f});
    ++n;
    const std::array<double, 3> before = game.player.position;
    game.advance_frame(kOneTick);
    walked += std::hypot(game.player.position[0] - before[0], game.player.position[2] - before[2]);
    benchmark::DoNotOptimize(game.published_view().get());
  }
  game.push_input(input::Movement{});
  state.counters["blocks_per_tick"] = walked / static_cast<double>(std::max<std::uint64_t>(n, 1));
}

BENCHMARK(BM_TickStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWalking)->Unit(benchmark::kMicrosecond);

// The alive tick run phase by phase, each timed apart, while walking: microseconds per tick for each.
void BM_TickPhasesWalking(benchmark::State& state) {
  using Phase = void (*)(LoadedGame&);
  static constexpr std::array<std::pair<const char*, Phase>, 20> kPhases = {{
      {"opening", tick::opening},
      {"sky_light", tick::sky_light_and_relights},
      {"block_ticks", tick::scheduled_block_ticks},
      {"fluid_ticks", tick::scheduled_fluid_ticks},
      {"random_ticks", tick::random_block_ticks},
      {"falling", tick::falling_blocks},
      {"inputs", tick::inputs},
      {"armour", tick::armour_and_enchantment_effects},
      {"compasses", tick::lodestone_compasses},
      {"item_use", tick::item_use_and_equipment},
      {"slipperiness", tick::slipperiness},
      {"fluids_breathing", tick::fluids_and_breathing},
      {"location_effects", tick::location_and_status_effects},
      {"movement_prep", tick::movement_preparation},
      {"travel", tick::travel},
      {"fall", tick::fall_and_landing},
      {"contacts", tick::block_contacts},
      {"player_entities", tick::player_values_and_entities},
      {"death_drops", tick::death_drops},
      {"end", tick::end},
  }};
  LoadedGame& game = playing_session().game;
  std::array<std::chrono::nanoseconds, kPhases.size()> spent{};
  std::uint64_t n = 0;
  for (auto _ : state) {
    if (n % 40 == 0) game.push_input(input::Movement{.jump = 1, .forward = (n / 40) % 2 ? -1.0f : 1.0f});
    ++n;
    game.driver.in_tick = 1;
    for (std::size_t i = 0; i < kPhases.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      kPhases[i].second(game);
      spent[i] += std::chrono::steady_clock::now() - start;
    }
    game.driver.in_tick = 0;
  }
  game.push_input(input::Movement{});
  const double ticks = static_cast<double>(std::max<std::uint64_t>(n, 1));
  for (std::size_t i = 0; i < kPhases.size(); ++i)
    state.counters[kPhases[i].first] = static_cast<double>(spent[i].count()) / 1000.0 / ticks;
}

BENCHMARK(BM_TickPhasesWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
