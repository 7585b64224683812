/*
 * Checks what is prepared for the renderer beside the terrain: particle billboards, item and
 * falling block models, the glint and the first person hands. ExtrasRig joins a GameGui, a
 * scripted FakeParticles and a FrameView. Some tests ask for the billboards or the hand record
 * directly, while others run the whole prepare step against a recording target and read back what
 * it was given. The fake also counts calls, which is how caching, frame advancing and the end of
 * polling are observed. The last test covers SoulParticleStep, which holds soul updates back while
 * their sprites may still arrive.
 */
#include "hud/frame_extras.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using frame_extras::kFixedGrassTint;
using frame_extras::kFixedPlantTint;

// An image with no content is enough here, since the tests look at a billboard's numbers and not
// its texture.
Shared<RgbaImage> texture() { return Shared<RgbaImage>::make(); }

// Frames whose left u is their index, so a billboard's uv tells which frame it took.
ParticleSprites numbered_frames(std::size_t count) {
  ParticleSprites sprites{texture(), {}};
  for (std::size_t i = 0; i < count; ++i) sprites.frames.push_back({static_cast<float>(i), 0, 1, 1});
  return sprites;
}

// A particle source whose lists, sprites and loader answers are plain fields that a test fills in.
// The maps of counters are read with operator[], so a set that was never touched reads as 0.
class FakeParticles final : public ParticleSource {
 public:
  std::map<ParticleSet, ParticleSprites> sets;
  std::map<ParticleSet, std::vector<LoaderPoll>> pending_polls;  // answered front first
  std::vector<LoaderPoll> plant_polls;
  std::map<ParticleSet, std::uint32_t> polls;
  std::map<ParticleSet, std::uint32_t> advanced;
  // Empty means the sprites are not loaded; a map without a key means they are loaded but that
  // plant has none.
  std::optional<std::map<std::uint8_t, PlantSprite>> plants;
  std::vector<PlantParticleView> plant_list;
  std::vector<SmokeParticleView> smoke_list;
  std::vector<FramedParticleView> bubble_list;
  std::vector<FramedParticleView> column_list;
  std::vector<FramedParticleView> splash_list;
  std::vector<SoulParticleView> soul_list;
  // Empty stands for a world that cannot give a biome tint.
  std::optional<std::array<float, 3>> tint;
  std::uint32_t tint_lookups = 0;
  std::vector<SoulSpawn> soul_spawns;
  std::uint32_t soul_updates = 0;

  bool has_sprites(ParticleSet set) const override { return sets.contains(set); }
  LoaderPoll poll_sprites(ParticleSet set) override {
    ++polls[set];
    std::vector<LoaderPoll>& queue = pending_polls[set];
    // A script that has run out answers with a default poll, which the callers treat as still
    // waiting.
    if (queue.empty()) return {};
    // Copied before the erase, which would leave a reference to the front element pointing at
    // something else.
    LoaderPoll poll = queue.front();
    queue.erase(queue.begin());
    // Delivery also installs four frames, so has_sprites turns true and the caller can stop
    // polling this set.
    if (poll.kind == LoaderPoll::Kind::Delivered) sets[set] = numbered_frames(4);
    return poll;
  }
  bool plant_sprites_loaded() const override { return plants.has_value(); }
  // Unlike poll_sprites, this installs nothing: plants stays as the test set it, whatever the poll
  // says.
  LoaderPoll poll_plant_sprites() override {
    if (plant_polls.empty()) return {};
    LoaderPoll poll = plant_polls.front();
    plant_polls.erase(plant_polls.begin());
    return poll;
  }
  std::optional<PlantSprite> plant_sprite(std::uint8_t key) const override {
    if (!plants) return std::nullopt;
    const auto it = plants->find(key);
    return it == plants->end() ? std::nullopt : std::optional(it->second);
  }
  void advance_frames(ParticleSet set, std::uint64_t) override { ++advanced[set]; }
  std::optional<ParticleSprites> sprites(ParticleSet set) const override {
    const auto it = sets.find(set);
    return it == sets.end() ? std::nullopt : std::optional(it->second);
  }
  std::vector<PlantParticleView> plant_particles() const override { return plant_list; }
  std::vector<SmokeParticleView> large_smoke_particles() const override { return smoke_list; }
  std::vector<FramedParticleView> bubble_particles() const override { return bubble_list; }
  std::vector<FramedParticleView> bubble_column_particles() const override { return column_list; }
  std::vector<FramedParticleView> splash_particles() const override { return splash_list; }
  std::vector<SoulParticleView> soul_particles() const override { return soul_list; }
  std::optional<std::array<float, 3>> grass_tint(IVec3, std::uint8_t) override {
    // Counted before answering, so lookups that find no tint are included.
    ++tint_lookups;
    return tint;
  }
  void insert_soul_spawns(std::vector<SoulSpawn> spawns) override {
    soul_spawns.insert(soul_spawns.end(), spawns.begin(), spawns.end());
  }
  void update_souls(std::uint64_t, const FrameView&) override { ++soul_updates; }
};

// The GameGui owns the particle source, and the raw pointer lets tests reach the fake behind the
// interface. It has to be taken before the move and stays valid because moving a unique_ptr does
// not move the object.
struct ExtrasRig {
  GameGui gui = GameGui::make(testing::hud_test_assets(), SoundSettings{}, std::nullopt);
  FakeParticles* particles = nullptr;
  FrameView frame;

  ExtrasRig() {
    auto owned = std::make_unique<FakeParticles>();
    particles = owned.get();
    gui.particles = std::move(owned);
  }
  std::vector<ParticleBillboard> billboards() { return frame_extras::billboards(gui, *particles, frame); }
};

// The previous and current positions are equal, so the partial tick cannot shift the particle. The
// block is separate from the position: the tint is looked up by block, the light by position.
PlantParticleView plant(std::uint8_t key, IVec3 block, std::array<double, 3> at = {0.5, 64.5, 0.5}) {
  PlantParticleView record;
  record.kind = 1;
  record.plant_key = key;
  record.block = block;
  record.previous = at;
  record.current = at;
  record.uv_offset = {1.0f, 2.0f};
  record.size = 0.1f;
  return record;
}

TEST(FrameExtras, DemoWorldHasNoLightDataAndFixedTints) {
  ExtrasRig rig;
  rig.frame.demo = true;
  rig.particles->plants =
      std::map<std::uint8_t, PlantSprite>{{0, {texture(), 1}}, {1, {texture(), 0}}, {2, {texture(), 0}}};
  // A strong red that would show at once if the demo world used it; the lookup count at the end
  // confirms it is never asked for.
  rig.particles->tint = std::array{1.0f, 0.0f, 0.0f};
  rig.particles->plant_list = {plant(0, {0, 64, 0}), plant(1, {1, 64, 0}), plant(2, {2, 64, 0}), plant(3, {3, 64, 0})};
  const std::vector<ParticleBillboard> list = rig.billboards();
  ASSERT_EQ(list.size(), 3u);  // key 3 has no sprite
  EXPECT_EQ(list[0].tint, kFixedGrassTint);
  EXPECT_EQ(list[0].tint, (std::array{0.34117650f, 0.44470590f, 0.21176472f}));
  EXPECT_EQ(list[1].tint, kFixedGrassTint);
  EXPECT_EQ(list[2].tint, kFixedPlantTint);
  EXPECT_EQ(list[0].flag, 1);
  // The offset {1, 2} picks a quarter of the sprite in each direction: from 1/4 to 2/4 across and
  // from 2/4 to 3/4 down.
  EXPECT_EQ(list[0].uv, (std::array{0.25f, 0.5f, 0.5f, 0.75f}));
  // With all bits set, the value lies outside the block + 16 * sky packing of a saved world and
  // marks a billboard without light data.
  for (const ParticleBillboard& billboard : list) EXPECT_EQ(billboard.light, 0xFFFFFFFFu);
  EXPECT_EQ(rig.particles->tint_lookups, 0u);
}

TEST(FrameExtras, SavedWorldLightAndCachedGrassTint) {
  testing::WorldFixture world;
  world.set_block_light({1, 64, 1}, 5).set_sky_light({1, 64, 1}, 9).set_block_light({0, 64, 0}, 7);
  ExtrasRig rig;
  // The frame only borrows the world, so the fixture is declared first and outlives the rig.
  rig.frame.world = &world.world();
  rig.particles->plants = std::map<std::uint8_t, PlantSprite>{{0, {texture(), 0}}, {2, {texture(), 0}}};
  rig.particles->tint = std::array{0.1f, 0.2f, 0.3f};
  rig.particles->plant_list = {plant(0, {1, 64, 1}, {1.5, 64.2, 1.9}), plant(0, {1, 64, 1}),
                               plant(2, {1, 64, 1}, {1.5, 400.0, 1.5}), plant(0, {0, 64, 0}, {-0.5, 64.0, 0.5})};
  const std::vector<ParticleBillboard> list = rig.billboards();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].tint, (std::array{0.1f, 0.2f, 0.3f}));
  // Block light fills the low four bits and sky light the next four: 5 + 16 * 9 = 149. The 240
  // below is 16 * 15, full sky light and no block light.
  EXPECT_EQ(list[0].light, 5u + 16u * 9u);
  EXPECT_EQ(list[2].tint, kFixedPlantTint);
  EXPECT_EQ(list[2].light, 240u);  // above the loaded sections
  EXPECT_EQ(list[3].light, 240u);  // x -0.5 floors to -1, outside the loaded chunk, not to the lit block at 0
  // Three grass tinted plants stand in two blocks, and the plant with key 2 needs no lookup.
  EXPECT_EQ(rig.particles->tint_lookups, 2u);  // one per block position

  // The block at (1, 64, 1) had a tint a moment ago, so this also shows that the cache does not
  // outlive one call.
  rig.particles->tint.reset();  // no biome source
  rig.particles->plant_list = {plant(0, {1, 64, 1})};
  EXPECT_EQ(rig.billboards()[0].tint, kFixedGrassTint);
}

TEST(FrameExtras, SmokeGrowsOverTheFirstThirtySecondOfItsLife) {
  // Three copies of one smoke with ages 0, 1 and 63. The size factor is (age + partial tick) /
  // lifetime * 32, capped at 1.
  ExtrasRig rig;
  rig.particles->sets[ParticleSet::LargeSmoke] = numbered_frames(12);
  SmokeParticleView smoke;
  smoke.size = 2.0f;
  smoke.grey = 0.5f;
  smoke.lifetime = 64;
  rig.particles->smoke_list = {smoke};
  smoke.age = 1;
  rig.particles->smoke_list.push_back(smoke);
  smoke.age = 63;
  rig.particles->smoke_list.push_back(smoke);
  rig.frame.partial_tick = 0.0f;
  std::vector<ParticleBillboard> list = rig.billboards();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].size, 0.0f);
  EXPECT_EQ(list[1].size, 1.0f);  // (1 + 0) / 64 * 32 = 0.5
  EXPECT_EQ(list[2].size, 2.0f);
  // The last index, 11, is scaled by age over lifetime and rounded down: 693 / 64 is 10.8, so
  // frame 10.
  EXPECT_EQ(list[2].uv[0], 10.0f);  // 11 * 63 / 64
  EXPECT_EQ(list[0].tint, (std::array{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(list[0].flag, 1);
  rig.frame.partial_tick = 1.0f;
  EXPECT_EQ(rig.billboards()[1].size, 2.0f);  // (1 + 1) / 64 reaches 1/32
  // Two calls with three particles each advance the frames twice, so this happens once per call
  // and not per particle.
  EXPECT_EQ(rig.particles->advanced[ParticleSet::LargeSmoke], 2u);
}

TEST(FrameExtras, SoulFramesFollowAgeOverLifetime) {
  ExtrasRig rig;
  rig.particles->sets[ParticleSet::Soul] = numbered_frames(8);
  // With eight frames and a lifetime of 20, the frame is 7 * age / 20 rounded down: 10 gives 3 and
  // 19 gives 6. Age 25 would give 8, past the end, and is held at the last frame, 7.
  for (const std::int32_t age : {0, 10, 19, 25}) rig.particles->soul_list.push_back({{}, {}, 0.2f, age, 20});
  const std::vector<ParticleBillboard> list = rig.billboards();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].uv[0], 0.0f);
  EXPECT_EQ(list[1].uv[0], 3.0f);
  EXPECT_EQ(list[2].uv[0], 6.0f);
  EXPECT_EQ(list[3].uv[0], 7.0f);
  EXPECT_EQ(list[1].flag, 0);
  EXPECT_EQ(list[1].size, 0.2f);
}

TEST(FrameExtras, FramedParticlesSkipMissingFramesAndSets) {
  ExtrasRig rig;
  rig.particles->sets[ParticleSet::Bubble] = numbered_frames(4);
  rig.particles->sets[ParticleSet::CurrentDown] = numbered_frames(2);
  // With four frames, index 3 is the last valid one, so the second bubble is dropped and not
  // clamped.
  rig.particles->bubble_list = {{{}, {}, 3, 0.1f, false}, {{}, {}, 4, 0.1f, false}};
  // The flag chooses the set: true takes CurrentDown, whose two frames allow index 1 but not 2,
  // and false takes BubbleColumn, which has no sprites here.
  rig.particles->column_list = {{{}, {}, 1, 0.1f, true}, {{}, {}, 2, 0.1f, true}, {{}, {}, 0, 0.1f, false}};
  rig.particles->splash_list = {{{}, {}, 0, 0.1f, false}};  // no splash sprites
  const std::vector<ParticleBillboard> list = rig.billboards();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].uv[0], 3.0f);
  EXPECT_EQ(list[1].uv[0], 1.0f);
  EXPECT_EQ(rig.particles->advanced[ParticleSet::CurrentDown], 1u);
  // A set without sprites is not advanced, even though a particle asked for it.
  EXPECT_EQ(rig.particles->advanced[ParticleSet::BubbleColumn], 0u);

  rig.particles->bubble_list.clear();
  rig.particles->column_list.clear();
  rig.billboards();
  EXPECT_EQ(rig.particles->advanced[ParticleSet::Bubble], 1u);  // empty lists leave their frames alone
}

TEST(FrameExtras, ZeroLifetimeIsABrokenParticle) {
  // The death check runs the call in a child process and looks for the word in its error output,
  // so the test itself goes on.
  EXPECT_DEATH(frame_extras::aged_frame(8, 3, 0), "lifetime");
  // An empty set has no last index to scale, so the answer is 0.
  EXPECT_EQ(frame_extras::aged_frame(0, 3, 10), 0u);
}

TEST(FrameExtras, LoaderFailuresArePrintedAndPollingGoesOn) {
  ExtrasRig rig;
  testing::RecordingRenderTarget target;
  // The first prepare gets the failure and the second the delivery, so the third and fourth have
  // no reason to poll.
  rig.particles->pending_polls[ParticleSet::LargeSmoke] = {{LoaderPoll::Kind::Failed, "bad smoke"},
                                                           {LoaderPoll::Kind::Delivered, {}}};
  rig.particles->plant_polls = {{LoaderPoll::Kind::Failed, "no plants"}};
  ::testing::internal::CaptureStderr();
  // prepare succeeds each time: a sprite set that cannot be loaded costs its particles, not the
  // frame.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(frame_extras::prepare(rig.gui, target, rig.frame));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // An exact match, so it also fixes the order, smoke before plants, and that a failure is printed
  // once and not again on later frames.
  EXPECT_EQ(err, "Cannot load large smoke sprites: bad smoke\nCannot load plant particle sprites: no plants\n");
  EXPECT_EQ(rig.particles->polls[ParticleSet::LargeSmoke], 2u);  // not polled once delivered
}

// The game's hands become the pass's: no swinging hand, no animation and the missing interact animation
// swing nothing, a whack swings and the other animations thrust.
TEST(FrameExtras, HandBytesBecomeHandsAndSwings) {
  struct Case {
    HeldHand hand;
    SwingAnimation animation;
    HeldHand held;
    SwingKind swing;
  };
  const Case cases[] = {
      {HeldHand::Main, SwingAnimation::Whack, HeldHand::Main, SwingKind::Swing},
      {HeldHand::Off, SwingAnimation::Stab, HeldHand::Off, SwingKind::Thrust},
      {HeldHand::Main, static_cast<SwingAnimation>(7), HeldHand::Main, SwingKind::Thrust},
      {HeldHand::Main, SwingAnimation::None, HeldHand::Main, SwingKind::None},
      {HeldHand::Off, SwingAnimation::NoInteract, HeldHand::Off, SwingKind::None},
      {HeldHand::None, SwingAnimation::Whack, HeldHand::None, SwingKind::None},
  };
  // A new rig per case, so that no hand state carries over from the one before.
  for (const Case& c : cases) {
    ExtrasRig rig;
    rig.frame.hands.swinging_hand = c.hand;
    rig.frame.hands.animation_type = c.animation;
    const FirstPersonRecord record = frame_extras::first_person(rig.gui, rig.frame);
    // The casts print the enums as numbers, since a scoped enum has no stream operator of its own.
    EXPECT_EQ(record.swinging_hand, c.held) << static_cast<int>(c.hand) << " " << static_cast<int>(c.animation);
    EXPECT_EQ(record.swing_kind, c.swing) << static_cast<int>(c.hand) << " " << static_cast<int>(c.animation);
  }
  // The hand in use is a separate field and passes through unchanged, with no swing needed.
  for (const HeldHand held : {HeldHand::Main, HeldHand::Off, HeldHand::None}) {
    ExtrasRig rig;
    rig.frame.using_hand = held;
    EXPECT_EQ(frame_extras::first_person(rig.gui, rig.frame).using_hand, held) << static_cast<int>(held);
  }
}

TEST(FrameExtras, ItemPassesHandsAndGlint) {
  ExtrasRig rig;
  auto presenter = std::make_unique<testing::FakeItemPresenter>();
  // Kept because the presenter is about to move into the GUI, which owns it from then on.
  testing::FakeItemPresenter* items = presenter.get();
  rig.gui.items = std::move(presenter);
  rig.gui.video.glint_speed = 2.0;
  rig.gui.video.glint_strength = 0.25;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = ItemStack{"voxelmoor:apple", NbtCompound{}, 64, 1};
  rig.frame.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  rig.frame.falling_blocks = Shared<std::vector<FallingBlockView>>::make(
      std::vector<FallingBlockView>{{{}, {}, FallingBlockKind::Gravel},
                                    {{}, {}, FallingBlockKind::Sand},
                                    {{}, {}, static_cast<FallingBlockKind>(9)}});
  DroppedItemView dropped;
  dropped.stack = ItemStack{"voxelmoor:stick", NbtCompound{}, 64, 1};
  rig.frame.item_entities = Shared<std::vector<DroppedItemView>>::make(std::vector<DroppedItemView>{dropped});
  // Halfway between the two values at the partial tick below: 0.25 + 0.5 * 0.5 = 0.5, the
  // main_equip expected later.
  rig.frame.hands.main_hand.previous = 0.25f;
  rig.frame.hands.main_hand.current = 0.75f;
  rig.frame.partial_tick = 0.5f;
  rig.frame.game_mode = GameMode::Spectator;
  testing::RecordingRenderTarget target;
  ASSERT_TRUE(frame_extras::prepare(rig.gui, target, rig.frame));
  // The unknown kind is never resolved to an item id.
  EXPECT_EQ(items->resolved_ids, (std::vector<std::string>{"voxelmoor:gravel", "voxelmoor:sand"}));
  ASSERT_EQ(target.block_models.size(), 3u);
  // The unknown kind still takes its place as an empty entry, so the models line up by index with
  // the falling blocks.
  EXPECT_FALSE(target.block_models[2].has_value());
  ASSERT_EQ(target.item_models.size(), 1u);
  EXPECT_TRUE(target.item_models[0].has_value());
  EXPECT_EQ(target.glint, std::pair(2.0, 0.25f));
  ASSERT_TRUE(target.first_person);
  EXPECT_EQ(target.first_person->main_equip, 0.5f);
  EXPECT_EQ(target.first_person->off_equip, 1.0f);
  EXPECT_EQ(target.first_person->use_kind, HandUse::None);
  // The stack and its model are filled in even for a spectator; hands_shown alone keeps the hands
  // off the screen.
  EXPECT_TRUE(target.first_person->main_hand_has_stack);
  EXPECT_TRUE(target.first_person->main_hand.has_value());
  EXPECT_FALSE(target.first_person->hands_shown);  // spectator
  EXPECT_EQ(target.first_person->swing_kind, SwingKind::None);

  // The same frame again, with the target refusing the item passes. Unlike a sprite failure, this
  // one ends prepare and its message reaches the caller unchanged.
  target.fail_item_passes = "pass broke";
  const Result<void> failed = frame_extras::prepare(rig.gui, target, rig.frame);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "pass broke");
}

// The renderer draws the terrain relative to its own origin, which the camera's block is not: a
// dropped stack or a particle taken relative to the camera would land under the ground behind it.
TEST(FrameExtras, TheWorldExtrasAreTakenRelativeToTheRenderersFrame) {
  ExtrasRig rig;
  rig.particles->plants = std::map<std::uint8_t, PlantSprite>{{2, {texture(), 0}}};
  rig.particles->plant_list = {plant(2, {40, 64, -12})};
  rig.frame.demo = true;
  rig.frame.camera_block = {41, 65, -11};
  // Differs from the camera's block on each axis, so using the wrong one cannot go unnoticed.
  rig.frame.render_origin = {32, 0, -16};
  DroppedItemView dropped;
  dropped.stack = ItemStack{"voxelmoor:dirt", NbtCompound{}, 64, 1};
  // Both positions are set alike, so the stack is at rest and no interpolation enters the result.
  dropped.position = dropped.previous_position = {40.5, 64.0, -11.5};
  rig.frame.item_entities = Shared<std::vector<DroppedItemView>>::make(std::vector<DroppedItemView>{dropped});
  testing::RecordingRenderTarget target;
  ASSERT_TRUE(frame_extras::prepare(rig.gui, target, rig.frame));
  EXPECT_EQ(target.billboard_origin, (IVec3{32, 0, -16}));
  EXPECT_EQ(target.item_pass_origin, (IVec3{32, 0, -16}));
  ASSERT_EQ(target.item_pass_items.size(), 1u);
  // The position is handed over in world coordinates with the origin beside it. Had the origin
  // been subtracted already, this would read (8.5, 64, 4.5).
  EXPECT_EQ(target.item_pass_items[0].position, dropped.position);
}

TEST(SoulParticleStep, WaitsForSpritesUnlessTheLoaderFailed) {
  // One loader script and the update count expected after each frame. Souls wait while the loader
  // may still deliver, and run without sprites once it has failed or closed.
  struct Case {
    const char* name;
    std::vector<LoaderPoll> polls;
    std::vector<std::uint32_t> updates;  // after each of three frames
    const char* printed;
  };
  const std::vector<Case> cases = {
      {"waiting", {}, {0, 0, 0}, ""},
      {"delivered", {{}, {LoaderPoll::Kind::Delivered, {}}}, {0, 1, 2}, ""},
      {"failed", {{LoaderPoll::Kind::Failed, "broken"}}, {1, 2, 3}, "Cannot load soul sprites: broken\n"},
      {"closed", {{LoaderPoll::Kind::Closed, {}}}, {1, 2, 3}, ""},
  };
  for (const Case& c : cases) {
    ExtrasRig rig;
    rig.particles->pending_polls[ParticleSet::Soul] = c.polls;
    ::testing::internal::CaptureStderr();
    for (std::size_t frame = 0; frame < 3; ++frame) {
      SoulParticleStep::step(rig.gui, rig.frame, {SoulSpawn{frame, {}, {}}});
      EXPECT_EQ(rig.particles->soul_updates, c.updates[frame]) << c.name << " frame " << frame;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << c.name;
    // Spawns are handed over in each frame, including those where the update is held back, so none
    // are lost during the wait.
    EXPECT_EQ(rig.particles->soul_spawns.size(), 3u) << c.name;
  }
}

}  // namespace
}  // namespace loam
