// Sampling of environment attributes as the game tick and the renderer do it: `sky_light::sample`,
// `environment::bool_attribute_at` and `moon_phase::phase_at`, each on tracks of eight keyframes with a
// period, over a sweep of clock times that lands in every segment. Beside them the bare clock
// arithmetic (modulo and a keyframe scan) the samplers cannot avoid, so the cost reads as a ratio.
// Allocations are counted in the timed loops: sampling should make none. The target is at least ten
// million samples per second each.

#include <benchmark/benchmark.h>

#include "bench/counting_allocator.h"
#include "gamedata/environment/environment.h"
#include "gamedata/environment/moon_phase.h"
#include "gamedata/environment/sky_light.h"

using loam::bench::allocations;

namespace loam {
namespace {

constexpr std::int32_t kPeriod = 24000;
constexpr std::int32_t kKeyframes = 8;
constexpr std::int64_t kSamples = 100000;
// Coprime to the period, so the sweep visits every segment and both wrap-around cases.
constexpr std::int64_t kStride = 7919;

template <typename Track, typename Value>
Track periodic_track(Value (*value_at)(std::int32_t)) {
  Track track;
  track.clock = *ResourceId::parse("voxelmoor:overworld");
  track.period = kPeriod;
  for (std::int32_t i = 0; i < kKeyframes; ++i)
    track.keyframes.push_back({1000 + i * (kPeriod / kKeyframes), value_at(i)});
  return track;
}

ClockStates world_clocks() {
  return {{*DimensionId::parse("voxelmoor:overworld"), ClockState{}},
          {*DimensionId::parse("voxelmoor:the_end"), ClockState{}}};
}

template <typename Sample>
void sample_all(benchmark::State& state, Sample&& sample) {
  std::int64_t allocated = 0;
  for (auto _ : state) {
    const std::int64_t before = allocations.load();
    for (std::int64_t i = 0; i < kSamples; ++i) benchmark::DoNotOptimize(sample(i * kStride - 5000000));
    allocated += allocations.load() - before;
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.counters["allocs_per_sample"] =
      static_cast<double>(allocated) / static_cast<double>(std::max<std::int64_t>(1, state.iterations() * kSamples));
}

void BM_SkyLightSample(benchmark::State& state) {
  SkyLightTrack track = periodic_track<SkyLightTrack, FloatArgument>([](std::int32_t i) {
    return FloatArgument{static_cast<float>(i * 2 % 15), 1.0f};
  });
  sample_all(state, [&](std::int64_t time) { return sky_light::sample(track, time).value; });
}

void BM_BoolAttributeAt(benchmark::State& state) {
  BooleanAttribute attribute;
  attribute.tracks.push_back(periodic_track<BoolTrack, bool>([](std::int32_t i) { return i % 2 == 0; }));
  attribute.tracks[0].modifier = BooleanModifier::Xor;
  ClockStates clocks = world_clocks();
  ClockState& clock = clocks.begin()->second;
  sample_all(state, [&](std::int64_t time) {
    clock.total_ticks = time;
    return *environment::bool_attribute_at(attribute, clocks);
  });
}

void BM_MoonPhaseAt(benchmark::State& state) {
  MoonPhaseAttribute attribute;
  attribute.tracks.push_back(
      periodic_track<MoonPhaseTrack, MoonPhase>([](std::int32_t i) { return static_cast<MoonPhase>(i); }));
  ClockStates clocks = world_clocks();
  ClockState& clock = clocks.begin()->second;
  sample_all(state, [&](std::int64_t time) {
    clock.total_ticks = time;
    return moon_phase::phase_at(attribute, std::nullopt, clocks);
  });
}

// The clock arithmetic alone: the time into the period and the scan to its segment.
void BM_BareSegmentScan(benchmark::State& state) {
  std::array<std::int32_t, kKeyframes> ticks{};
  for (std::int32_t i = 0; i < kKeyframes; ++i) ticks[i] = 1000 + i * (kPeriod / kKeyframes);
  sample_all(state, [&](std::int64_t time) {
    std::int64_t t = time % kPeriod;
    if (t < 0) t += kPeriod;
    std::size_t i = 1;
    while (i < ticks.size() && ticks[i] <= t) ++i;
    return i;
  });
}

BENCHMARK(BM_SkyLightSample);
BENCHMARK(BM_BoolAttributeAt);
BENCHMARK(BM_MoonPhaseAt);
BENCHMARK(BM_BareSegmentScan);

}  // namespace
}  // namespace loam
