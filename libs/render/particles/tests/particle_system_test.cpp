/*
 * Exercises the bookkeeping that particle systems share: filing spawns by due tick, catching up
 * tick by tick, polling for sprites, caching atlas frames and drawing Gaussian numbers. Spawns
 * wait in pending until catch_up reaches their tick and then become live particles, while
 * pending_count has to match the total still waiting. Most system tests use a bare Marker, so
 * births and ages can be read off directly. BubbleParticles joins the parts, since its step holds
 * spawns back until the sprite slot is settled. The frame tests drive ParticleSpriteCache by tick
 * and inspect the cache fields kept in the atlas.
 */
#include "render/particles/particle_system.h"

#include <gtest/gtest.h>

#include "platform/repeated_lines.h"
#include "platform/testing/stderr_clock.h"
#include "render/particles/bubble_particles.h"
#include "render/particles/soul_particles.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

// A particle of the bare skeleton: which spawn made it and how often it was stepped.
struct Marker {
  std::uint64_t due = 0;
  int steps = 0;
};

// The first field is the due tick. In the cap test x serves as a tag that tells spawns of the same
// tick apart.
ParticleSpawn spawn_due(std::uint64_t tick, double x = 0) { return ParticleSpawn{tick, x, 0, 0, 0, 0, 0}; }

// Returns how many spawns became particles. The step callback always returns true, so no Marker
// dies of its own accord and live shrinks only through the ring, the clamp or a reset.
std::uint64_t advance(ParticleSystem<Marker>& system, std::uint64_t now, std::uint64_t limit = kCatchUpLimit) {
  std::uint64_t made = 0;
  particle_system::catch_up(
      system, now, limit,
      [](Marker& m) {
        ++m.steps;
        return true;
      },
      [&](const ParticleSpawn& spawn) -> std::optional<Marker> {
        ++made;
        return Marker{spawn.due_tick, 0};
      });
  return made;
}

TEST(ParticleSystem, PendingSpawnsStopAtTheCap) {
  ParticleSystem<Marker> system;
  std::vector<ParticleSpawn> first(4090, spawn_due(5));
  system.insert_spawns(std::move(first));
  std::vector<ParticleSpawn> batch;
  for (int i = 0; i < 10; ++i) batch.push_back(spawn_due(6, i));
  system.insert_spawns(std::move(batch));
  EXPECT_EQ(system.pending_count, 4096u);
  // 4090 waiting plus 10 would be 4100, so only six of the batch fit. The front of the batch is
  // kept, x 0 to 5, and the last four are dropped.
  ASSERT_EQ(system.pending[6].size(), 6u);
  EXPECT_EQ(system.pending[6].back().x, 5.0);
  // The soul system's filing counts the same way.
  ParticleSystem<Marker> souls;
  souls.insert_soul_spawns(std::vector<ParticleSpawn>(4100, spawn_due(1)));
  EXPECT_EQ(souls.pending_count, 4096u);
  // At the cap file_one refuses the spawn and reports it by returning false.
  EXPECT_FALSE(souls.file_one(spawn_due(1)));
}

TEST(ParticleSystem, SpawnsEnterInTheTickTheyFallDueAndMoveOneTickLater) {
  ParticleSystem<Marker> system;
  // The spawns are handed in out of order; live still comes out by due tick, because the ticks are
  // played in ascending order.
  system.insert_spawns({spawn_due(10), spawn_due(3)});
  // Without a last tick the catch-up starts one tick before the earliest spawn.
  EXPECT_EQ(advance(system, 10), 2u);
  ASSERT_EQ(system.live.size(), 2u);
  EXPECT_EQ(system.live[0].due, 3u);
  EXPECT_EQ(system.live[0].steps, 7);  // ticks 3 -> 4 ... 9 -> 10
  EXPECT_EQ(system.live[1].steps, 0);
  // The same tick again changes nothing.
  EXPECT_EQ(advance(system, 10), 0u);
  EXPECT_EQ(system.live[0].steps, 7);
  EXPECT_EQ(system.last_tick, 10u);
}

TEST(ParticleSystem, TheLiveRingDropsItsOldest) {
  ParticleSystem<Marker> system;
  std::vector<ParticleSpawn> spawns;
  // 4096 is both the pending cap and the size of the live ring, so this batch fills the ring
  // exactly without losing a spawn.
  for (std::uint64_t i = 0; i < 4096; ++i) spawns.push_back(spawn_due(1));
  system.insert_spawns(std::move(spawns));
  advance(system, 1);
  system.insert_spawns({spawn_due(2)});
  advance(system, 2);
  ASSERT_EQ(system.live.size(), 4096u);
  EXPECT_EQ(system.live.back().due, 2u);
  // The first batch is born in tick 1 and stepped once in tick 2. One of its markers has left the
  // front to make room for the new one at the back.
  EXPECT_EQ(system.live.front().steps, 1);
}

TEST(ParticleSystem, ALongPauseIsClampedToTheLimit) {
  struct Case {
    std::uint64_t limit;
    std::uint64_t made;
  };
  for (const Case c : {Case{kCatchUpLimit, 100}, Case{kSoulCatchUpLimit, 200}}) {
    ParticleSystem<Marker> system;
    // Tick 0 counts as already played, so the gap is measured from there and not from the earliest
    // spawn.
    system.has_last_tick = true;
    for (std::uint64_t t = 1; t <= 600; ++t) system.insert_spawns({spawn_due(t)});
    // This particle predates the pause. The size check below shows that it is dropped when the gap
    // exceeds the limit, since live then holds only the newly made ones.
    system.live.push_back(Marker{});
    // Ticks 0 to 499 were missed; only the last `limit` are played.
    EXPECT_EQ(advance(system, 500, c.limit), c.made) << c.limit;
    // Of 600 spawns, those due at 501 to 600 remain. With limit 100, ticks 401 to 500 are played,
    // and the spawns due at 1 to 400 are discarded but still have to be subtracted from the count.
    EXPECT_EQ(system.pending_count, 100u);
    EXPECT_EQ(system.live.size(), c.made);
    EXPECT_EQ(system.live.front().due, 501 - c.made);
  }
  // A gap of 150 is played in full under the soul limit.
  ParticleSystem<Marker> souls;
  souls.has_last_tick = true;
  souls.insert_spawns({spawn_due(1)});
  EXPECT_EQ(advance(souls, 150, kSoulCatchUpLimit), 1u);
  // Born in tick 1, it is stepped in ticks 2 to 150, which makes 149.
  EXPECT_EQ(souls.live.front().steps, 149);
}

TEST(ParticleSystem, TimeRunningBackwardsClearsEverything) {
  ParticleSystem<Marker> system;
  system.insert_spawns({spawn_due(5), spawn_due(50)});
  // After tick 20 the first spawn is live and the one due at 50 still waits, so the reset has both
  // containers to empty.
  advance(system, 20);
  system.shapes.emplace(7, std::nullopt);
  ASSERT_FALSE(system.live.empty());
  const auto outcome = particle_system::catch_up(
      system, 10, kCatchUpLimit, [](Marker&) { return true; },
      [](const ParticleSpawn&) -> std::optional<Marker> { return Marker{}; });
  EXPECT_EQ(outcome, particle_system::CatchUp::Reset);
  EXPECT_TRUE(system.live.empty());
  EXPECT_TRUE(system.pending.empty());
  EXPECT_EQ(system.pending_count, 0u);
  EXPECT_TRUE(system.shapes.empty());
  // The earlier tick is adopted as the new starting point, so the next catch-up continues from 10.
  EXPECT_EQ(system.last_tick, 10u);
}

// Fills only uvs, one rectangle per sprite, which is enough for sprite_count() to report the given
// number.
sprites::ParticleAtlas atlas_with(std::size_t sprites) {
  sprites::ParticleAtlas atlas;
  atlas.uvs.assign(sprites, {0, 0, 1, 1});
  return atlas;
}

TEST(SpriteSlots, PollingFillsWaitsOrGivesUp) {
  enum class Sent { Atlas, Error, Nothing, Closed };
  // gives_up decides only whether an error or a closed channel marks the slot as given up. An
  // error is printed either way, a closed channel never, and an open but empty channel just leaves
  // the slot waiting.
  struct Case {
    Sent sent;
    bool gives_up;
    bool filled;
    bool given_up;
    bool printed;
  };
  const Case cases[] = {
      {Sent::Atlas, true, true, false, false},  {Sent::Error, true, false, true, true},
      {Sent::Error, false, false, false, true}, {Sent::Nothing, true, false, false, false},
      {Sent::Closed, true, false, true, false}, {Sent::Closed, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto [tx, rx] = make_channel<particle_loaders::SpriteOutcome>(1);
    SpriteSlot slot;
    slot.receiver = std::move(rx);
    if (c.sent == Sent::Atlas) (void)tx.send(atlas_with(3));
    if (c.sent == Sent::Error) (void)tx.send(std::unexpected(std::string("missing bubble particle definition")));
    // Overwriting tx destroys the only sender and so closes the channel. In the Nothing case tx
    // stays alive, and the poll finds the channel empty but open.
    if (c.sent == Sent::Closed) tx = Sender<particle_loaders::SpriteOutcome>();
    // Each case is a session of its own: the line of the case before is not a repeat of its.
    testing::StoppedStderrClock stopped;
    ::testing::internal::CaptureStderr();
    particle_system::poll_sprite_slot(slot, "Cannot load bubble sprites: ", c.gives_up);
    // Once settled, later polls change nothing and print nothing.
    particle_system::poll_sprite_slot(slot, "Cannot load bubble sprites: ", c.gives_up);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(slot.atlas.has_value(), c.filled);
    EXPECT_EQ(slot.given_up, c.given_up);
    EXPECT_EQ(printed.empty(), !c.printed) << printed;
    if (c.printed) {
      // Exact equality after two polls shows that the line was written once.
      EXPECT_EQ(printed, "Cannot load bubble sprites: missing bubble particle definition\n");
    }
    if (c.filled) {
      EXPECT_EQ(slot.sprite_count(), 3u);
    }
  }
}

TEST(SpriteSlots, FailedBubbleSpritesStillCountTheirSpawnsDown) {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 16});
  fixture.fill({0, 0, 0}, {15, 15, 15}, "voxelmoor:water");
  BubbleParticles bubbles = BubbleParticles::make(1);
  auto [tx, rx] = make_channel<particle_loaders::SpriteOutcome>(1);
  bubbles.sprites.receiver = std::move(rx);
  const ParticleWorld world = &fixture.world();
  // While the set is awaited nothing advances, but spawns are kept.
  bubbles.step(5, world, {spawn_due(3, 1), spawn_due(4, 1)});
  // Tick 5 is past both due ticks, 3 and 4, yet the spawns still wait because the sprite slot is
  // not settled.
  EXPECT_EQ(bubbles.system.pending_count, 2u);
  EXPECT_FALSE(bubbles.system.has_last_tick);
  (void)tx.send(std::unexpected(std::string("broken")));
  ::testing::internal::CaptureStderr();
  bubbles.step(5, world, {});
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bubbles.sprites.given_up);
  // Once the slot has given up, tick 5 is played after all: both spawns fall due and leave pending
  // without making a particle. Otherwise they would pile up towards the cap.
  EXPECT_EQ(bubbles.system.pending_count, 0u);
  EXPECT_TRUE(bubbles.system.live.empty());
  EXPECT_TRUE(bubbles.system.pending.empty());
}

TEST(ParticleSpriteCache, AStillAtlasIsNeverCopiedAgain) {
  sprites::ParticleAtlas atlas = atlas_with(1);
  atlas.atlas.width = 2;
  atlas.atlas.height = 2;
  // 2 by 2 pixels of 4 bytes each make 16.
  atlas.atlas.pixels.assign(16, 7);
  atlas.image = Shared<RgbaImage>::make(RgbaImage{2, 2, atlas.atlas.pixels});
  const RgbaImage* before = atlas.image.get();
  ParticleSpriteCache::frame(atlas, 5);
  ParticleSpriteCache::frame(atlas, 6);
  EXPECT_EQ(atlas.image.get(), before);
  // The tick is recorded even though the image stays the same object.
  EXPECT_EQ(atlas.tick, 6u);
  EXPECT_TRUE(atlas.cache.empty());
}

// A particle atlas of `width` by `height` whose one sprite, a pixel at (1, 1), shows frame t mod 10
// at tick t; frame i has the red value 10 * i.
sprites::ParticleAtlas animated_atlas(std::uint32_t width, std::uint32_t height) {
  RgbaImage strip{1, 10, {}};
  // Ten RGBA pixels in one column, a frame per row; the largest red value, 90, fits a byte.
  for (std::uint8_t i = 0; i < 10; ++i) strip.pixels.insert(strip.pixels.end(), {std::uint8_t(10 * i), 0, 0, 255});
  AtlasSprite sprite;
  sprite.image = Shared<RgbaImage>::make(std::move(strip));
  sprite.x = 1;
  sprite.y = 1;
  sprite.width = 1;
  sprite.height = 1;
  // Each entry shows frame i for one tick, so the ten entries add up to the period set below.
  for (std::uint32_t i = 0; i < 10; ++i) sprite.frames.push_back({i, 1});
  sprite.period = 10;
  std::map<ResourceId, AtlasSprite> sprites;
  sprites.emplace(ResourceId{"voxelmoor", "flash"}, std::move(sprite));
  sprites::ParticleAtlas atlas = atlas_with(1);
  atlas.atlas = Atlas(std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0), width, height, std::move(sprites));
  // The atlas starts in the state of tick 0. frame_states also yields the keys under which the
  // cache files its images, as the checks on front() and back() show.
  atlas.states = atlas.atlas.frame_states(0);
  return atlas;
}

// Reads the red byte of pixel (1, 1), where animated_atlas places its sprite. At width 4 that is
// byte (4 + 1) * 4 = 20.
std::uint8_t shown_red(const sprites::ParticleAtlas& atlas) {
  return atlas.image->pixels[(std::size_t{1} * atlas.image->width + 1) * 4];
}

TEST(ParticleSpriteCache, KeepsTheEightLatestFramesAndReusesAHit) {
  sprites::ParticleAtlas atlas = animated_atlas(4, 4);
  // Addresses are kept by frame number so that a cache hit can be told from an equal copy.
  std::map<std::uint64_t, const RgbaImage*> made;
  for (std::uint64_t tick = 1; tick <= 10; ++tick) {
    ParticleSpriteCache::frame(atlas, tick);
    EXPECT_EQ(shown_red(atlas), 10 * (tick % 10)) << tick;
    made[tick % 10] = atlas.image.get();
  }
  ASSERT_EQ(atlas.cache.size(), 8u);
  // A 4 by 4 RGBA frame takes 64 bytes.
  EXPECT_EQ(atlas.cached_bytes, 8u * 64);
  EXPECT_EQ(atlas.cache.front().first, atlas.atlas.frame_states(3)) << "frames 1 and 2 were evicted";

  // Frame 5 again: the cached image, moved to the back; no copy is made.
  ParticleSpriteCache::frame(atlas, 15);
  EXPECT_EQ(atlas.image.get(), made[5]);
  EXPECT_EQ(atlas.cache.back().first, atlas.atlas.frame_states(5));
  EXPECT_EQ(atlas.cache.size(), 8u);
  // Frame 1 was evicted: a new image, and the oldest (frame 3) goes.
  ParticleSpriteCache::frame(atlas, 21);
  EXPECT_NE(atlas.image.get(), made[1]);
  EXPECT_EQ(shown_red(atlas), 10);
  // The hit on frame 5 left the order 3, 4, 6, 7, 8, 9, 0, 5. Adding frame 1 pushes out 3, so 4 is
  // now the oldest.
  EXPECT_EQ(atlas.cache.front().first, atlas.atlas.frame_states(4));
  // The same tick twice does nothing, however the atlas changed in between.
  atlas.atlas.pixels.assign(atlas.atlas.pixels.size(), 99);
  const RgbaImage* shown = atlas.image.get();
  ParticleSpriteCache::frame(atlas, 21);
  EXPECT_EQ(atlas.image.get(), shown);
}

TEST(ParticleSpriteCache, StaysWithinItsByteBudget) {
  {
    // 4 MiB frames: four fill the budget, so the ring never holds more.
    sprites::ParticleAtlas atlas = animated_atlas(1024, 1024);
    for (std::uint64_t tick = 1; tick <= 6; ++tick) ParticleSpriteCache::frame(atlas, tick);
    EXPECT_EQ(atlas.cache.size(), 4u);
    // 16 MiB is four frames of 1024 * 1024 * 4 bytes, so here the byte budget takes effect before
    // the limit of eight frames.
    EXPECT_EQ(atlas.cached_bytes, 16u << 20);
  }
  {
    // A frame above the whole budget is shown but never cached.
    sprites::ParticleAtlas atlas = animated_atlas(2048, 2049);
    ParticleSpriteCache::frame(atlas, 1);
    ParticleSpriteCache::frame(atlas, 2);
    EXPECT_TRUE(atlas.cache.empty());
    EXPECT_EQ(atlas.cached_bytes, 0u);
    // Red 20 is frame 2, so the second tick was drawn even though nothing could be cached.
    EXPECT_EQ(shown_red(atlas), 20);
  }
}

TEST(GaussianRandom, DrawsInPairsWithTheSecondCached) {
  // Both generators start from the same seed, so the loop below can replay the draws that the
  // class makes.
  GaussianRandom gaussian{Lcg48Random(42)};
  Lcg48Random raw(42);
  double u = 0, v = 0, s = 0;
  // The polar method takes a point in the square from -1 to 1 and rejects it outside the unit
  // circle. s == 0 is rejected too, because log(0) / 0 has no finite value.
  do {
    u = 2 * raw.next_double() - 1;
    v = 2 * raw.next_double() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double m = std::sqrt(-2 * std::log(s) / s);
  EXPECT_EQ(gaussian.next_gaussian(), u * m);
  EXPECT_TRUE(gaussian.has_cached);
  EXPECT_EQ(gaussian.next_gaussian(), v * m);
  EXPECT_FALSE(gaussian.has_cached);
  // Equal states after two results show that the second came from the cached value and drew
  // nothing further.
  EXPECT_EQ(gaussian.random.state(), raw.state());
}

}  // namespace
}  // namespace loam
