/*
 * Runs the session's particle loaders against a temporary game folder in which one sprite set is
 * malformed, then steps the loaded states through a small ocean world. particle_pack writes the
 * folder, start_session_loaders starts the loading over a shared ItemModelLoader, and
 * wait_for_sprites polls the slots until each holds an atlas or has given up. The text on stderr
 * is part of what is checked, so the capture has to begin before the polling. The generator test
 * starts no loader, as it looks only at the seeds of freshly made states.
 */
#include "render/particles/session_loaders.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/clock_seed.h"
#include "platform/repeated_lines.h"
#include "platform/testing/stderr_clock.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using particle_loaders::kSpriteSets;
using testing::block;

// The six particle definitions, "bubble" broken.
GameResources particle_pack(const testing::TempDir& dir) {
  testing::GameFolderBuilder game;
  for (std::string_view name : kSpriteSets) {
    // This file is still valid JSON, but its textures member is a number where the other sets have
    // an array, so this one set fails while the other five load. The continue also skips its
    // images.
    if (name == "bubble") {
      game.client_entry("assets/voxelmoor/particles/bubble.json", "{\"textures\": 5}");
      continue;
    }
    // Doubled braces are fmt's escape for literal ones: for a set named x the result is
    // {"textures":["x_0","x_1"]}.
    game.client_entry(fmt::format("assets/voxelmoor/particles/{}.json", name),
                      fmt::format(R"({{"textures":["{}_0","{}_1"]}})", name, name));
    // Two images per set, matching the two names in the definition and the sprite_count of 2
    // expected later.
    for (int i = 0; i < 2; ++i) {
      game.client_entry(fmt::format("assets/voxelmoor/textures/particle/{}_{}.png", name, i),
                        testing::solid_png(4, 4, {10, 20, 30, 255}));
    }
  }
  return test_support::open_resources(dir, game);
}

// An equipment source that fails on every request. The tests still expect sprites and item models
// to arrive, so neither may depend on it.
EquipmentLoad failing_equipment() {
  return [](const EquipmentRequest&) -> Result<EquipmentLayers> { return std::unexpected(Error::msg("no models")); };
}

// Polls every slot until each has settled, as the frame steps do; the loader threads run meanwhile.
void wait_for_sprites(SessionLoaders& loaders) {
  ParticleStates& p = loaders.particles;
  // The bubble slot has to stay at index 1: the label given to the poll is chosen by comparing the
  // slot's address with slots[1].
  SpriteSlot* slots[] = {&loaders.large_smoke,           &p.bubbles.sprites,  &p.bubble_columns.up_sprites,
                         &p.bubble_columns.down_sprites, &p.splashes.sprites, &p.souls.sprites};
  // Running past the 30 seconds returns as quietly as success does, so a caller learns of an
  // unsettled slot only from its own checks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    bool settled = true;
    for (SpriteSlot* slot : slots) {
      particle_system::poll_sprite_slot(
          *slot, fmt::format("Cannot load {} sprites: ", slot == slots[1] ? "bubble" : "other"), true);
      // Accumulated over the whole pass: a single slot with neither an atlas nor given_up set
      // keeps the loop going, and the slots after it are polled all the same.
      settled = settled && (slot->atlas || slot->given_up);
    }
    if (settled || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(SessionLoaders, FiveSpriteSetsArriveAndTheBrokenOneIsReportedOnce) {
  testing::TempDir dir;
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(ItemModelLoader::create(particle_pack(dir)));
  SessionLoaders loaders = start_session_loaders(state, Shared<TrimRegistry>::make(), failing_equipment());
  ::testing::internal::CaptureStderr();
  // The message prefix is handed to the poll and not to the loader threads, so a capture begun
  // after the start still catches the sprite lines.
  wait_for_sprites(loaders);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ParticleStates& p = loaders.particles;
  // The wait accepts an atlas or given_up as settled, so both are checked here to tell a failed
  // set from a loaded one.
  EXPECT_TRUE(p.bubbles.sprites.given_up);
  EXPECT_FALSE(p.bubbles.sprites.atlas);
  for (const SpriteSlot* slot : {&loaders.large_smoke, &p.bubble_columns.up_sprites, &p.bubble_columns.down_sprites,
                                 &p.splashes.sprites, &p.souls.sprites}) {
    ASSERT_TRUE(slot->atlas);
    EXPECT_EQ(slot->sprite_count(), 2u);
  }
  // The plant loader's own warnings may be mixed in; the sprite sets print only the bubble line.
  const std::size_t bubble_line = printed.find("Cannot load bubble sprites: missing bubble textures\n");
  // Has to end the test on npos: bubble_line + 1 would wrap round to 0 and the next search would
  // start again from the beginning.
  ASSERT_NE(bubble_line, std::string::npos) << printed;
  EXPECT_EQ(printed.find("Cannot load bubble sprites: ", bubble_line + 1), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Cannot load other sprites: "), std::string::npos) << printed;
  // The plant loader sends once; the falling-block models were asked for at start.
  auto plant = loaders.plant_sprites.receiver.recv();
  // Two layers are unwrapped: whether something was received at all, then whether the received
  // Result holds a value.
  ASSERT_TRUE(plant);
  EXPECT_TRUE(plant->has_value());
  for (std::string_view item : session_loaders::kPreloadedItems) {
    ItemModelKey key;
    key.item = std::string(item);
    EXPECT_TRUE(loaders.item_models.cache().contains(key)) << item;
  }
}

TEST(SessionLoaders, ABrokenLoaderLockTurnsEverySetIntoTheSameText) {
  testing::TempDir dir;
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(ItemModelLoader::create(particle_pack(dir)));
  // The lock is broken before the loaders start, so they never get as far as the malformed bubble
  // file. That is why the bubble line carries the same text as the others.
  state->mark_broken_for_testing();
  SessionLoaders loaders = start_session_loaders(state, Shared<TrimRegistry>::make(), failing_equipment());
  testing::StoppedStderrClock stopped;
  ::testing::internal::CaptureStderr();
  wait_for_sprites(loaders);
  // With the clock stopped, passing time cannot bring out the held-back count; the flush does, and
  // it must run before the capture ends.
  platform::flush_stderr_lines();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The five sets of the other sprites fail alike: one line, and their count.
  EXPECT_EQ(printed,
            "Cannot load other sprites: particle resource loader is unavailable\n"
            "Cannot load bubble sprites: particle resource loader is unavailable\n"
            "Cannot load other sprites: particle resource loader is unavailable (repeated 4 more times)\n");
  // The plant loader shares the broken lock but still sends: its failure arrives as an error
  // value, not as a receive that yields nothing.
  auto plant = loaders.plant_sprites.receiver.recv();
  ASSERT_TRUE(plant);
  ASSERT_FALSE(plant->has_value());
  EXPECT_EQ(plant->error(), particle_loaders::kUnavailable);
}

TEST(SessionLoaders, EachRunSeedsFreshGenerators) {
  const ParticleStates first = session_loaders::make_particle_states();
  const ParticleStates second = session_loaders::make_particle_states();
  EXPECT_NE(first.bubbles.system.seed_random.state(), second.bubbles.system.seed_random.state());
  // One reading per constructor, consecutive per generator in field order.
  const AmbientBubbles& columns = first.bubble_columns;
  // Seeding this kind of generator XORs the seed with the multiplier 0x5DEECE66D, so a second XOR
  // with it gives the seed t back.
  const std::uint64_t t = columns.position_random.state() ^ 0x5DEECE66Dull;
  // The offsets follow the order position, tick, sprite, seed. Reordering those generators in
  // AmbientBubbles would shift them.
  EXPECT_EQ(columns.tick_random.state(), clock_seeded(t + 1).state());
  EXPECT_EQ(columns.sprite_random.state(), clock_seeded(t + 2).state());
  EXPECT_EQ(columns.seed_random.state(), clock_seeded(t + 3).state());
}

// Water from y 1 to 20 over stone, a rising column at x 4 and a dragging one at x 12, a slab under water.
testing::WorldFixture ocean() {
  // Chunks -1 to 1, 16 blocks wide, cover x and z from -16 to 31, the same range the two large
  // fills use.
  testing::WorldFixture fixture(
      testing::WorldSpec{.min_chunk = {-1, -1}, .max_chunk = {1, 1}, .min_y = 0, .max_y = 32});
  fixture.fill({-16, 0, -16}, {31, 0, 31}, "voxelmoor:stone");
  fixture.fill({-16, 1, -16}, {31, 20, 31}, "voxelmoor:water");
  // The columns and the slab replace water laid by the fill above, so they have to come after it.
  fixture.fill({4, 1, 4}, {4, 20, 4}, block("voxelmoor:bubble_column", {{"drag", "false"}}));
  fixture.fill({12, 1, 4}, {12, 20, 4}, block("voxelmoor:bubble_column", {{"drag", "true"}}));
  fixture.set({8, 3, 8}, block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
  return fixture;
}

// Goes through particle_motion::in_water, so the assertions share that function's idea of where
// water ends.
bool holds_water(const LoadedWorld& world, const DVec3& p) {
  return particle_motion::in_water(ParticleWorld{&world}, p);
}

TEST(SessionLoaders, AFrameLoopKeepsBubblesInWaterAndTimeGoingBackEmptiesTheRings) {
  testing::TempDir dir;
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(ItemModelLoader::create(particle_pack(dir)));
  SessionLoaders loaders = start_session_loaders(state, Shared<TrimRegistry>::make(), failing_equipment());
  ::testing::internal::CaptureStderr();
  wait_for_sprites(loaders);
  ::testing::internal::GetCapturedStderr();
  ParticleStates& p = loaders.particles;
  // The bubble set failed in this pack; give the bubbles a set of their own to see them live.
  p.bubbles.sprites.atlas = *p.splashes.sprites.atlas;
  // Both halves of the slot are changed, since with an atlas alone it would still be marked as
  // given up.
  p.bubbles.sprites.given_up = false;

  testing::WorldFixture fixture = ocean();
  const LoadedWorld& world = fixture.world();
  const ParticleWorld view = &world;
  std::vector<SoundRecord> sounds;
  bool saw_bubbles = false;
  // The ticks must rise without a step back, because a lower one empties the lists, as the end of
  // this test shows.
  for (std::uint64_t now = 1; now <= 200; ++now) {
    WorldEvent splash;
    splash.stamp = now;
    splash.x = 6.5;
    splash.y = 10.2;
    splash.z = 6.5;
    splash.vy = -0.2;
    // The key runs through 1, 2, 0 and round again, so the splashes do not all carry the same one.
    splash.key = static_cast<std::uint32_t>(now % 3);
    // Events stamped now are handed over before the states are stepped to now, so that those steps
    // can already act on them.
    particles_from_block_events(p.burst_random, p.bubbles, p.splashes,
                                {BurstParticleEvent{now, 9.5, 5.0, 9.5, SurfaceBurst::Bubbles}});
    particles_from_session_events(p.splash_random, p.bubbles, p.splashes, {splash});
    p.event_ring.file_honey_events({HoneyParticleEvent{2.5, 21.0, 2.5, now, static_cast<std::uint8_t>(now % 2)}});
    p.bubbles.step(now, view, {});
    p.splashes.step(now, view);
    p.souls.step(now, view, {ParticleSpawn{now, 3.5, 22, 3.5, 0, 0, 0}});
    spawn_event_particles(p.event_ring, now, view, {});
    // Block 8, 10, 8 lies midway between the columns at x 4 and x 12, four blocks from either.
    std::vector<SoundRecord> frame = p.bubble_columns.step(AmbientView{now, view, {8, 10, 8}, {0.5, 0.5, 0.5}});
    sounds.insert(sounds.end(), frame.begin(), frame.end());
    // Checked in every tick and not once at the end, because a bubble that strayed out of the
    // water might be gone again by then.
    for (const BubbleParticleRecord& bubble : p.bubbles.system.live) {
      ASSERT_TRUE(holds_water(world, bubble.motion.position)) << now;
    }
    for (const BubbleColumnParticle& bubble : p.bubble_columns.live) {
      ASSERT_TRUE(holds_water(world, bubble.motion.position)) << now;
    }
    saw_bubbles = saw_bubbles || !p.bubbles.system.live.empty();
  }
  EXPECT_TRUE(saw_bubbles);
  EXPECT_FALSE(p.bubble_columns.live.empty());
  EXPECT_FALSE(p.event_ring.live.empty());
  EXPECT_FALSE(p.souls.system.live.empty());
  // The rising column stands at x 4 and the dragging one at x 12, so the sound's name decides
  // which x it must have.
  for (const SoundRecord& sound : sounds) {
    const std::string_view name = sound.sound.view();
    EXPECT_TRUE(name == "block.bubble_column.upwards_ambient" ? sound.x == 4 : sound.x == 12) << name;
  }

  // The game's tick goes back: every ring is emptied.
  p.bubbles.step(50, view, {});
  // Each state is stepped to 50 by its own call, after having seen 200. The event lists are empty
  // this time, so no new event refills what was cleared.
  p.splashes.step(50, view);
  p.souls.step(50, view, {});
  spawn_event_particles(p.event_ring, 50, view, {});
  p.bubble_columns.step(AmbientView{50, view, {8, 10, 8}, {0.5, 0.5, 0.5}});
  EXPECT_TRUE(p.bubbles.system.live.empty());
  EXPECT_TRUE(p.splashes.system.live.empty());
  EXPECT_TRUE(p.souls.system.live.empty());
  EXPECT_TRUE(p.event_ring.live.empty());
  EXPECT_TRUE(p.bubble_columns.live.empty());
}

}  // namespace
}  // namespace loam
