/*
 * Runs the location enchantments of worn boots against a small pool and checks what they leave
 * behind: frosted ice, attribute modifiers, warnings and the saved effect state. EnchantedPool
 * does the setup in a fixed order: effects are added to its own registry, then `wear` builds the
 * game again with that registry and puts the boots on, and only then is
 * apply_player_location_effects called. BlockChanged runs the effects straight away, while
 * EquipmentChanged first looks for a change and at the cache. The tests also call the block and
 * fluid reads of the disk directly.
 */
#include "session/game/player/location_effect_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "session/game/state/loaded_game.h"
#include "session/items/tests/item_test_support.h"
#include "testing/block_game_fixture.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using testing::WorldFixture;

BlockState location_effects_water(std::string_view level = "0") { return block("voxelmoor:water", {{"level", level}}); }

// A still pool at y 31 round the origin with the player standing at (0.5, 32, 0.5) over it, with the
// game's own location rules: a registry of enchantments and enchanted boots.
struct EnchantedPool {
  // Kept for the life of the pool, because `wear` lays out the same world a second time. It stands
  // before `fixture` since members are initialised in declaration order and the fixture is built
  // from it.
  std::function<void(WorldFixture&)> extra;
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  EnchantmentRegistry registry;

  explicit EnchantedPool(std::function<void(WorldFixture&)> more = {})
      : extra(std::move(more)), fixture(pool_fixture(extra, std::nullopt)) {
    prepare();
  }

  // Static because it runs while the members are still being initialised. The constructor passes
  // no registry, as no effect has been added at that point.
  static BlockGameFixture pool_fixture(const std::function<void(WorldFixture&)>& extra,
                                       const std::optional<EnchantmentRegistry>& registry) {
    return BlockGameFixture(
        [&](WorldFixture& w) {
          w.fill({-6, 31, -6}, {6, 31, 6}, location_effects_water());
          // Runs after the fill, so a test can replace single cells of the pool with stone, kelp
          // or flowing water.
          if (extra) extra(w);
        },
        testing::BlockGameData::with_tables([&](WorldTables& t) {
          t.bubble_column_tags = Shared<BubbleColumnTags>::make();
          if (registry) t.enchantments = Shared<EnchantmentRegistry>::make(*registry);
        }));
  }
  void prepare() {
    // Each loaded chunk is marked as having no saved entities. Without an answer for a chunk the
    // disk cannot tell whether an entity stands in the way and gives up with a warning, which two
    // tests bring about by marking one chunk as wanted.
    for (const auto& [pos, chunk] : game.world.world->chunks)
      game.residency.entity_slots.emplace(pos, EntitySlot::absent());
    game.player.position = {0.5, 32.0, 0.5};
    game.player_phases.supporting_block = IVec3{0, 31, 0};
  }

  // Fills the three maps of the registry under one id, replacing what was there for a repeated id.
  // This changes only the pool's own copy: the running game sees the effect after the next `wear`.
  void add(const ResourceId& id, LocationEffect effect) {
    LocationEffects effects;
    effects.definition.slot_groups = {"feet"};
    effects.effects.push_back(ConditionalLocationEffect{std::move(effect), std::nullopt});
    registry.definitions.insert_or_assign(id, effects.definition);
    registry.item_damage.insert_or_assign(id, std::vector<ItemDamageEffect>{});
    registry.location_effects.insert_or_assign(id, std::move(effects));
  }
  // The game is built again over the same pool, holding the registry as `add` left it unless told
  // otherwise, and the boots go on.
  void wear(std::string_view enchantments, bool with_registry = true) {
    // The registry goes in through the world tables when a game is built, so a new effect needs a
    // new fixture. This drops the state of the earlier game, and `prepare` has to set the entity
    // slots, position and supporting block again.
    fixture = pool_fixture(extra, with_registry ? std::optional(registry) : std::nullopt);
    prepare();
    // The boots are armor[3] in the inventory but slot 2 in the effect state, which is why the
    // tests read last_equipment[2] and a key with slot 2.
    game.inventory.make_mut().armor[3] = testing::checked_stack(
        "voxelmoor:iron_boots", testing::snbt("{'voxelmoor:enchantments':{" + std::string(enchantments) + "}}"));
  }
  // Boots enchanted with the one effect.
  void wear_effect(LocationEffect effect) {
    add({"x", "frost"}, std::move(effect));
    wear("'x:frost':1");
  }
  // Looks at the 13 by 13 cells of the pool and counts ice of age 0 only. Ice that a test places
  // with another age, such as the age 5 of the old ice case, therefore does not count as frozen by
  // the boots.
  int ice_count() {
    int count = 0;
    for (std::int32_t x = -6; x <= 6; ++x) {
      for (std::int32_t z = -6; z <= 6; ++z) {
        if (fixture.state_at({x, 31, z}) == block("voxelmoor:frosted_ice", {{"age", "0"}})) ++count;
      }
    }
    return count;
  }
};

// Terms for one condition: `ids` is read by the matching kinds and `offset` moves the cell they
// look at. Groups such as AllOf and Not get their children afterwards through `terms`.
DiskPredicate disk_term(DiskPredicate::Kind kind, IdTextSet ids = {}, IVec3 offset = {}) {
  DiskPredicate predicate;
  predicate.kind = kind;
  predicate.ids = Shared<IdTextSet>::make(std::move(ids));
  predicate.offset = offset;
  return predicate;
}

// A disk of frosted ice one block below the feet, without a predicate.
LocationEffect plain_frost(float radius) {
  // The feet are at y 32, so the offset of -1 puts the disk on the water at y 31. The radius and
  // height are constants, so the level of the enchantment does not change them.
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::ReplaceDisk;
  effect.radius = LevelBasedValue::constant(radius);
  effect.height = LevelBasedValue::constant(1.0f);
  effect.offset = IVec3{0, -1, 0};
  effect.block_state = nlohmann::json{{"id", "voxelmoor:frosted_ice"}, {"properties", {{"age", "0"}}}};
  return effect;
}

// The frost of radius 2 over water only, where no entity stands in the way.
LocationEffect frost_effect() {
  LocationEffect effect = plain_frost(2.0f);
  DiskPredicate predicate = disk_term(DiskPredicate::Kind::AllOf);
  // Both terms have to hold for a cell to freeze. The water term makes the disk skip a stone cell
  // instead of failing on it as an unsupported target.
  predicate.terms = {disk_term(DiskPredicate::Kind::MatchingFluids, {"voxelmoor:water"}),
                     disk_term(DiskPredicate::Kind::Unobstructed)};
  effect.predicate = predicate;
  effect.predicate_json = nlohmann::json::object();
  return effect;
}

// Adds 0.5 to one movement attribute at any level. The id names the modifier and differs between
// the two uses, so the speed and the efficiency modifier stay apart.
LocationEffect movement_effect(std::string_view attribute, std::string_view id) {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::Attribute;
  effect.attribute = ResourceId{"voxelmoor", std::string(attribute)};
  effect.id = ResourceId{"x", std::string(id)};
  effect.amount = LevelBasedValue::constant(0.5f);
  return effect;
}

TEST(PlayerLocationEffects, ARadiusThreeDiskFreezesTwentyFiveColumns) {
  EnchantedPool pool;
  pool.wear_effect(plain_frost(3.0f));
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(pool.game.messages.warnings.empty()) << pool.game.messages.warnings.front();
  // A column freezes when dx*dx + dz*dz is less than the squared radius. For radius 3 the corner
  // (2, -2) gives 8, which is below 9, and (3, 0) gives exactly 9 and stays water. That leaves the
  // full 5 by 5 square.
  EXPECT_EQ(pool.ice_count(), 25);
  EXPECT_EQ(pool.fixture.state_at({2, 31, -2}), block("voxelmoor:frosted_ice", {{"age", "0"}}));
  EXPECT_EQ(pool.fixture.state_at({3, 31, 0}), location_effects_water());  // at exactly the radius
  // The disk is one layer deep, so the stone under the pool is not touched.
  EXPECT_EQ(pool.fixture.state_at({0, 30, 0}).name, "voxelmoor:stone");
}

TEST(PlayerLocationEffects, APredicateSeesEarlierChoicesAsIceWithoutFluid) {
  // The walk runs west to east along each row: a cell whose western neighbour was chosen before it
  // sees that neighbour as frosted ice without fluid, and is passed over, so every other cell freezes.
  struct Case {
    const char* name;
    DiskPredicate west;
  };
  const Case cases[] = {
      {"as ice", disk_term(DiskPredicate::Kind::MatchingBlocks, {"voxelmoor:frosted_ice"}, {-1, 0, 0})},
      {"without fluid", disk_term(DiskPredicate::Kind::MatchingFluids, {"voxelmoor:empty"}, {-1, 0, 0})},
  };
  for (const Case& c : cases) {
    EnchantedPool pool;
    LocationEffect effect = plain_frost(3.0f);
    // A cell may freeze only if its western neighbour does not match. Both cases must give the
    // same pattern, since a chosen cell has to answer as ice to the block test and as empty to the
    // fluid test before anything is placed in the world.
    DiskPredicate not_west = disk_term(DiskPredicate::Kind::Not);
    not_west.terms = {c.west};
    effect.predicate = not_west;
    effect.predicate_json = nlohmann::json::object();
    pool.wear_effect(effect);
    location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
    EXPECT_TRUE(pool.game.messages.warnings.empty()) << c.name << ": " << pool.game.messages.warnings.front();
    // In each of the five rows x -2 freezes because x -3 is outside the disk and still water, -1
    // is refused, 0 freezes, 1 is refused and 2 freezes: three cells a row, 15 in all.
    EXPECT_EQ(pool.ice_count(), 15) << c.name;
    for (const std::int32_t x : {-2, 0, 2})
      EXPECT_EQ(pool.fixture.state_at({x, 31, 1}).name, "voxelmoor:frosted_ice") << c.name << " " << x;
    for (const std::int32_t x : {-1, 1})
      EXPECT_EQ(pool.fixture.state_at({x, 31, 1}), location_effects_water()) << c.name;
  }

  EnchantedPool pool([](WorldFixture& w) { w.set({5, 31, 5}, location_effects_water("2")); });
  // With no choices made yet the fluid test answers from the world itself. Level 2 counts as
  // flowing water, level 0 as still water, and stone as the empty fluid.
  const DiskApplication lone(pool.game);
  EXPECT_EQ(lone.fluid_matches(IVec3{5, 31, 5}, IdTextSet{"voxelmoor:flowing_water"}), true);
  EXPECT_EQ(lone.fluid_matches(IVec3{0, 31, 0}, IdTextSet{"voxelmoor:water"}), true);
  EXPECT_EQ(lone.fluid_matches(IVec3{0, 30, 0}, IdTextSet{"voxelmoor:empty"}), true);
  pool.fixture.set({6, 31, 6}, "voxelmoor:kelp");
  // The kelp was set after `lone` was made and is still seen, so the world is read at the time of
  // the call. The list is empty, yet the answer is an error and not false: the state of the cell
  // has to be understood before it is compared.
  EXPECT_EQ(lone.fluid_matches(IVec3{6, 31, 6}, IdTextSet{}).error().to_string(), "unknown disk fluid state");
}

TEST(PlayerLocationEffects, FailuresRollBackOrClearAndWarn) {
  struct Case {
    std::string name;
    std::function<void(WorldFixture&)> build;
    LocationEffect effect;
    std::string warning;
  };
  // Five effects that are wrong in themselves, over an ordinary pool: a replacement other than
  // frosted ice, a state without a fixed id, an age other than 0, a game event, and two disks in
  // one effect.
  LocationEffect lava = plain_frost(3.0f);
  lava.block_state = nlohmann::json{{"id", "voxelmoor:lava"}};
  LocationEffect provider = plain_frost(3.0f);
  provider.block_state = nlohmann::json{{"type", "voxelmoor:rule_based"}};
  LocationEffect aged = plain_frost(3.0f);
  aged.block_state = nlohmann::json{{"id", "voxelmoor:frosted_ice"}, {"properties", {{"age", "2"}}}};
  LocationEffect event = plain_frost(3.0f);
  event.game_event = ResourceId{"voxelmoor", "step"};
  LocationEffect two;
  two.kind = LocationEffect::Kind::AllOf;
  two.effects = {plain_frost(3.0f), plain_frost(1.0f)};
  const Case cases[] = {
      // The first candidate of the walk, and a neighbour of a later one.
      {"flowing water",
       [](WorldFixture& w) {
         // This cell is in the disk, 4 + 4 = 8 being less than 9, so it is refused as a target.
         // The next three cases place their block just outside.
         w.set({-2, 31, -2}, location_effects_water("2"));
       },
       plain_frost(3.0f), "unsupported disk replacement target"},
      {"flowing neighbour",
       [](WorldFixture& w) {
         // (3, 31, 0) lies at exactly the radius and is not replaced itself, but it touches (2,
         // 31, 0), which is. A neighbour that would have to react to the new ice fails the disk.
         w.set({3, 31, 0}, location_effects_water("2"));
       },
       plain_frost(3.0f), "unsupported water beside disk"},
      {"kelp",
       [](WorldFixture& w) {
         w.set({0, 31, 3}, "voxelmoor:kelp");
       },
       plain_frost(3.0f), "unsupported block beside disk"},
      {"old ice",
       [](WorldFixture& w) {
         // Frosted ice beside the disk is refused too, even though it is the same block the disk
         // places.
         w.set({0, 31, 3}, block("voxelmoor:frosted_ice", {{"age", "5"}}));
       },
       plain_frost(3.0f), "unsupported ice beside disk"},
      {"two disks", {}, two, "mixed location disk effects are not yet supported"},
      {"lava", {}, lava, "unsupported disk replacement block"},
      {"provider", {}, provider, "disk state provider is not a fixed block state"},
      {"age", {}, aged, "unsupported frosted ice state"},
      {"event", {}, event, "unsupported disk game event"},
  };
  for (const Case& c : cases) {
    EnchantedPool pool(c.build);
    pool.wear_effect(c.effect);
    // Taken after `wear`, which builds a new game, and before the run, so it is the value a failed
    // run must return to.
    const std::uint64_t random_before = pool.game.randoms.world_random.state();
    location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
    ASSERT_EQ(pool.game.messages.warnings.size(), 1u) << c.name;
    EXPECT_EQ(pool.game.messages.warnings[0], "player location enchantment: " + c.warning) << c.name;
    // A disk is placed whole or not at all. The neighbour cases fail on a cell further along the
    // walk, and the cells accepted before it must not stay frozen.
    EXPECT_EQ(pool.ice_count(), 0) << c.name;
    // Nothing was committed: the state and the random are put back.
    EXPECT_FALSE(pool.game.location_effects.state.last_equipment[2].has_value()) << c.name;
    EXPECT_TRUE(pool.game.location_effects.state.active_effects.empty()) << c.name;
    EXPECT_EQ(pool.game.randoms.world_random.state(), random_before) << c.name;
    // The failure is remembered as well, so an EquipmentChanged run does not repeat it while
    // nothing has changed.
    EXPECT_TRUE(pool.game.location_effects.cache_valid) << c.name;
  }

  // A saved entity chunk that is not available stops the disk too.
  EnchantedPool pool;
  pool.wear_effect(plain_frost(3.0f));
  // Chunk (-1, -1) covers x and z from -16 to -1, and the disk reaches to -2 on both. The plain
  // frost has no Unobstructed term, so entities matter to the placing itself and not only to a
  // predicate.
  pool.game.residency.entity_slots.insert_or_assign(ChunkPos{-1, -1}, EntitySlot::wanted());
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
  ASSERT_EQ(pool.game.messages.warnings.size(), 1u);
  EXPECT_EQ(pool.game.messages.warnings[0],
            "player location enchantment: disk entity collision information is incomplete");
}

TEST(PlayerLocationEffects, AnEvaluationErrorClearsAndModeOneWaitsForAChange) {
  // Two location enchantments on the boots: the run cannot tell their order and fails.
  EnchantedPool pool;
  pool.add({"x", "swift"}, movement_effect("movement_speed", "swift"));
  pool.add({"x", "sure"}, movement_effect("movement_efficiency", "sure"));
  pool.wear("'x:swift':1,'x:sure':1");
  // A remembered pair of boots without enchantments gives the equipment check a difference to act
  // on, and gives the failed run something to clear. An empty slot at the start would prove
  // nothing about the clearing.
  pool.game.location_effects.state.last_equipment[2] =
      ItemStack::new_unresolved("voxelmoor:iron_boots", 1, NbtTag{NbtCompound{}});
  const std::string warning = "player location enchantment: multiple location enchantment iteration order is unknown";
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::EquipmentChanged);
  ASSERT_EQ(pool.game.messages.warnings, (std::vector<std::string>{warning}));
  EXPECT_FALSE(pool.game.location_effects.state.last_equipment[2].has_value());

  // The cleared state differs from the worn boots, but the failure is cached until the world or the
  // inventory moves on.
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::EquipmentChanged);
  EXPECT_EQ(pool.game.messages.warnings.size(), 1u);
  // Moving the epoch on makes the cached failure stale, so the same run is tried again and warns a
  // second time.
  ++pool.game.world.change_epoch;
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::EquipmentChanged);
  EXPECT_EQ(pool.game.messages.warnings.size(), 2u);
  // Mode 0 does not read the cache.
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
  EXPECT_EQ(pool.game.messages.warnings.size(), 3u);
}

TEST(DiskBlockStateAt, ChunksAndTheBuildHeight) {
  // Chunk (1, 0) is present but its status is set to features, so its blocks must not be read as
  // finished terrain.
  EnchantedPool pool([](WorldFixture& w) { w.set_status({1, 0}, std::string("voxelmoor:features")); });
  EXPECT_EQ(location_effects::disk_block_state_at(BlockReads(pool.game), {0, 31, 0})->name, "voxelmoor:water");
  // Above the build height the answer is air and not an error, so a disk near the top of the world
  // does not fail on its upper neighbours.
  EXPECT_EQ(location_effects::disk_block_state_at(BlockReads(pool.game), {0, 500, 0})->name, "voxelmoor:air");
  // x 20 lies in the unfinished chunk 1 and x 90 in chunk 5. Both give the same error, so the
  // caller cannot tell an unfinished chunk from one that is not there.
  EXPECT_EQ(location_effects::disk_block_state_at(BlockReads(pool.game), {20, 31, 0}).error().to_string(),
            "disk block chunk is unavailable");
  EXPECT_EQ(location_effects::disk_block_state_at(BlockReads(pool.game), {90, 31, 0}).error().to_string(),
            "disk block chunk is unavailable");
}

TEST(PlayerLocationEffects, EnchantedBootsFreezeThePoolThroughTheGameRules) {
  // The stone cell has no fluid, so the predicate passes it over; as a neighbour it is inert.
  EnchantedPool pool([](WorldFixture& w) { w.set({1, 31, 1}, "voxelmoor:stone"); });
  pool.add({"x", "frost"}, frost_effect());
  pool.wear("'x:frost':1");
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
  EXPECT_TRUE(pool.game.messages.warnings.empty()) << pool.game.messages.warnings.front();
  EXPECT_EQ(pool.ice_count(), 8);  // the 3 by 3 columns under the player but the stone one
  EXPECT_EQ(pool.fixture.state_at({1, 31, 1}).name, "voxelmoor:stone");
  // At radius 2 this cell gives 4, which is not less than 4. The ice ends at a distance of one
  // block, corners included, since (1, 1) gives 2.
  EXPECT_EQ(pool.fixture.state_at({2, 31, 0}), location_effects_water());
  ASSERT_EQ(pool.game.location_effects.state.active_effects.size(), 1u);
  EXPECT_EQ(pool.game.location_effects.state.active_effects.begin()->first.slot, 2u);

  // The saved entities of a chunk that cannot be read stop the predicate's entity test.
  EnchantedPool blocked;
  blocked.add({"x", "frost"}, frost_effect());
  blocked.wear("'x:frost':1");
  // The player and part of the disk are in this chunk. The run must stop with a warning, since
  // passing the cells over would treat missing information as an obstruction.
  blocked.game.residency.entity_slots.insert_or_assign(ChunkPos{0, 0}, EntitySlot::wanted());
  location_effects::apply_player_location_effects(blocked.game, LocationEffectMode::BlockChanged);
  ASSERT_EQ(blocked.game.messages.warnings.size(), 1u);
  EXPECT_EQ(blocked.game.messages.warnings[0],
            "player location enchantment: disk entity collision information is incomplete");
  EXPECT_EQ(blocked.ice_count(), 0);
}

TEST(PlayerLocationEffects, LocationModifiersReachBothMovementValues) {
  EnchantedPool pool;
  LocationEffect both;
  // Both modifiers sit in one enchantment. As two enchantments on the same boots they would fail,
  // because the order between enchantments is not known.
  both.kind = LocationEffect::Kind::AllOf;
  both.effects = {movement_effect("movement_speed", "swift"), movement_effect("movement_efficiency", "sure")};
  pool.add({"x", "swift"}, both);
  pool.wear("'x:swift':1");
  // The equipment check sees the boots put on.
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::EquipmentChanged);
  EXPECT_TRUE(pool.game.messages.warnings.empty()) << pool.game.messages.warnings.front();
  EXPECT_TRUE(pool.game.messages.status.empty()) << pool.game.messages.status.front();
  // Asserted and not just expected, because the next line dereferences the cache.
  ASSERT_TRUE(pool.game.player.movement_speed_cache);
  // The base speed is 0.1, as the check after taking the boots off shows, and the modifier adds
  // 0.5. The efficiency goes from 0 to 0.5 in the same run.
  EXPECT_FLOAT_EQ((*pool.game.player.movement_speed_cache)[0], 0.6f);
  EXPECT_EQ(pool.game.player.values.movement_efficiency, std::optional<double>(0.5));

  // Taking the boots off: the equipment check removes the modifiers again.
  pool.game.inventory.make_mut().armor[3].reset();
  // The slot is emptied directly, so the revision has to be raised by hand for the equipment check
  // to notice.
  ++pool.game.inventory.make_mut().revision;
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::EquipmentChanged);
  EXPECT_TRUE(pool.game.location_effects.state.active_effects.empty());
  ASSERT_TRUE(pool.game.player.movement_speed_cache);
  EXPECT_FLOAT_EQ((*pool.game.player.movement_speed_cache)[0], 0.1f);
  EXPECT_EQ(pool.game.player.values.movement_efficiency, std::optional<double>(0.0));
}

TEST(PlayerLocationEffects, ARunErrorOfTheGameRulesTakesTheErrorPath) {
  EnchantedPool pool;
  // Either enchantment would work alone. Together the run fails before applying one of them, so
  // there is neither an active modifier nor ice.
  pool.add({"x", "swift"}, movement_effect("movement_speed", "swift"));
  pool.add({"x", "frost"}, frost_effect());
  pool.wear("'x:swift':1,'x:frost':1");
  location_effects::apply_player_location_effects(pool.game, LocationEffectMode::BlockChanged);
  ASSERT_EQ(pool.game.messages.warnings.size(), 1u);
  EXPECT_EQ(pool.game.messages.warnings[0],
            "player location enchantment: multiple location enchantment iteration order is unknown");
  EXPECT_TRUE(pool.game.location_effects.state.active_effects.empty());
  EXPECT_EQ(pool.ice_count(), 0);

  // Without a registry the evaluation cannot run at all, and nothing is attempted.
  EnchantedPool bare;
  bare.wear("'x:swift':1", false);
  location_effects::apply_player_location_effects(bare.game, LocationEffectMode::BlockChanged);
  EXPECT_TRUE(bare.game.messages.warnings.empty());
}

}  // namespace
}  // namespace loam
