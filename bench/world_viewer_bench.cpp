// Two per-frame costs of the world viewer. The sound dispatch merges the six cue queues of a frame
// on their sequence numbers; it is timed beside a single pass over the same records already in one
// list in the game's order, each sent by its kind, so the merge's overhead reads as a ratio, and
// beside the queues sent one after the other, the floor of any dispatch. The smoke replay steps a full ring of smoke
// over one tick of a flat world; its counters show how many block shapes were computed from the world, which after the
// first tick should be none: the shape cache answers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "audio/game_sounds.h"
#include "render/particles/session_loaders.h"
#include "render/particles/smoke_effects.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::size_t kCueRecords = 4096;

// Adds up what it is given, so no send can be optimised away.
class SummingSink final : public GameSoundVisitor {
 public:
  std::uint64_t sum = 0;
  void visit(const SoundRecord& s) override { sum += static_cast<std::uint64_t>(s.x); }
  void visit(const ButtonSound& r) override { sum += r.sequence; }
  void visit(const LeverSound& r) override { sum += r.sequence ^ 1; }
  void visit(const ChestSound& r) override { sum += r.sequence ^ 2; }
  void visit(const ContainerOpenSound& r) override { sum += r.sequence ^ 3; }
  void visit(const ItemUseSound& r) override { sum += r.sequence ^ 4; }
  void visit(const LodestoneSound& r) override { sum += r.sequence ^ 5; }
  void visit(const PositionSound& r) override { sum += static_cast<std::uint64_t>(r.record.x); }
  void visit(const ExtinguishRecord& r) override { sum += static_cast<std::uint64_t>(r.x); }
};

using Cue = std::variant<ButtonSound, LeverSound, ChestSound, ContainerOpenSound, ItemUseSound, LodestoneSound>;

struct SpreadCues {
  GameSounds queues;
  std::vector<Cue> in_order;
};

// 4096 cues with consecutive sequence numbers, each dealt to a queue at random, so which queue
// comes next cannot be guessed.
const SpreadCues& spread_cues() {
  static const SpreadCues cues = [] {
    SpreadCues out;
    GameSounds& s = out.queues;
    Lcg48Random random(5);
    for (std::uint64_t seq = 0; seq < kCueRecords; ++seq) {
      switch (random.next_int(6)) {
        case 0: out.in_order.emplace_back(s.buttons.emplace_back(ButtonSound{.sequence = seq})); break;
        case 1: out.in_order.emplace_back(s.levers.emplace_back(LeverSound{.sequence = seq})); break;
        case 2: out.in_order.emplace_back(s.chests.emplace_back(ChestSound{.sequence = seq})); break;
        case 3: out.in_order.emplace_back(s.container_opens.emplace_back(ContainerOpenSound{.sequence = seq})); break;
        case 4: out.in_order.emplace_back(s.item_uses.emplace_back(ItemUseSound{.sequence = seq})); break;
        default: out.in_order.emplace_back(s.lodestones.emplace_back(LodestoneSound{.sequence = seq})); break;
      }
    }
    return out;
  }();
  return cues;
}

void BM_SoundDispatchMerged(benchmark::State& state) {
  const GameSounds& sounds = spread_cues().queues;
  SummingSink sink;
  for (auto _ : state) {
    audio::for_each_game_sound(sounds, sink);
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCueRecords));
}
BENCHMARK(BM_SoundDispatchMerged);

// The bar: one pass over the records in the order they are heard.
void BM_SoundDispatchSinglePass(benchmark::State& state) {
  const std::vector<Cue>& cues = spread_cues().in_order;
  SummingSink sink;
  GameSoundVisitor& out = sink;
  for (auto _ : state) {
    for (const Cue& cue : cues) {
      switch (cue.index()) {
        case 0: out.visit(*std::get_if<0>(&cue)); break;
        case 1: out.visit(*std::get_if<1>(&cue)); break;
        case 2: out.visit(*std::get_if<2>(&cue)); break;
        case 3: out.visit(*std::get_if<3>(&cue)); break;
        case 4: out.visit(*std::get_if<4>(&cue)); break;
        default: out.visit(*std::get_if<5>(&cue)); break;
      }
    }
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCueRecords));
}
BENCHMARK(BM_SoundDispatchSinglePass);

// The queues sent one after the other, out of order: no dispatch can be cheaper.
void BM_SoundDispatchQueueByQueue(benchmark::State& state) {
  const GameSounds& s = spread_cues().queues;
  SummingSink sink;
  GameSoundVisitor& out = sink;
  for (auto _ : state) {
    for (const auto& r : s.buttons) out.visit(r);
    for (const auto& r : s.levers) out.visit(r);
    for (const auto& r : s.chests) out.visit(r);
    for (const auto& r : s.container_opens) out.visit(r);
    for (const auto& r : s.item_uses) out.visit(r);
    for (const auto& r : s.lodestones) out.visit(r);
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCueRecords));
}
BENCHMARK(BM_SoundDispatchQueueByQueue);

// 3 x 3 chunks: stone from y 0 to 3, air above.
const testing::WorldFixture& flat_world() {
  static const testing::WorldFixture fixture = [] {
    testing::WorldFixture f(testing::WorldSpec{.min_chunk = {-1, -1}, .max_chunk = {1, 1}, .min_y = 0, .max_y = 64});
    f.fill({-16, 0, -16}, {31, 3, 31}, "voxelmoor:stone");
    return f;
  }();
  return fixture;
}

// A full ring over the middle chunk, low enough that some smoke meets the ground as it settles.
SmokeEffects full_ring() {
  SmokeEffects smoke = SmokeEffects::make(17);
  Lcg48Random place(3);
  for (std::size_t i = 0; i < smoke_effects::kRingCapacity; ++i) {
    smoke_effects::add_particle(smoke,
                                {place.next_double() * 16, 4 + place.next_double() * 8, place.next_double() * 16});
  }
  // Long-lived, so every timed tick steps the whole ring.
  for (ExtinguishSmokeParticle& p : smoke.list) p.lifetime = 1'000'000;
  smoke.has_last_tick = true;
  smoke.last_tick = 0;
  return smoke;
}

void BM_SmokeAdvanceOneTick(benchmark::State& state) {
  const ParticleWorld world{&flat_world().world()};
  // The first tick fills the shape cache; every timed tick starts from that state.
  SmokeEffects warmed = full_ring();
  const std::size_t before_first = warmed.shapes.size();
  smoke_effects::advance(warmed, 1, world, {}, {});
  const std::size_t after_first = warmed.shapes.size();

  std::size_t later_reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SmokeEffects smoke = warmed;
    state.ResumeTiming();
    benchmark::DoNotOptimize(smoke_effects::advance(smoke, 2, world, {}, {}));
    later_reads += smoke.shapes.size() - after_first;
    benchmark::DoNotOptimize(smoke.list.size());
  }
  state.SetItemsProcessed(state.iterations());  // ticks
  state.counters["shapes_read_first_tick"] = static_cast<double>(after_first - before_first);
  state.counters["shapes_read_later_ticks"] = static_cast<double>(later_reads);
  state.counters["particles"] = static_cast<double>(warmed.list.size());
}
BENCHMARK(BM_SmokeAdvanceOneTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
