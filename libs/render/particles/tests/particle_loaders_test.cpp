/*
 * Runs the two particle loader functions on named threads against a small generated game folder
 * and reads what arrives on their channels. Each test wraps an ItemModelLoader in a BreakableLock,
 * moves the senders into a loader and joins the thread before it receives, so the outcomes are
 * already queued in the unbounded channels. The cases cover good sprite sets next to a failing
 * one, a plant load that finds nothing, and a lock that an earlier thread left broken.
 */
#include "render/particles/particle_loaders.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/thread.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

using particle_loaders::kSpriteSets;
using particle_loaders::kUnavailable;
using particle_loaders::PlantOutcome;
using particle_loaders::SpriteOutcome;

// Index i stands for kSpriteSets[i] in both arrays. The senders are moved into the loader as a
// whole, while each receiver sits in an optional so that a test can drop a single one with
// reset().
struct SpriteChannels {
  std::array<Sender<SpriteOutcome>, 6> senders;
  std::array<std::optional<Receiver<SpriteOutcome>>, 6> receivers;
  SpriteChannels() {
    for (std::size_t i = 0; i < 6; ++i) {
      auto [tx, rx] = unbounded_channel<SpriteOutcome>();
      senders[i] = std::move(tx);
      receivers[i].emplace(std::move(rx));
    }
  }
};

// Each particle set but "large_smoke", whose definition is broken.
GameResources particle_resources(const testing::TempDir& dir) {
  testing::GameFolderBuilder game;
  for (std::size_t i = 1; i < kSpriteSets.size(); ++i) {
    game.client_entry(fmt::format("assets/voxelmoor/particles/{}.json", kSpriteSets[i]),
                      fmt::format(R"({{"textures":["{}_0"]}})", kSpriteSets[i]));
    // The red byte is the set's index, so the first pixel tells which set's texture arrived on a
    // channel: set 4 gives (4, 2, 3, 255).
    game.client_entry(fmt::format("assets/voxelmoor/textures/particle/{}_0.png", kSpriteSets[i]),
                      testing::solid_png(4, 4, {std::uint8_t(i), 2, 3, 255}));
  }
  // A lone brace is incomplete JSON, so the definition is found but cannot be parsed.
  game.client_entry("assets/voxelmoor/particles/large_smoke.json", "{");
  return test_support::open_resources(dir, game);
}

// Blocks until body has returned, because the thread is joined in the same statement. That is what
// lets the bodies capture a test's locals by reference.
void particle_loaders_run(std::string_view name, std::function<void()> body) {
  platform::spawn_named(std::string(name), [body = std::move(body)](std::stop_token) { body(); }).join();
}

TEST(ParticleLoaders, EachSpriteSetIsSentOnItsOwnChannelAndAFailureStaysItsOwn) {
  testing::TempDir dir;
  BreakableLock<ItemModelLoader> state(ItemModelLoader::create(particle_resources(dir)));
  SpriteChannels channels;
  // A receiver that has gone is no concern of the loader.
  channels.receivers[3].reset();
  particle_loaders_run(particle_loaders::kSpriteThreadName,
                       [&] { particle_loaders::particle_sprite_loader_main(state, std::move(channels.senders)); });
  for (std::size_t i = 0; i < 6; ++i) {
    // This optional was emptied above, so it must not be dereferenced.
    if (i == 3) continue;
    Receiver<SpriteOutcome>& rx = *channels.receivers[i];
    std::optional<SpriteOutcome> outcome = rx.recv();
    ASSERT_TRUE(outcome) << kSpriteSets[i];
    if (i == 0) {
      ASSERT_FALSE(*outcome);
      // The whole chain in one text.
      EXPECT_TRUE(outcome->error().starts_with("invalid large_smoke particle definition: ")) << outcome->error();
    } else {
      ASSERT_TRUE(*outcome) << kSpriteSets[i] << ": " << outcome->error();
      EXPECT_EQ((*outcome)->image->pixels[0], std::uint8_t(i)) << kSpriteSets[i];
    }
    // One outcome each, and the channel is closed after it.
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected) << kSpriteSets[i];
  }
  // A definition that cannot be parsed is an ordinary error outcome. If it broke the lock, later
  // users of the same state would get kUnavailable.
  EXPECT_FALSE(state.is_broken());
}

TEST(ParticleLoaders, ThePlantLoaderSendsTheSpritesItFound) {
  testing::TempDir dir;
  BreakableLock<ItemModelLoader> state(ItemModelLoader::create(particle_resources(dir)));
  auto [tx, rx] = unbounded_channel<PlantOutcome>();
  ::testing::internal::CaptureStderr();
  particle_loaders_run(particle_loaders::kPlantThreadName,
                       [&] { particle_loaders::plant_particle_loader_main(state, std::move(tx)); });
  ::testing::internal::GetCapturedStderr();
  std::optional<PlantOutcome> outcome = rx.recv();
  // Two layers are checked: something was received, and it holds a value instead of an error.
  // particle_resources adds no block entries, and finding no sprites still counts as success.
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_TRUE((*outcome)->empty());
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
}

TEST(ParticleLoaders, AStateBrokenByAnEarlierWorkerAnswersUnavailableOnEveryChannel) {
  testing::TempDir dir;
  BreakableLock<ItemModelLoader> state(ItemModelLoader::create(particle_resources(dir)));
  particle_loaders_run("earlier worker", [&] {
    try {
      // The guard is still held when the exception leaves the inner block, and that unwinding
      // marks the lock broken. The catch stays inside the body because an exception escaping a
      // thread's function would end the process.
      auto guard = state.lock();
      throw std::runtime_error("ended while loading");
    } catch (const std::runtime_error&) {
    }
  });
  ASSERT_TRUE(state.is_broken());

  auto [plant_tx, plant_rx] = unbounded_channel<PlantOutcome>();
  particle_loaders_run(particle_loaders::kPlantThreadName,
                       [&] { particle_loaders::plant_particle_loader_main(state, std::move(plant_tx)); });
  const std::optional<PlantOutcome> plant = plant_rx.recv();
  ASSERT_TRUE(plant && !*plant);
  EXPECT_EQ(plant->error(), kUnavailable);

  SpriteChannels channels;
  particle_loaders_run(particle_loaders::kSpriteThreadName,
                       [&] { particle_loaders::particle_sprite_loader_main(state, std::move(channels.senders)); });
  for (std::size_t i = 0; i < 6; ++i) {
    const std::optional<SpriteOutcome> outcome = channels.receivers[i]->recv();
    // Set 0 answers kUnavailable as well, not its parse error, so the broken lock takes precedence
    // over the definitions.
    ASSERT_TRUE(outcome && !*outcome) << kSpriteSets[i];
    EXPECT_EQ(outcome->error(), kUnavailable) << kSpriteSets[i];
  }
}

}  // namespace
}  // namespace loam
