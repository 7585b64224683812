/*
 * Turns entities and block entities saved with a chunk into live game state, and checks which of
 * them are refused and with what message. Small builders make NBT compounds and entity slots.
 * Reader tests hand these straight to the saved_entities functions, while import tests file the
 * slots in residency.entity_slots, run an update and read back the stores, the import sets and the
 * diagnostics. Sculk tests place a sensor block and its listener, then index or deliver. The last
 * test makes its spawn_chunks calls on a single game, so their order matters.
 */
#include "session/entities/saved_entities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "session/game/setup/player_restore.h"
#include "session/game/setup/residency_update.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/state/sculk_listeners.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/sculk_delivery.h"
#include "session/game/world/spawn_chunks.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/poi_types.h"
#include "testing/breaking_state.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::Compound;
using testing::game_over;
using testing::list;
using testing::str;
using testing::WorldFixture;

NbtTag pos(double x, double y, double z) { return list(TagId::Double, {NbtTag(x), NbtTag(y), NbtTag(z)}); }
// The id fills the first of the four ints, so different ids give different UUIDs, and uuid(1)
// appears in a diagnostic as [1, -2, 3, 4].
NbtTag uuid(std::int32_t a) { return NbtTag(NbtIntArray{a, -2, 3, 4}); }

// Without an id the compound has no UUID tag at all. Since y and z are fixed, x alone picks the
// chunk: 1.0 lies in chunk 0, 0, while 17.0 and 18.0 lie in chunk 1, 0.
Compound saved_entities_item(double x, std::optional<std::int32_t> id = std::nullopt) {
  Compound c{{"id", str("voxelmoor:item")},
             {"Pos", pos(x, 5.0, 1.0)},
             {"Item", Compound{{"id", str("voxelmoor:stone")}, {"count", NbtTag(std::int32_t{1})}}}};
  if (id) c.put("UUID", uuid(*id));
  return c;
}

Compound orb(double x, std::int32_t id) {
  return Compound{{"id", str("voxelmoor:experience_orb")},
                  {"Pos", pos(x, 5.0, 1.0)},
                  {"UUID", uuid(id)},
                  {"Value", NbtTag(std::int16_t{3})}};
}

// The state is stored as given, so a caller can pass a compound, a bare string or a wrong tag type
// to reach the different ways BlockState is read. HurtEntities is left out unless a tag is passed.
Compound falling(NbtTag state, std::optional<NbtTag> hurt = std::nullopt) {
  Compound c{{"id", str("voxelmoor:falling_block")}, {"Pos", pos(1.0, 5.0, 1.0)}, {"BlockState", std::move(state)}};
  if (hurt) c.put("HurtEntities", std::move(*hurt));
  return c;
}

EntitySlot saved_entities_entities_of(std::int32_t x, std::int32_t z, std::vector<NbtTag> entities) {
  // The element type has to be read before the vector is moved into the list. An empty list is
  // written with type End, the NBT form for a list without elements.
  const TagId type = entities.empty() ? TagId::End : TagId::Compound;
  Compound root{{"Entities", list(type, std::move(entities))}};
  // The position is stored apart from the entities' own Pos tags and from the key the slot is
  // filed under, so a test can make them disagree.
  return EntitySlot::present(EntityChunk{Shared<NbtRoot>::make(NbtRoot{{}, root}), x, z});
}

// Folds a Result into one string, "ok" or the error text, so that a single comparison checks both
// the outcome and the wording.
std::string saved_entities_error_of(const auto& result) {
  return result ? std::string("ok") : result.error().to_string();
}

// Runs each case through validate_collision_types as a list of one. A Compound can hold the same
// key twice, which is how the duplicate cases are written. An empty Passengers list passes with
// element type End but is refused with type String, so the type counts even when there are no
// riders.
TEST(SavedEntityWalk, ValidationsOfTheListAndItsRiders) {
  // The flag marks a type whose collision needs a simulated entity: item is false and passes, boat
  // is true and is refused. The boat case gives the rider's id as a bare "boat", which is matched
  // to voxelmoor:boat, and a type absent from the registry, such as the pig, is an error of its
  // own.
  const saved_entities::CollisionRegistry registry{{"voxelmoor:item", false}, {"voxelmoor:boat", true}};
  const Compound rider_list_of_strings{{"id", str("voxelmoor:item")}, {"Passengers", list(TagId::String, {str("x")})}};
  const std::vector<std::pair<NbtTag, std::string>> cases = {
      {NbtTag(std::int32_t{1}), "saved entity is not a compound"},
      {Compound{{"id", str("voxelmoor:item")}, {"id", str("voxelmoor:item")}}, "entity type is missing or duplicated"},
      {Compound{
           {"id", str("voxelmoor:item")}, {"Passengers", list(TagId::End, {})}, {"Passengers", list(TagId::End, {})}},
       "entity passengers are duplicated"},
      {Compound{{"id", NbtTag(std::int32_t{3})}}, "saved entity type is missing"},
      {Compound{{"id", str("voxelmoor:item")}, {"Passengers", list(TagId::String, {})}},
       "entity passengers are not a compound list"},
      {rider_list_of_strings, "entity passengers are not a compound list"},
      {Compound{{"id", str("voxelmoor:item")}, {"Passengers", list(TagId::End, {})}}, "ok"},
      {Compound{{"id", str("voxelmoor:item")}, {"Passengers", list(TagId::Compound, {Compound{{"id", str("boat")}}})}},
       "collision behavior of voxelmoor:boat requires a simulated entity"},
      {Compound{{"id", str("voxelmoor:pig")}}, "unknown saved entity type voxelmoor:pig"},
  };
  for (const auto& [entity, expected] : cases) {
    const std::vector<NbtTag> one{entity};
    EXPECT_EQ(saved_entities_error_of(saved_entities::validate_collision_types(one, registry)), expected) << expected;
  }

  // find_obstructing takes the document of a whole entity chunk, so the entity is wrapped in a
  // slot first. The chunk position 0, 0 has no bearing on the answer expected here.
  const auto obstructing = [](NbtTag entity) {
    return saved_entities_error_of(
        saved_entities::find_obstructing(*saved_entities_entities_of(0, 0, {std::move(entity)}).document.value()));
  };
  // The search goes down into Passengers: the item carrying a zombie is reported, while an orb
  // carrying an item is not, so it is the rider that makes the difference.
  EXPECT_EQ(obstructing(Compound{{"id", str("voxelmoor:item")},
                                 {"Passengers", list(TagId::Compound, {Compound{{"id", str("voxelmoor:zombie")}}})}}),
            "entity may obstruct block placement");
  EXPECT_EQ(obstructing(Compound{{"id", str("voxelmoor:experience_orb")},
                                 {"Passengers", list(TagId::Compound, {Compound{{"id", str("voxelmoor:item")}}})}}),
            "ok");
}

// Separates the three outcomes of a reader: an error, an empty optional when the entity is of
// another kind, and a value in which absent or odd tags have been replaced by defaults.
TEST(SavedEntityReaders, DefaultsAndConversions) {
  Compound health_text = saved_entities_item(1.0);
  // A Health tag of the wrong type does not fail the read; the item comes out with health 5.
  health_text.put("Health", str("3"));
  const auto read = saved_entities::read_item_entity(health_text);
  // The first test is for an error and the second for an empty optional; both must pass before the
  // value can be reached through two dereferences.
  ASSERT_TRUE(read && *read) << saved_entities_error_of(read);
  EXPECT_EQ((*read)->health, 5);
  EXPECT_EQ(saved_entities_error_of(
                saved_entities::read_item_entity(Compound{{"id", str("voxelmoor:item")}, {"Pos", pos(0, 0, 0)}})),
            "saved item has no stack");
  EXPECT_FALSE(*saved_entities::read_item_entity(orb(1.0, 1)));  // another kind is none

  // Count is converted to a whole number and raised to at least 1: 0 and -3 both become 1, and the
  // double 2.7 loses its fraction and becomes 2.
  for (const auto& [count, expected] : std::vector<std::pair<NbtTag, std::int32_t>>{
           {NbtTag(std::int32_t{0}), 1}, {NbtTag(std::int32_t{-3}), 1}, {NbtTag(2.7), 2}}) {
    Compound c = orb(1.0, 1);
    c.put("Count", count);
    EXPECT_EQ((*saved_entities::read_experience_orb(c))->count, expected);
  }

  // With no BlockState tag the block is voxelmoor:sand, and name_only records that no block state
  // compound was given. A bare string is accepted as well and gains the namespace, so "gravel"
  // reads as voxelmoor:gravel, but an int is an error.
  const auto plain =
      saved_entities::read_falling_block(Compound{{"id", str("voxelmoor:falling_block")}, {"Pos", pos(1.0, 5.0, 1.0)}});
  ASSERT_TRUE(plain && *plain);
  EXPECT_EQ((*plain)->block.name, "voxelmoor:sand");
  EXPECT_TRUE((*plain)->name_only);
  EXPECT_EQ((*saved_entities::read_falling_block(falling(str("gravel"))))->block.name, "voxelmoor:gravel");
  EXPECT_EQ(saved_entities_error_of(saved_entities::read_falling_block(falling(NbtTag(std::int32_t{1})))),
            "BlockState must be a compound");

  // A float fall_distance is refused here, while a compound without the tag reads as 0.0. The orb
  // reader is more lenient: it accepts an orb with the same float tag and leaves the distance
  // unset.
  EXPECT_EQ(saved_entities_error_of(saved_entities::read_fall_distance(Compound{{"fall_distance", NbtTag(1.5f)}})),
            "fall distance cannot be preserved safely");
  EXPECT_EQ(*saved_entities::read_fall_distance(Compound{}), 0.0);
}

// Restores one record twice and compares the two orbs. Entity ids and section stamps run on by
// one, and each orb gets a generator of its own, seeded from the store's seed_random.
TEST(ExperienceOrbSpawn, ConsecutiveIdsAndTwoGeneratorSteps) {
  OrbStore orbs;
  orbs.seed_random = Lcg48Random(42);
  Compound saved = orb(1.0, 1);
  saved.put("fall_distance", NbtTag(1.5f));
  // The first dereference opens the Result and the second the optional inside it.
  SavedOrbRecord record = **saved_entities::read_experience_orb(saved);
  Lcg48Random expected(42);
  // A second generator with the same seed, 42, foretells the long that the first orb will be
  // seeded with. Drawing a long advances this kind of generator by two steps, so a restore that
  // drew a single step would give another state.
  const std::int64_t first = expected.next_long();
  // restore_saved_orb does not look for an equal UUID, so the same record goes in twice. Keeping
  // duplicates out is the work of the import, tested further down.
  orbs::restore_saved_orb(orbs, record);
  orbs::restore_saved_orb(orbs, record);
  ASSERT_EQ(orbs.orbs.size(), 2u);
  EXPECT_EQ(orbs.orbs[0].entity_id + 1, orbs.orbs[1].entity_id);
  EXPECT_EQ(orbs.orbs[0].section_stamp + 1, orbs.orbs[1].section_stamp);
  EXPECT_EQ(orbs.orbs[0].random.state(), Lcg48Random(static_cast<std::uint64_t>(first)).state());
  EXPECT_NE(orbs.orbs[0].random.state(), orbs.orbs[1].random.state());
  EXPECT_EQ(orbs.orbs[0].saved_fall_distance, std::nullopt);  // stored as a float: not known
  EXPECT_EQ(orbs.orbs[0].identity, EntityIdentityTag::Saved);
  // The snapshot already holds both orbs, with no separate publishing call after the restores.
  EXPECT_EQ(orbs.snapshot->size(), 2u);
}

// The game is built from the fixture, and members are initialised in the order they are declared,
// so fixture has to stay above game.
struct ImportGame {
  WorldFixture fixture{chunks_around_origin(1)};
  LoadedGame game = game_over(fixture);
};

// Chunk 0, 0 is imported first and claims item UUID 1 and orb UUID 7. In chunk 1, 0 the repeated
// item 1 also keeps out the blameless item 2, so item_uuids stays at one entry. Orbs are judged
// one by one: the second 7 is dropped and 8 enters, which gives two orbs.
TEST(SavedEntityImport, DuplicateUuidsKeepOutTheWholeItemChunkButOnlyTheOneOrb) {
  ImportGame g;
  g.game.residency.entity_slots[{0, 0}] = saved_entities_entities_of(0, 0, {saved_entities_item(1.0, 1), orb(1.0, 7)});
  g.game.residency.entity_slots[{1, 0}] = saved_entities_entities_of(
      1, 0, {saved_entities_item(17.0, 2), saved_entities_item(18.0, 1), orb(17.0, 7), orb(18.0, 8)});
  g.game.residency.entity_slots[{0, 1}] = EntitySlot::wanted();
  update_chunk_residency(g.game);  // the first update of a game imports
  EXPECT_EQ(g.game.messages.diagnostics,
            (std::vector<std::string>{"duplicate saved item UUID [1, -2, 3, 4] in chunk 1, 0",
                                      "duplicate saved experience-orb UUID [7, -2, 3, 4] in chunk 1, 0"}));
  EXPECT_EQ(g.game.residency.imports.item_uuids.size(), 1u);
  EXPECT_EQ(g.game.orbs.orbs.size(), 2u);
  // A slot still waiting for its data is not marked, so its entities can be imported once they
  // arrive. The chunk refused for its duplicate is marked all the same, and so counts as dealt
  // with.
  EXPECT_FALSE(g.game.residency.imports.item_chunks.contains({0, 1}));
  EXPECT_TRUE(g.game.residency.imports.item_chunks.contains({1, 0}));
}

// Checks that the import can be run again at any time: the three import sets remember, kind by
// kind, which chunks have been taken.
TEST(SavedEntityImport, EntitiesArrivingLaterAreImportedOnceAndOnlyForResidentChunks) {
  ImportGame g;
  // One item, one orb and one falling block standing in chunk x, z.
  const auto all_kinds = [](std::int32_t x, std::int32_t z, std::int32_t id) {
    // One block in from the chunk's corner, so that Pos agrees with the slot: chunk 0, 1 gives x =
    // 1 and z = 17.
    const NbtTag at = pos(16.0 * x + 1.0, 5.0, 16.0 * z + 1.0);
    const Compound item{{"id", str("voxelmoor:item")},
                        {"Pos", at},
                        {"UUID", uuid(id)},
                        {"Item", Compound{{"id", str("voxelmoor:stone")}, {"count", NbtTag(std::int32_t{1})}}}};
    const Compound saved_orb{{"id", str("voxelmoor:experience_orb")},
                             {"Pos", at},
                             {"UUID", uuid(id + 100)},
                             {"Value", NbtTag(std::int16_t{3})}};
    const Compound block{{"id", str("voxelmoor:falling_block")}, {"Pos", at}, {"BlockState", str("sand")}};
    return saved_entities_entities_of(x, z, {item, saved_orb, block});
  };
  g.game.residency.entity_slots[{0, 0}] = all_kinds(0, 0, 1);
  g.game.residency.entity_slots[{0, 1}] = EntitySlot::wanted();
  g.game.residency.entity_slots[{9, 9}] = all_kinds(9, 9, 3);  // not a resident chunk
  update_chunk_residency(g.game);
  EXPECT_EQ(g.game.residency.imports.item_chunks, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_EQ(g.game.orbs.orbs.size(), 1u);
  EXPECT_EQ(g.game.falling.blocks.size(), 1u);

  // The slot goes from wanted to loaded between two imports, as it does when a chunk's entities
  // arrive after its blocks.
  g.game.residency.entity_slots[{0, 1}] = all_kinds(0, 1, 2);
  // The first pass takes in chunk 0, 1 and the second must change nothing, so the same counts hold
  // for both.
  for (int pass = 0; pass < 2; ++pass) {
    resident_entities::import_saved_entities(g.game);
    EXPECT_EQ(g.game.residency.imports.item_chunks, (std::set<ChunkPos>{{0, 0}, {0, 1}}));
    EXPECT_EQ(g.game.residency.imports.orb_chunks, (std::set<ChunkPos>{{0, 0}, {0, 1}}));
    EXPECT_EQ(g.game.residency.imports.falling_block_chunks, (std::set<ChunkPos>{{0, 0}, {0, 1}}));
    EXPECT_EQ(g.game.residency.imports.item_uuids.size(), 2u);
    EXPECT_EQ(g.game.orbs.orbs.size(), 2u);
    EXPECT_EQ(g.game.falling.blocks.size(), 2u);
  }
  // No UUID was reported as a duplicate of itself, although the import had run three times by now,
  // counting the one inside the update.
  EXPECT_TRUE(g.game.messages.diagnostics.empty());
}

// Eight saved blocks yield four falling blocks and four diagnostics. An unknown block name is
// quoted in its message; the other refusals carry the general text.
TEST(SavedEntityImport, FallingBlockKindsAndRefusals) {
  ImportGame g;
  const NbtTag sand = Compound{{"id", str("voxelmoor:sand")}};
  const std::vector<NbtTag> entities = {
      falling(sand),
      falling(str("sand")),
      falling(str("other:sand")),
      falling(str("gravel"), NbtTag(std::int8_t{1})),
      falling(str("gravel"), NbtTag(std::int8_t{0})),
      falling(str("gravel"), NbtTag(0.5f)),
      falling(str("gravel"), NbtTag(-0.5f)),
      falling(Compound{{"id", str("voxelmoor:sand")}, {"properties", Compound{{"snowy", str("false")}}}}),
  };
  g.game.residency.entity_slots[{0, 0}] = saved_entities_entities_of(0, 0, entities);
  update_chunk_residency(g.game);
  EXPECT_EQ(g.game.messages.diagnostics,
            (std::vector<std::string>{
                "unsupported falling block other:sand in chunk 0, 0", "unsupported saved falling block in chunk 0, 0",
                "unsupported saved falling block in chunk 0, 0", "unsupported saved falling block in chunk 0, 0"}));
  // Blocks keep the order of the saved list. The last one stored is gravel, so the sand with a
  // properties compound, which ends the list, was refused even though plain sand is accepted.
  ASSERT_EQ(g.game.falling.blocks.size(), 4u);
  EXPECT_EQ(g.game.falling.blocks[1].kind, FallingBlock::Kind::Sand);
  EXPECT_EQ(g.game.falling.blocks[3].kind, FallingBlock::Kind::Gravel);

  // Only falling blocks of resident chunks are shown; NaN x counts as column 0.
  g.game.falling.blocks[0].position[0] = std::numeric_limits<double>::quiet_NaN();
  // x = 100 lies in chunk column 6, beyond the chunks round the origin, so this block leaves the
  // view. The NaN block stays in, which makes 4 - 1 = 3.
  g.game.falling.blocks[1].position[0] = 100.0;
  EXPECT_EQ(falling_block_views(g.game.falling, *g.game.world.world)->size(), 3u);
  // A new inventory rebuilds the published view, falling blocks included.
  restore::replace_inventory(g.game, PlayerInventory::make());
  EXPECT_EQ(g.game.published_view()->falling_blocks->size(), 3u);
}

// A sensor at rest, with phase inactive and power 0, so that the values found after a delivery
// differ from those it started with.
BlockState saved_entities_sensor(bool waterlogged = false) {
  return {"voxelmoor:sculk_sensor",
          {{"sculk_sensor_phase", "inactive"}, {"power", "0"}, {"waterlogged", waterlogged ? "true" : "false"}}};
}

// Runs the same delivery with a dry and a waterlogged sensor. Activation, power, the scheduled
// tick and the lamp are expected alike in both rounds; the sound event is the one difference.
TEST(SculkDelivery, AnArrivedVibrationActivatesTheSensorAndClicksUnlessWaterlogged) {
  for (const bool waterlogged : {false, true}) {
    WorldFixture fixture(chunks_around_origin(1));
    fixture.set({1, 5, 1}, saved_entities_sensor(waterlogged));
    fixture.set({1, 6, 1}, testing::block("voxelmoor:redstone_lamp", {{"lit", "false"}}));
    LoadedGame game = game_over(fixture);
    VibrationListener listener;
    // The source lies 4 blocks from the sensor's centre along x, from 5.5 to 1.5, in keeping with
    // the stored distance of 4. With a delay of 1 the vibration arrives within the single delivery
    // call below.
    listener.event = Vibration{"voxelmoor:step", {5.5, 5.5, 1.5}, std::nullopt, std::nullopt, 4.0f};
    listener.event_delay = 1;
    // The listener is entered by hand because the fixture has no saved block entity for it. Its
    // position goes into pending too, the set of sensors with a vibration still to handle, which
    // is empty again after the delivery.
    game.residency.sculk.sensors[{1, 5, 1}] = SensorListener{listener, 0, SensorVariant::Plain};
    game.residency.sculk.pending.insert({1, 5, 1});

    sculk_delivery::deliver_sculk_vibrations(game);
    const BlockState* now = game.world.world->block_state_ref_at(1, 5, 1);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->properties.at("power"), "8");  // 15 - floor(4 * 1.875)
    EXPECT_EQ(now->properties.at("sculk_sensor_phase"), "active");
    // The queue's key holds the due tick and its value the position. The entry falls due 30 ticks
    // after the present clock.
    const auto& ticks = game.scheduled.queues.sculk_sensor.queue;
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks.begin()->second.position, (IVec3{1, 5, 1}));
    EXPECT_EQ(ticks.begin()->first.due, frame_driver::tick_clock(game.driver) + 30);
    const BlockState* lamp = game.world.world->block_state_ref_at(1, 6, 1);
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->properties.at("lit"), "true") << "the sensor's neighbours are updated";
    EXPECT_EQ(game.queues.sound_events.take().size(), waterlogged ? 0u : 1u);
    EXPECT_TRUE(game.residency.sculk.pending.empty());
    EXPECT_TRUE(game.residency.changed_chunks.contains({0, 0}));
  }
}

// Indexes two saved listeners, one on its sensor and one without a sensor block, then takes the
// first one's block away.
TEST(SculkIndex, SensorsAreIndexedOnceAndReplacedSensorsDetached) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.set({1, 5, 1}, saved_entities_sensor());
  const NbtTag candidate = Compound{{"game_event", str("voxelmoor:step")},
                                    {"distance", NbtTag{3.0f}},
                                    {"pos", list(TagId::Double, {NbtTag{4.5}, NbtTag{5.5}, NbtTag{1.5}})}};
  // The vibration is stored as a candidate in the listener's selector, not as an event already
  // travelling. That is enough to make the sensor pending once it is indexed.
  const auto sensor_entity = [&](std::int32_t x, std::string_view id) -> NbtTag {
    return Compound{
        {"id", str(id)},
        {"x", NbtTag{x}},
        {"y", NbtTag{5}},
        {"z", NbtTag{1}},
        {"listener",
         Compound{{"selector", Compound{{"tick", NbtTag{std::int64_t{-1}}}, {"event", candidate.clone()}}}}}};
  };
  // The second record stands where no sensor block is.
  const NbtTag entities = list(TagId::Compound, {sensor_entity(1, "voxelmoor:sculk_sensor"),
                                                 sensor_entity(2, "voxelmoor:calibrated_sculk_sensor")});
  // Block entities are stored as serialized NBT bytes, and they have to be in the fixture's world
  // before game_over builds the game from it.
  fixture.world().block_entities[{0, 0}] = BlockEntityData{
      BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(entities))};
  LoadedGame game = game_over(fixture);
  // Indexing a chunk again must have no effect. If the second call went through the records
  // afresh, the mismatch at [2, 5, 1] would be reported once more.
  index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, {0, 0});
  index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, {0, 0});
  EXPECT_EQ(game.messages.diagnostics,
            (std::vector<std::string>{"sculk listener at [2, 5, 1] disagrees with its block"}));
  EXPECT_EQ(game.residency.sculk.sensors.size(), 1u);
  EXPECT_EQ(game.residency.sculk.pending, (std::set<IVec3>{{1, 5, 1}}));

  // Stone replaces the sensor while its listener is still pending. After the delivery the listener
  // is gone from sensors and pending, its position is kept in detached, and the chunk counts as
  // changed.
  game.world_mut().set_block_state(1, 5, 1, game.blocks.stone);
  sculk_delivery::deliver_sculk_vibrations(game);
  EXPECT_TRUE(game.residency.sculk.sensors.empty());
  EXPECT_TRUE(game.residency.sculk.detached.contains({1, 5, 1}));
  EXPECT_TRUE(game.residency.changed_chunks.contains({0, 0}));
  EXPECT_TRUE(game.residency.sculk.pending.empty());
}

// Here the vibration is stored as the listener's event with a delay of 4, so it is already on its
// way. The chest listed ahead of the sensor has no listener and must be passed over without a
// diagnostic.
TEST(SculkIndex, TheGamesRulesIndexASavedSensorWithItsTravellingVibration) {
  WorldFixture fixture(chunks_around_origin(1));
  const BlockState sensor{"voxelmoor:sculk_sensor",
                          {{"sculk_sensor_phase", "inactive"}, {"power", "0"}, {"waterlogged", "false"}}};
  fixture.set({1, 5, 1}, sensor);
  const NbtTag vibration = Compound{{"game_event", str("voxelmoor:step")},
                                    {"distance", NbtTag{3.0f}},
                                    {"pos", list(TagId::Double, {NbtTag{4.5}, NbtTag{5.5}, NbtTag{1.5}})}};
  const NbtTag entities = list(
      TagId::Compound, {Compound{{"id", str("voxelmoor:chest")}, {"x", NbtTag{3}}, {"y", NbtTag{5}}, {"z", NbtTag{3}}},
                        Compound{{"id", str("voxelmoor:sculk_sensor")},
                                 {"x", NbtTag{1}},
                                 {"y", NbtTag{5}},
                                 {"z", NbtTag{1}},
                                 {"listener", Compound{{"event", vibration},
                                                       {"event_delay", NbtTag{4}},
                                                       {"selector", Compound{{"tick", NbtTag{std::int64_t{-1}}}}}}}}});
  fixture.world().block_entities[{0, 0}] = BlockEntityData{
      BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(entities))};
  LoadedGame game = game_over(fixture);
  // Forgets which chunks were indexed, so that the next call reads the records even if the chunk
  // was already marked when the game was built.
  game.residency.sculk.indexed_chunks.clear();
  index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, {0, 0});
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(game.messages.diagnostics.empty()) << game.messages.diagnostics.front();
  ASSERT_EQ(game.residency.sculk.sensors.size(), 1u);
  const SensorListener& indexed = game.residency.sculk.sensors.begin()->second;
  EXPECT_EQ(game.residency.sculk.sensors.begin()->first, (IVec3{1, 5, 1}));
  ASSERT_TRUE(indexed.listener.event);
  EXPECT_EQ(indexed.listener.event->game_event, "voxelmoor:step");
  // Indexing carries the remaining delay over unchanged; no tick has passed yet.
  EXPECT_EQ(indexed.listener.event_delay, 4);
  EXPECT_EQ(game.residency.sculk.pending, (std::set<IVec3>{{1, 5, 1}}));
}

// Walks through the refusals of the set-up calls on one game whose world has the single chunk 0,
// 0. Earlier calls leave state that later ones run into, so they cannot be reordered freely.
TEST(SpawnChunkSetUp, RestoreCallsRefuseWhatIsAlreadyThere) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  // Even an absent slot counts as a captured source, so the same call made again is refused.
  ASSERT_TRUE(spawn_chunks::set_poi_chunks(game.driver, game.world, game.residency, 0, 0, PoiSlot::absent()));
  EXPECT_EQ(saved_entities_error_of(
                spawn_chunks::set_poi_chunks(game.driver, game.world, game.residency, 0, 0, PoiSlot::absent())),
            "POI source was already captured or edited");
  EXPECT_EQ(saved_entities_error_of(
                spawn_chunks::set_poi_chunks(game.driver, game.world, game.residency, 1, 0, PoiSlot::absent())),
            "POI chunk has no loaded block chunk");
  // The slot is filed for chunk 0, 0 but its document says 0, 1.
  EXPECT_EQ(saved_entities_error_of(spawn_chunks::set_entity_chunks(game.driver, game.world, game.residency, 0, 0,
                                                                    saved_entities_entities_of(0, 1, {}))),
            "entity chunk position mismatch");

  // The same heightmaps are offered three times with one obstacle removed each time, which shows
  // the order of the checks: block tags first, then whether the columns are filled, then the
  // height bounds.
  SpawnHeightmaps partial;
  partial.min_y = game.world.min_y;
  partial.max_y = game.world.top;
  partial.columns[0].emplace();
  EXPECT_EQ(saved_entities_error_of(
                spawn_chunks::set_chunk_spawn_heightmaps(game.driver, game.world, game.heightmap, 0, 0, partial)),
            "heightmap tags are unavailable");
  HeightmapBlockTags tags;
  tags.block_ids = {"voxelmoor:air"};
  ASSERT_TRUE(spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap,
                                               Shared<HeightmapBlockTags>::make(tags)));
  EXPECT_EQ(saved_entities_error_of(
                spawn_chunks::set_chunk_spawn_heightmaps(game.driver, game.world, game.heightmap, 0, 0, partial)),
            "spawn heightmaps have not been primed");
  // Filling the remaining columns gets past the second check, and lowering min_y by 16 brings up
  // the third.
  for (auto& column : partial.columns) column.emplace();
  partial.min_y -= 16;
  EXPECT_EQ(saved_entities_error_of(
                spawn_chunks::set_chunk_spawn_heightmaps(game.driver, game.world, game.heightmap, 0, 0, partial)),
            "heightmap bounds differ from the dimension");

  // Type names are compared as written. A bare "lodestone" is Other, unlike the bare names in
  // BlockState, which gain the namespace.
  for (const auto& [type, expected] :
       std::vector<std::pair<std::string, PoiTypeClass>>{{"lodestone", PoiTypeClass::Other},
                                                         {"voxelmoor:lodestone", PoiTypeClass::Lodestone},
                                                         {"voxelmoor:home", PoiTypeClass::Known}}) {
    EXPECT_EQ(classify_poi_type(tarn::from_str(type)), expected) << type;
  }

  // The source world holds chunk 1, 0 alone, and the gravel at x = 16 stands in that chunk's first
  // column.
  WorldFixture source_fixture([] {
    testing::WorldSpec spec = chunks_around_origin(0);
    spec.min_chunk = spec.max_chunk = {1, 0};
    return spec;
  }());
  source_fixture.set({16, 1, 0}, "voxelmoor:gravel");
  const std::size_t states = game.states.size();
  ASSERT_TRUE(spawn_chunks::import_initial_spawn_chunks(SpawnChunkImport(game), 1, 0, source_fixture.world(),
                                                        EntitySlot::absent(), std::nullopt, std::nullopt));
  // Gravel is the one block state the game did not have yet. The states it shares with the source
  // are matched to existing entries, so the table grows by one and not by the source's whole list.
  EXPECT_EQ(game.states.size(), states + 1);
  // The heightmap behaviors keep one entry for each block state of the world, so an import that
  // adds a state has to extend both.
  EXPECT_EQ(game.heightmap.behaviors.size(), game.world.world->block_states.size());
  EXPECT_EQ(
      saved_entities_error_of(spawn_chunks::import_initial_spawn_chunks(
          SpawnChunkImport(game), 1, 0, source_fixture.world(), EntitySlot::absent(), std::nullopt, std::nullopt)),
      "initial spawn chunk is already loaded");
}

}  // namespace
}  // namespace loam
