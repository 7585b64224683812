// The tick effects of an entity wearing three tick enchantments (two particle effects spread over the
// bounding box with uniform providers, one sound behind a random chance), beside drawing the same number
// of generator steps bare in the same run: the evaluation should stay within a small factor of its draws.
// The allocation counter shows that only the returned event list is allocated.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "testing/data_pack_fixture.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// The replaced operators pair malloc with free; g++ cannot see that through the inlined fixture code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace loam;

constexpr std::string_view kUniform = R"({"type": "uniform", "min_inclusive": -0.1, "max_exclusive": 0.1})";

std::string particles(std::string_view particle) {
  return fmt::format(R"({{"effect": {{"type": "spawn_particles", "particle": {{"type": "{}"}},
      "horizontal_position": {{"type": "in_bounding_box", "scale": 1.5}},
      "vertical_position": {{"type": "in_bounding_box", "offset": 0.1}},
      "horizontal_velocity": {{"base": {}, "movement_scale": -0.5}}, "vertical_velocity": {{"base": {}}},
      "speed": {}}}}})",
                     particle, kUniform, kUniform, kUniform);
}

struct Fixture {
  std::vector<TickEffects> enchantments;
  TickContext context;
  std::uint64_t steps = 0;  // generator steps of one evaluation of all three, both generators together
};

TickEffects read(const GameResources& resources, const std::string& effects) {
  const std::string text = fmt::format(R"({{"slots": ["armor"], "effects": {{"voxelmoor:tick": [{}]}}}})", effects);
  return enchantment_json::parse_tick_effects(resources, data_document::parse(text).value()).value();
}

std::uint64_t steps_between(Lcg48Random from, const Lcg48Random& to) {
  std::uint64_t steps = 0;
  while (from.state() != to.state()) {
    from.next(1);
    ++steps;
  }
  return steps;
}

const Fixture& fixture() {
  static const Fixture f = [] {
    testing::DataPackFixture data;
    const GameResources resources = data.open();
    Fixture made;
    made.enchantments.push_back(read(resources, particles("soul")));
    made.enchantments.push_back(read(resources, particles("snowflake")));
    made.enchantments.push_back(read(resources, fmt::format(R"({{"effect": {{"type": "play_sound",
        "sound": ["chime", "chime_high"], "volume": {}, "pitch": {}}},
        "requirements": {{"type": "random_chance", "chance": 0.75}}}})",
                                                            kUniform, kUniform)));
    made.context.x = 12.5;
    made.context.y = 70;
    made.context.z = -4.5;
    made.context.velocity_x = 0.1;
    made.context.velocity_z = -0.05;
    made.context.level = 2;
    made.context.location.level = 2;
    made.context.width = 0.6f;
    made.context.height = 1.8f;
    // The chance decides whether the sound draws, so the steps are averaged over many evaluations and
    // rounded down, which only makes the bare baseline faster.
    Lcg48Random requirements(1), effects(2);
    const Lcg48Random requirements_start = requirements, effects_start = effects;
    constexpr int kRounds = 1000;
    for (int i = 0; i < kRounds; ++i) {
      for (const TickEffects& one : made.enchantments) {
        (void)enchantment_effects::evaluate_tick(one, EquipmentSlot::Chest, made.context, requirements, effects);
      }
    }
    made.steps = (steps_between(requirements_start, requirements) + steps_between(effects_start, effects)) / kRounds;
    return made;
  }();
  return f;
}

void BM_EvaluateTick(benchmark::State& state) {
  const Fixture& f = fixture();
  Lcg48Random requirements(1), effects(2);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (const TickEffects& one : f.enchantments) {
      auto events = enchantment_effects::evaluate_tick(one, EquipmentSlot::Chest, f.context, requirements, effects);
      benchmark::DoNotOptimize(events);
    }
  }
  state.counters["allocations_per_enchantment"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                                     static_cast<double>(state.iterations() * 3));
  state.counters["steps"] = static_cast<double>(f.steps);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EvaluateTick);

// The same number of generator steps per iteration, with nothing else.
void BM_BareSteps(benchmark::State& state) {
  const std::uint64_t steps = fixture().steps;
  Lcg48Random random(3);
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < steps; ++i) benchmark::DoNotOptimize(random.next(24));
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BareSteps);

}  // namespace
