#include "session/entities/entity_obstruction.h"

#include <gtest/gtest.h>

#include "session/game/player/spawn_obstruction.h"
#include "session/game/player/tests/spawn_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::BlockGameFixture;
using testing::Compound;
using testing::list;
using testing::str;

EntitySlot entities_of(std::int32_t x, std::int32_t z, std::vector<NbtTag> entities) {
  const TagId type = entities.empty() ? TagId::End : TagId::Compound;
  Compound root{{"Entities", list(type, std::move(entities))}};
  return EntitySlot::present(EntityChunk{Shared<NbtRoot>::make(NbtRoot{{}, root}), x, z});
}

NbtTag entity(std::string_view id) {
  return Compound{{"id", str(id)}, {"Pos", list(TagId::Double, {NbtTag(1.0), NbtTag(33.0), NbtTag(1.0)})}};
}

std::string entity_obstruction_error_of(const SpawnResult<void>& r) {
  return r ? std::string("clear") : r.error().error.to_string();
}
std::string entity_obstruction_error_of(const Result<bool>& r) {
  return r ? (*r ? "true" : "false") : r.error().to_string();
}

TEST(SpawnEntitiesClear, ChunkStatesInTheirOrder) {
  // Column x = 15, z = 0 reaches 13.2 to 17.8 and -1.8 to 2.8: chunks x 0 and 1, z -1 and 0.
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  auto& slots = game.residency.entity_slots;
  const auto reset = [&] {
    slots.clear();
    game.residency.entity_collision_cache.clear();
    for (const ChunkPos c : {ChunkPos{0, -1}, ChunkPos{1, -1}, ChunkPos{0, 0}, ChunkPos{1, 0}})
      slots.emplace(c, EntitySlot::absent());
  };

  reset();
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 15, 0)), "clear");
  EXPECT_TRUE(game.residency.entity_collision_cache.empty());

  reset();
  slots.erase(ChunkPos{1, -1});
  SpawnResult<void> missing = spawn_entities_clear(game.installed, game.residency, 15, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().missing, (ChunkPos{1, -1}));
  EXPECT_EQ(missing.error().error.to_string(), "respawn chunk at 1, -1 is not loaded");
  // Column 12 stays inside chunk 0.
  slots.erase(ChunkPos{1, 0});
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 12, 0)), "clear");

  reset();
  slots.insert_or_assign(ChunkPos{1, 0}, EntitySlot::wanted());
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 15, 0)),
            "entity chunk 1, 0 is unavailable");

  reset();
  slots.insert_or_assign(ChunkPos{0, 0}, entities_of(0, 0, {}));
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 15, 0)),
            "entity collision cache is unavailable");
  game.residency.entity_collision_cache.emplace(ChunkPos{0, 0}, std::nullopt);
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 15, 0)),
            "entity collision registry is unavailable");
  // The verdict is kept once computed.
  EXPECT_EQ(game.residency.entity_collision_cache.at(ChunkPos{0, 0}),
            std::optional<std::optional<std::string>>(std::string("entity collision registry is unavailable")));
  game.residency.entity_collision_cache.insert_or_assign(ChunkPos{0, 0}, std::optional<std::string>{});
  EXPECT_EQ(entity_obstruction_error_of(spawn_entities_clear(game.installed, game.residency, 15, 0)), "clear");
}

TEST(PlacementClearOfEntities, ThePlayerSimulatedEntitiesAndSavedOnes) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  spawn_test::prepare(game);
  replace_disk::DiskVerdicts verdicts;
  replace_disk::DiskContext disk{BlockReads(game), game.player, game.falling, game.residency, verdicts};
  game.player.position = {0.5, 32.0, 0.5};
  game.player.pose = Pose::Standing;

  game.player.game_mode = GameMode::Survival;
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{0, 32, 0})), "false");
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{0, 33, 0})), "false");
  // Touching only on a face: the feet rest on the cell below, the side on the next cell.
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{0, 31, 0})), "true");
  // Overlaps below the margin do not count.
  game.player.position = {0.8, 32.0, 0.5};
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{1, 32, 0})), "false");
  game.player.position = {0.7, 32.0, 0.5};
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{1, 32, 0})), "true");
  game.player.position = {0.5, 32.0, 0.5};
  game.player.game_mode = GameMode::Spectator;
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{0, 32, 0})), "true");

  // A chunk whose entities were not imported, and one with an entity the game does not simulate.
  game.player.game_mode = GameMode::Survival;
  game.residency.entity_slots.insert_or_assign(ChunkPos{1, 0}, EntitySlot::wanted());
  game.residency.entity_slots.insert_or_assign(ChunkPos{0, 1},
                                               entities_of(0, 1, {entity("voxelmoor:item"), entity("voxelmoor:pig")}));
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{14, 32, 2})),
            "disk entity collision information is incomplete");
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{5, 32, 14})),
            "entity may obstruct block placement");
  // The verdict stays with the disk even when the chunk changes.
  game.residency.entity_slots.insert_or_assign(ChunkPos{0, 1}, EntitySlot::absent());
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{5, 32, 14})),
            "entity may obstruct block placement");
  EXPECT_EQ(entity_obstruction_error_of(replace_disk::placement_clear_of_entities(disk, IVec3{5, 32, 5})), "true");
}

}  // namespace
}  // namespace loam
