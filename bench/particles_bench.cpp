// One one-tick frame of the particle systems of play over a synthetic ocean, beside the block
// lookup every bubble makes per tick, so the per-particle cost reads as a ratio of that lookup.

#include <benchmark/benchmark.h>

#include "render/particles/ambient_bubbles.h"
#include "render/particles/bubble_particles.h"
#include "render/particles/event_particles.h"
#include "render/particles/soul_particles.h"
#include "render/particles/surface_particles.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// 9 x 9 chunks: stone at y 0, water to y 40, air above, and a few bubble columns.
const testing::WorldFixture& ocean() {
  // Built on the first call and kept until the program ends, so the benchmarks share one world and
  // the pointers they take to it stay valid.
  static const testing::WorldFixture fixture = [] {
    // Chunks -4 to 4 cover blocks -4 * 16 = -64 to 4 * 16 + 15 = 79, the bounds of the fills
    // below.
    testing::WorldFixture f(testing::WorldSpec{.min_chunk = {-4, -4}, .max_chunk = {4, 4}, .min_y = 0, .max_y = 64});
    f.fill({-64, 0, -64}, {79, 0, 79}, "voxelmoor:stone");
    f.fill({-64, 1, -64}, {79, 40, 79}, "voxelmoor:water");
    for (int i = 0; i < 6; ++i) {
      // Laid after the water, because it replaces water blocks: columns stand at x 0, 5, 10, 15,
      // 20 and 25, with drag "true" at the odd steps.
      f.fill({i * 5, 1, 3}, {i * 5, 40, 3}, block("voxelmoor:bubble_column", {{"drag", i % 2 ? "true" : "false"}}));
    }
    return f;
  }();
  return fixture;
}

// The state of five particle systems, filled by make_frame and advanced one tick by run_frame.
struct Frame {
  BubbleParticles bubbles;
  SurfaceParticles splashes;
  SoulParticles souls;
  EventParticleRing ring;
  AmbientBubbles columns;
};

// Fills the systems directly instead of letting them spawn over many ticks. The seeds are fixed,
// so equal counts give an equal load on each call, which lets a warmed frame stand for the timed
// ones.
Frame make_frame(std::size_t bubbles, std::size_t droplets, std::size_t souls, std::size_t events,
                 std::size_t columns) {
  Frame f{BubbleParticles::make(1), SurfaceParticles::make(3), SoulParticles::make(5), EventParticleRing::make(7),
          AmbientBubbles::make(9)};
  Lcg48Random place(11);
  // A draw of 0.25 gives -30. The range of -60 to 60 keeps particles inside the filled blocks.
  auto coord = [&] { return place.next_double() * 120 - 60; };
  for (std::size_t i = 0; i < bubbles; ++i) {
    // Bubbles start at y 5 to 35, under the water's top at 41.
    auto b = bubble_particles::make_bubble({0, coord(), 5 + place.next_double() * 30, coord(), 0, 0, 0},
                                           f.bubbles.system.sprite_random, f.bubbles.system.seed_random, 4);
    // Far longer than the single tick played, so that age does not thin out the load.
    b.lifetime = 1000;
    f.bubbles.system.live.push_back(b);
  }
  for (std::size_t i = 0; i < droplets; ++i) {
    // Droplets start at y 42 to 47, in the air above the water.
    auto d = surface_particles::make_splash({0, coord(), 42 + place.next_double() * 5, coord(), 0, 0, 0},
                                            f.splashes.system.sprite_random, f.splashes.system.seed_random, 4);
    d.lifetime = 1000;
    f.splashes.system.live.push_back(d);
  }
  for (std::size_t i = 0; i < souls; ++i) {
    auto s = soul_particles::make_soul({0, coord(), 45, coord(), 0, 0, 0}, f.souls.system.seed_random);
    s.lifetime = 1000;
    f.souls.system.live.push_back(s);
  }
  for (std::size_t i = 0; i < events; ++i) {
    // No push follows, unlike for the other systems: the lifetime is set through the reference
    // that make_particle returns.
    EventParticle& p = event_particles::make_particle(f.ring, BlockParticleSource{3, {0, 41, 0}},
                                                      {coord(), 41.5 + place.next_double() * 3, coord()}, {0, 0, 0});
    p.lifetime = 1000;
  }
  for (std::size_t i = 0; i < columns; ++i) {
    auto c = ambient_bubbles::make_particle(
        f.columns, {coord(), 5 + place.next_double() * 30, coord(), 0, 0.04, 0, i % 2 == 0}, 4, 4);
    c->lifetime = 1000;
    f.columns.live.push_back(*c);
  }
  // Marks the systems as having ticked before. Together with last tick 100 below, the call with
  // 101 in run_frame is the next tick, 101 - 100 = 1.
  for (auto* system : {&f.bubbles.system.has_last_tick, &f.splashes.system.has_last_tick, &f.souls.system.has_last_tick,
                       &f.ring.has_last_tick, &f.columns.has_last_tick}) {
    *system = true;
  }
  f.bubbles.system.last_tick = f.splashes.system.last_tick = f.souls.system.last_tick = f.ring.last_tick =
      f.columns.last_tick = 100;
  return f;
}

// Expects a frame fresh from make_frame, since the tick is fixed at 101. The event ring gets an
// empty list of new events, so its cost is that of the particles already in it.
void run_frame(Frame& f, const ParticleWorld& world) {
  f.bubbles.update(101, world, 4);
  f.splashes.update(101, world, 4);
  f.souls.update(101, world);
  spawn_event_particles(f.ring, 101, world, {});
  benchmark::DoNotOptimize(
      ambient_bubbles::update(f.columns, AmbientView{101, world, {0, 20, 0}, {0.5, 0.5, 0.5}}, 4, 4));
}

void frame_bench(benchmark::State& state, std::size_t bubbles, std::size_t droplets, std::size_t souls,
                 std::size_t events, std::size_t columns) {
  const ParticleWorld world = &ocean().world();
  // Warm the shape caches as a running game has them.
  Frame warm = make_frame(bubbles, droplets, souls, events, columns);
  // Runs untimed on the same load as the timed frames, so its caches meet the same places.
  run_frame(warm, world);
  for (auto _ : state) {
    state.PauseTiming();
    // Every frame starts from the same load; the channel ends make a frame uncopyable.
    Frame f = make_frame(bubbles, droplets, souls, events, columns);
    // Hands over the caches the warm frame filled. Without this a new frame would start with empty
    // ones and the timing would include filling them.
    f.bubbles.system.shapes = warm.bubbles.system.shapes;
    f.splashes.system.shapes = warm.splashes.system.shapes;
    // The splashes keep a second cache, which needs the same treatment.
    f.splashes.removal_shapes = warm.splashes.removal_shapes;
    f.souls.system.shapes = warm.souls.system.shapes;
    f.ring.shapes = warm.ring.shapes;
    f.columns.shapes = warm.columns.shapes;
    state.ResumeTiming();
    run_frame(f, world);
    benchmark::ClobberMemory();
  }
  const auto particles = static_cast<double>(bubbles + droplets + souls + events + columns);
  // The rate is particles per second and kInvert turns it into seconds per particle: 3,500
  // particles over 1,000 iterations in 0.35 s give 1e-7 s, shown as 100n.
  state.counters["ns_per_particle_tick"] = benchmark::Counter(
      particles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RealisticFrame(benchmark::State& state) { frame_bench(state, 1000, 1000, 500, 1000, 0); }
BENCHMARK(BM_RealisticFrame)->Unit(benchmark::kMicrosecond);

// Five systems of 4,096 make 20,480 particles.
void BM_CapFrame(benchmark::State& state) { frame_bench(state, 4096, 4096, 4096, 4096, 4096); }
BENCHMARK(BM_CapFrame)->Unit(benchmark::kMicrosecond);

// One bubble's tick, against the lookup it makes at least once per tick.
void BM_BubbleTick(benchmark::State& state) {
  const ParticleWorld world = &ocean().world();
  Frame f = make_frame(4096, 0, 0, 0, 0);
  ParticleShapeCache cache;
  std::size_t i = 0;
  for (auto _ : state) {
    // Steps a copy, so the stored bubble never ages and later rounds meet the same input. The mask
    // needs a power of two that matches the bubble count: i = 4097 picks bubble 1.
    BubbleParticleRecord b = f.bubbles.system.live[i++ & 4095];
    benchmark::DoNotOptimize(bubble_particles::particle_age_step(b, world, cache));
  }
}
BENCHMARK(BM_BubbleTick);

void BM_BlockStateAndFluidLookup(benchmark::State& state) {
  const LoadedWorld& world = ocean().world();
  Lcg48Random place(11);
  std::vector<IVec3> points(4096);
  // Drawn before the loop to keep the random generator out of the timing. The points lie at x and
  // z -60 to 59 and y 5 to 39, in the water like the bubbles.
  for (IVec3& p : points) p = {place.next_int(120) - 60, place.next_int(35) + 5, place.next_int(120) - 60};
  std::size_t i = 0;
  for (auto _ : state) {
    const IVec3 p = points[i++ & 4095];
    const BlockState* s = world.block_state_ref_at(p.x, p.y, p.z);
    // A null state yields an empty result, so both branches have one type.
    benchmark::DoNotOptimize(s ? s->fluid_state() : Result<FluidState>{});
  }
}
BENCHMARK(BM_BlockStateAndFluidLookup);

}  // namespace
}  // namespace loam
