// The particle source the GUI frame reads, over the session loaders' particle states and channels.

#include "app/play/play_particle_source.h"

#include <gtest/gtest.h>

#include "render/particles/session_particles.h"

namespace loam {
namespace {

// Plays the loaders' part for a particle source: the test keeps the sending ends and decides when
// an outcome arrives, while the source polls the receiving ends placed in the slots.
struct SourceRig {
  std::array<Sender<particle_loaders::SpriteOutcome>, 6> senders;
  Sender<particle_loaders::PlantOutcome> plant_sender;
  // Not owned: it points into what `source` holds, so it is valid only as long as `source` lives.
  // The tests use it to put live particles in and to look at the state behind the views.
  SessionParticles* particles = nullptr;
  std::unique_ptr<SessionParticleSource> source;

  SourceRig() {
    auto owned = std::make_unique<SessionParticles>(
        SessionParticles{session_loaders::make_particle_states(), SpriteSlot{}, PlantSpriteSlot{}});
    // The order fixes the indices the tests use in `senders`: 0 large smoke, 1 bubble, 2 and 3 the
    // columns going up and down, 4 splash, 5 soul.
    std::array<SpriteSlot*, 6> slots = {&owned->large_smoke,
                                        &owned->states.bubbles.sprites,
                                        &owned->states.bubble_columns.up_sprites,
                                        &owned->states.bubble_columns.down_sprites,
                                        &owned->states.splashes.sprites,
                                        &owned->states.souls.sprites};
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // Room for one outcome lets a test send first and poll afterwards on the same thread.
      auto [sender, receiver] = bounded_channel<particle_loaders::SpriteOutcome>(1);
      senders[i] = std::move(sender);
      slots[i]->receiver = std::move(receiver);
    }
    auto [sender, receiver] = bounded_channel<particle_loaders::PlantOutcome>(1);
    plant_sender = std::move(sender);
    owned->plant_sprites.receiver = std::move(receiver);
    // Must be taken before the move below, which leaves `owned` null.
    particles = owned.get();
    // The lookup answers with its own arguments, so a tint shows what reached it: block x 7 with
    // blend 3 gives {7, 3, 0}.
    source = std::make_unique<SessionParticleSource>(
        std::move(owned), GrassTintLookup([](IVec3 block, std::uint8_t blend) {
          return std::array{static_cast<float>(block.x), static_cast<float>(blend), 0.0f};
        }));
  }
};

// One UV rectangle per frame, with the frame's index as its first number; the frame count the
// source reports comes from these, so `atlas_of(3)` is read back as 3 frames.
sprites::ParticleAtlas atlas_of(std::size_t frames) {
  sprites::ParticleAtlas atlas;
  atlas.image = Shared<RgbaImage>::make();
  for (std::size_t i = 0; i < frames; ++i) atlas.uvs.push_back({static_cast<float>(i), 0, 1, 1});
  return atlas;
}

TEST(SessionParticleSource, PollsEachLoaderChannelOnce) {
  SourceRig rig;
  EXPECT_EQ(rig.source->poll_sprites(ParticleSet::Bubble).kind, LoaderPoll::Kind::Empty);
  // Index 1 is the bubble slot; the splash set, whose sender stays silent, must remain without
  // sprites.
  rig.senders[1].send(atlas_of(3));
  EXPECT_EQ(rig.source->poll_sprites(ParticleSet::Bubble).kind, LoaderPoll::Kind::Delivered);
  ASSERT_TRUE(rig.source->has_sprites(ParticleSet::Bubble));
  EXPECT_EQ(rig.source->sprites(ParticleSet::Bubble)->frames.size(), 3u);
  EXPECT_FALSE(rig.source->has_sprites(ParticleSet::Splash));

  rig.senders[5].send(std::unexpected(std::string("broken soul")));
  const LoaderPoll failed = rig.source->poll_sprites(ParticleSet::Soul);
  EXPECT_EQ(failed.kind, LoaderPoll::Kind::Failed);
  EXPECT_EQ(failed.error, "broken soul");

  // Overwriting the sender drops the only sending end with nothing sent, which must read as closed
  // and not as empty: empty means an outcome may still come.
  rig.senders[0] = Sender<particle_loaders::SpriteOutcome>{};
  EXPECT_EQ(rig.source->poll_sprites(ParticleSet::LargeSmoke).kind, LoaderPoll::Kind::Closed);

  EXPECT_FALSE(rig.source->plant_sprites_loaded());
  rig.plant_sender.send(BlockParticleSprites{});
  EXPECT_EQ(rig.source->poll_plant_sprites().kind, LoaderPoll::Kind::Delivered);
  EXPECT_TRUE(rig.source->plant_sprites_loaded());
  // A delivery counts as loaded even when it holds no sprites, so a caller still has to handle a
  // key without one.
  EXPECT_FALSE(rig.source->plant_sprite(0).has_value());
}

// Puts particles straight into the live lists, with no tick in between, so each view must show
// exactly the numbers written here.
TEST(SessionParticleSource, RecordsReachTheGuiWithTheirPositionsAndFrames) {
  SourceRig rig;
  EventParticle plant;
  plant.source = BlockParticleSource{2, {4, 5, 6}};
  plant.motion.previous_position = {1, 2, 3};
  plant.motion.position = {1.5, 2.5, 3.5};
  plant.u = 2;
  plant.v = 1;
  plant.quad_size = 0.1f;
  rig.particles->states.event_ring.live.push_back(plant);
  EventParticle item = plant;
  // The same particle with an item stack as its source: the kind of source alone turns the view
  // from kind 1, with a plant key and block, into an item particle that carries its stack.
  item.source = Shared<ItemStack>::make(ItemStack{"voxelmoor:apple", NbtCompound{}, 64, 1});
  rig.particles->states.event_ring.live.push_back(item);
  BubbleColumnParticle column;
  column.sprite_index = 2;
  column.current_down = true;
  column.quad_size = 0.3f;
  rig.particles->states.bubble_columns.live.push_back(column);

  const std::vector<PlantParticleView> plants = rig.source->plant_particles();
  ASSERT_EQ(plants.size(), 2u);
  EXPECT_EQ(plants[0].kind, 1);
  EXPECT_EQ(plants[0].plant_key, 2);
  EXPECT_EQ(plants[0].block, (IVec3{4, 5, 6}));
  EXPECT_EQ(plants[0].previous, (std::array{1.0, 2.0, 3.0}));
  EXPECT_EQ(plants[0].current, (std::array{1.5, 2.5, 3.5}));
  EXPECT_EQ(plants[0].uv_offset, (std::array{2.0f, 1.0f}));
  EXPECT_EQ(plants[1].kind, kItemParticle);
  ASSERT_TRUE(plants[1].stack);
  EXPECT_EQ((*plants[1].stack)->id, "voxelmoor:apple");

  const std::vector<FramedParticleView> columns = rig.source->bubble_column_particles();
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].frame, 2u);
  EXPECT_TRUE(columns[0].current_down);
  EXPECT_EQ(rig.source->grass_tint({7, 0, 0}, 3), (std::array{7.0f, 3.0f, 0.0f}));

  // A spawn handed over by the interface waits as pending in the soul system, seen here through
  // the rig's pointer.
  rig.source->insert_soul_spawns({SoulSpawn{5, {1, 2, 3}, {0, 0.1, 0}}});
  EXPECT_EQ(rig.particles->states.souls.system.pending_count, 1u);
}

}  // namespace
}  // namespace loam
