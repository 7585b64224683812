// Chunk streaming over a 33 x 33-chunk saved world of full overworld-shaped chunks, streamed from
// nothing at radius 16 through `chunk_stream::update` with a game that installs every delivery at
// once, beside a bare loop of the same loads and decodes on one thread in the same run: the ratio is
// what the reader thread and its channels cost. And one steady-state update at radius 32 with every
// chunk held and nothing to send.
//
// Both sides keep every chunk they decoded, as a game keeps what it installs, and let go of them
// outside the timing. A game that freed each delivery at once would hand the reader's allocations
// back across threads chunk after chunk, and the reader would go on allocating from memory the main
// thread had just written: a cost of the allocator under that pattern, not of streaming.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "session/residency/chunk_stream.h"
#include "testing/idle_stream_game.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

constexpr std::int32_t kRadius = 16;
constexpr std::size_t kChunks = (2 * kRadius + 1) * (2 * kRadius + 1);

// Holds what it is given at once: every delivery with terrain becomes a known chunk with both side
// documents settled.
class InstantGame final : public testing::IdleStreamGame {
 public:
  std::set<ChunkPos> known;
  LoadedWorld world{"voxelmoor:overworld"};
  EntitySlot entities = EntitySlot::absent();
  PoiSlot poi = PoiSlot::absent();
  std::vector<LoadedWorld> installed;

  InstantGame() { installed.reserve(kChunks); }

  std::optional<ChunkPos> player_chunk() const override { return ChunkPos{0, 0}; }
  bool chunk_known(std::int32_t x, std::int32_t z) const override { return known.contains({x, z}); }
  const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const override {
    return chunk_known(x, z) ? &entities : nullptr;
  }
  const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const override {
    return chunk_known(x, z) ? &poi : nullptr;
  }
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> terrain,
                            std::optional<EntitySlot>, std::optional<PoiSlot>, std::optional<SpawnHeightmaps>,
                            std::optional<ReadTicket>) override {
    if (terrain) {
      known.insert({x, z});
      installed.push_back(std::move(*terrain));
    } else {
      world.requested_chunks.insert({x, z});
    }
  }
  const LoadedWorld* published_world() const override { return &world; }
};

struct Fixture {
  testing::TempDir dir;
  std::optional<WorldHandle> world;
};

const Fixture& fixture() {
  static std::unique_ptr<Fixture> built;
  if (built) return *built;
  built = std::make_unique<Fixture>();
  testing::WorldBuilder b(built->dir.path());
  b.level(testing::WorldBuilder::level_data());
  for (std::int32_t z = -kRadius; z <= kRadius; ++z)
    for (std::int32_t x = -kRadius; x <= kRadius; ++x)
      b.chunk(x, z, testing::realistic_chunk(x, z, static_cast<std::uint64_t>((x + 100) * 1000 + z + 100)));
  b.write();
  auto opened = WorldHandle::open_for_play(built->dir.path(), DimensionId::parse("overworld").value());
  if (!opened) fmt::print(stderr, "{}\n", opened.error().to_string());
  built->world.emplace(std::move(*opened));
  return *built;
}

void BM_StreamFromNothing(benchmark::State& state) {
  const WorldHandle& world = *fixture().world;
  for (auto _ : state) {
    auto stream = chunk_stream::start_chunk_reader(world, {}, kRadius, {}, std::nullopt);
    if (!stream) {
      state.SkipWithError(stream.error().to_string().c_str());
      return;
    }
    auto game = std::make_unique<InstantGame>();
    while (game->known.size() < kChunks) {
      if (auto done = chunk_stream::update(*stream, *game); !done) {
        state.SkipWithError(done.error().to_string().c_str());
        return;
      }
    }
    state.PauseTiming();
    game.reset();
    stream->close();
    state.ResumeTiming();
  }
  state.counters["chunks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kChunks), benchmark::Counter::kIsRate);
}

// The reader's own work on the calling thread: the bundle load and the one-document decode.
void BM_BareLoadAndDecode(benchmark::State& state) {
  const WorldHandle& world = *fixture().world;
  for (auto _ : state) {
    std::vector<LoadedWorld> kept;
    kept.reserve(kChunks);
    for (std::int32_t z = -kRadius; z <= kRadius; ++z) {
      for (std::int32_t x = -kRadius; x <= kRadius; ++x) {
        auto bundle = storage::load_chunk_bundle(world, x, z).value();
        ChunkBatch batch;
        batch.documents.emplace(ChunkPos{x, z}, Shared<ChunkDocument>::make(std::move(bundle->terrain)));
        kept.push_back(chunk_nbt::decode_chunk(batch, world, {}).value());
      }
    }
    state.PauseTiming();
    kept.clear();
    state.ResumeTiming();
  }
  state.counters["chunks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kChunks), benchmark::Counter::kIsRate);
}

// Radius 32, every chunk held and looked at for drops: what an update costs when nothing moves.
void BM_SteadyUpdateRadius32(benchmark::State& state) {
  const WorldHandle& world = *fixture().world;
  auto stream = chunk_stream::start_chunk_reader(world, {}, 32, {}, std::nullopt).value();
  InstantGame game;
  for (const ChunkPos& p : chunk_stream::wanted_order({0, 0}, 32)) game.known.insert(p);
  if (!chunk_stream::update(stream, game)) state.SkipWithError("first update failed");
  stream.held = game.known;
  for (auto _ : state) {
    auto done = chunk_stream::update(stream, game);
    benchmark::DoNotOptimize(done);
  }
}

BENCHMARK(BM_StreamFromNothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLoadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SteadyUpdateRadius32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
