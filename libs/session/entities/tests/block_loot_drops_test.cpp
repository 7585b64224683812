/*
 * Pins how rolled loot and container contents become item entities in an ItemStore: splitting into
 * fragments, spawn position, motion, random draws and failure reports. Several cases seed two
 * generators alike, hand one to the code and replay the expected draws on the other, then compare
 * states, so the number and order of draws is tested as strictly as the result. Entity identities
 * come from a separate source that store() makes repeatable. Later cases go one step back, to the
 * preflight and the roll that feed the spawner, and end with items being lifted onto a changed
 * block.
 */
#include "session/entities/block_loot_drops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/items/tests/item_test_support.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::checked_stack;

constexpr std::uint64_t kSeed = 12345;

LootDrop drop(std::string_view path, std::uint32_t count) {
  return LootDrop{ResourceId{"voxelmoor", std::string(path)}, count};
}

// Identities come from a fixed seed so two stores hand out the same entity randoms.
ItemStore store() {
  ItemStore core;
  // Fills the request with 1, 2, 3 and so on and reports success. The bytes depend on position
  // alone, so asking twice gives the same answer.
  core.system_random = [](std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    return true;
  };
  return core;
}

// Keeps the store's order, so a comparison checks the spawn order of fragments as well as their
// sizes.
std::vector<std::int32_t> counts(const ItemStore& core) {
  std::vector<std::int32_t> out;
  for (const ItemEntity& item : core.items) out.push_back(item.stack.count);
  return out;
}

// Gives the state a generator must reach after that many next_double() calls. Tests count in
// doubles rather than in raw generator steps.
Lcg48Random advanced(std::uint64_t seed, int doubles) {
  Lcg48Random random(seed);
  for (int i = 0; i < doubles; ++i) (void)random.next_double();
  return random;
}

TEST(BlockLootDrops, FragmentsFollowTheStackLimit) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  // Dirt splits at 64, so 150 becomes 64, 64 and 22. The unknown item does not resolve and splits
  // at 99, giving 99 and 51.
  const std::vector<LootDrop> drops = {drop("dirt", 150), drop("mystery_thing", 150), drop("stone", 0)};
  items::drop_block_loot(core, {4, 70, -3}, std::nullopt, drops, nullptr, true, random);
  EXPECT_EQ(counts(core), (std::vector<std::int32_t>{64, 64, 22, 99, 51}));
  for (std::size_t i = 0; i < core.items.size(); ++i) {
    const ItemEntity& item = core.items[i];
    EXPECT_EQ(item.stack.resolved(), i < 3) << i;
    EXPECT_EQ(item.pickup_delay, 10);
    EXPECT_EQ(item.health, 5);
    // Entity ids and section stamps both run on from 0 across the separate drops, in spawn order.
    EXPECT_EQ(item.entity_id, static_cast<std::int32_t>(i));
    EXPECT_EQ(item.section_stamp, i);
    EXPECT_EQ(item.motion[1], 0.2);
    // Block z -3 lies in chunk -1 because the division by 16 rounds down; truncation would give
    // chunk 0.
    EXPECT_EQ(item.trace_chunks, (std::set<ChunkPos>{{0, -1}}));
  }
  // The count-0 drop takes no draw: five fragments of three offsets each.
  EXPECT_EQ(random.state(), advanced(kSeed, 15).state());
}

TEST(BlockLootDrops, DrawsAreTakenWithDropsSwitchedOff) {
  struct Case {
    std::optional<DropFace> face;
    int doubles;
  };
  // 150 dirt makes three fragments. Without a face each takes three doubles, 3 * 3 = 9; with a
  // sideways face each takes four, 3 * 4 = 12.
  const Case cases[] = {{std::nullopt, 9}, {DropFace{{1, 0, 0}}, 12}};
  for (const Case& c : cases) {
    ItemStore core = store();
    Lcg48Random random(kSeed);
    const std::vector<LootDrop> drops = {drop("dirt", 150)};
    items::drop_block_loot(core, {0, 0, 0}, c.face, drops, nullptr, false, random);
    EXPECT_TRUE(core.items.empty());
    // The world random has to end in the same state whether or not items spawn, or later users of
    // it would diverge with the setting.
    EXPECT_EQ(random.state(), advanced(kSeed, c.doubles).state()) << c.doubles;
  }
}

TEST(BlockLootDrops, PositionsAndMotions) {
  // Out of the top face: x and z offsets and motions from the world random, y fixed.
  ItemStore core = store();
  Lcg48Random random(kSeed);
  const std::vector<LootDrop> drops = {drop("dirt", 1)};
  items::drop_block_loot(core, {10, 20, 30}, DropFace{{0, 1, 0}}, drops, nullptr, true, random);
  ASSERT_EQ(core.items.size(), 1u);
  // Replays the four draws in order: both offsets first, within a quarter block of the centre,
  // then both motions, within 0.1 of zero. Swapping any two would change the expected values.
  Lcg48Random replay(kSeed);
  const double ox = replay.next_double() * 0.5 - 0.25;
  const double oz = replay.next_double() * 0.5 - 0.25;
  const double mx = replay.next_double() * 0.2 - 0.1;
  const double mz = replay.next_double() * 0.2 - 0.1;
  const ItemEntity& up = core.items[0];
  // The y terms add up to 21.0, the top of the block at y 20, so the item starts level with that
  // face.
  EXPECT_EQ(up.position, (DVec3{10 + 0.5 + ox, 20 + 0.5 + 0.625 - 0.125, 30 + 0.5 + oz}));
  EXPECT_EQ(up.previous_position, up.position);
  EXPECT_EQ(up.motion, (DVec3{mx, 0.2, mz}));
  EXPECT_EQ(random.state(), replay.state());

  // Without a face the horizontal throw comes from the entity's own random, which moves on.
  ItemStore faceless = store();
  // The twin hands out the same first identity as the faceless store, which gives the test its own
  // copy of the generator the spawned entity starts with.
  ItemStore twin = store();
  Lcg48Random own = items::new_entity_identity(twin).random;
  items::drop_block_loot(faceless, {10, 20, 30}, std::nullopt, drops, nullptr, true, random);
  const double x = own.next_double() * 0.2 - 0.1;
  const double z = own.next_double() * 0.2 - 0.1;
  ASSERT_EQ(faceless.items.size(), 1u);
  EXPECT_EQ(faceless.items[0].motion, (DVec3{x, 0.2, z}));
  // The entity must keep the generator as it stands after the two throw draws, not as it was when
  // the identity was made.
  EXPECT_EQ(faceless.items[0].random.state(), own.state());
}

TEST(BlockLootDrops, FarPositionsStillSpawnWithoutChunks) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  const std::vector<LootDrop> drops = {drop("dirt", 1)};
  // The item is still added at this distance; it merely gets no trace chunks and is marked as not
  // intact.
  items::drop_block_loot(core, {30000600, 64, 0}, std::nullopt, drops, nullptr, true, random);
  ASSERT_EQ(core.items.size(), 1u);
  EXPECT_TRUE(core.items[0].trace_chunks.empty());
  EXPECT_FALSE(core.items[0].trace_intact);
}

TEST(BlockLootDrops, CompoundsTheItemPrototypeRefusesStopTheProgram) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  const std::vector<LootDrop> drops = {drop("no_such_item", 1)};
  // One compound for the one drop. Passing compounds matters: without them an unknown item spawns
  // as an unresolved stack, as in the first test, while here the spawner aborts. The death test
  // runs the call in a child process, so this process carries on.
  const std::vector<NbtTag> compounds = {NbtTag{NbtCompound{}}};
  EXPECT_DEATH(items::drop_block_loot(core, {0, 0, 0}, std::nullopt, drops, &compounds, true, random),
               "preflighted loot item");
}

TEST(BlockLootDrops, ScatteredContentsDrawForEveryEntry) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  std::vector<std::optional<ItemStack>> chest(27);
  // Slot 13 of 27 has 13 empty slots on either side, so draws skipped before or after the stack
  // would both show.
  chest[13] = checked_stack("voxelmoor:dirt", NbtTag{NbtCompound{}}, 5);
  items::scatter_container_contents(core, {1, 2, 3}, chest, random);
  ASSERT_EQ(core.items.size(), 1u);

  // Empty slots still take their three position doubles, 39 in all before the filled one.
  Lcg48Random replay = advanced(kSeed, 13 * 3);
  // The x and z offsets run from 0.125 up to 0.875 and y from 0 up to 0.75.
  const double px = 1 + replay.next_double() * 0.75 + 0.125;
  const double py = 2 + replay.next_double() * 0.75;
  const double pz = 3 + replay.next_double() * 0.75 + 0.125;
  // The size draw is taken even for a stack of 5, which is smaller than the least fragment size of
  // 10 and so comes out whole. The comparison cannot fail; consuming the draw is the point.
  EXPECT_GE(*replay.next_bounded(21) + 10, 10);
  // Six doubles belong to the spawned fragment, and the other 39 to the 13 empty slots after it.
  for (int i = 0; i < 6 + 13 * 3; ++i) (void)replay.next_double();
  EXPECT_EQ(random.state(), replay.state());
  const ItemEntity& item = core.items[0];
  EXPECT_EQ(item.position, (DVec3{px, py, pz}));
  EXPECT_EQ(item.stack.count, 5);
  EXPECT_EQ(item.pickup_delay, 0);
}

TEST(BlockLootDrops, LargeStacksScatterInFragmentsOfTenToThirty) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  const std::vector<std::optional<ItemStack>> chest = {checked_stack("voxelmoor:dirt", NbtTag{NbtCompound{}}, 64)};
  items::scatter_container_contents(core, {0, 0, 0}, chest, random);
  std::int32_t total = 0;
  for (const ItemEntity& item : core.items) {
    total += item.stack.count;
    // The last fragment is whatever remains and may be below 10: 64 can split as 30, 30 and 4.
    // Comparing addresses leaves it out of the lower bound.
    if (&item != &core.items.back()) {
      EXPECT_GE(item.stack.count, 10);
    }
    EXPECT_LE(item.stack.count, 30);
  }
  EXPECT_EQ(total, 64);
}

LootTable table_dropping(std::string_view path) { return testing::single_item_table("voxelmoor:" + std::string(path)); }

TEST(BlockLootDrops, PreflightRefusesWhatTheSpawnerWouldNotTake) {
  BlockLootTables tables;
  // The map is optional, so it has to be created before entries can go in.
  tables.blocks.emplace();
  // The table for a block id is found under the same namespace with "blocks/" in front of the
  // path.
  tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/stone"}, table_dropping("cobblestone"));
  tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/odd"}, table_dropping("no_such_item"));
  const NbtTag none{NbtCompound{}};
  EXPECT_TRUE(items::check_block_loot("voxelmoor:stone", none, &tables));
  // The compound decoding already refuses what the item prototype refuses, before the preflight's own
  // check: either way the table never reaches the spawner.
  EXPECT_FALSE(items::check_block_loot("voxelmoor:odd", none, &tables));
  // A null table set is reported as an error by the preflight, and further down by the roll as
  // well, in the same words.
  const Result<void> missing = items::check_block_loot("voxelmoor:stone", none, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "block loot table unavailable");

  Lcg48Random random(kSeed);
  RandomSourceOf<Lcg48Random> source(random);
  const Result<RolledBlockLoot> rolled =
      items::roll_block_loot_with_tool("voxelmoor:stone", std::nullopt, nullptr, false, none, &tables, source);
  ASSERT_TRUE(rolled) << rolled.error().to_string();
  ASSERT_EQ(rolled->drops.size(), 1u);
  EXPECT_EQ(rolled->drops[0].item.path, "cobblestone");
  // Compounds run parallel to the drops, one for each.
  EXPECT_EQ(rolled->compounds.size(), 1u);
  const Result<RolledBlockLoot> no_tables =
      items::roll_block_loot_with_tool("voxelmoor:stone", std::nullopt, nullptr, false, none, nullptr, source);
  ASSERT_FALSE(no_tables);
  EXPECT_EQ(no_tables.error().to_string(), "block loot table unavailable");
}

TEST(BlockLootDrops, UnsequencedRollsReportFailuresOnOneLine) {
  BlockLootTables tables;
  tables.blocks.emplace();
  tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/stone"}, table_dropping("cobblestone"));
  const ItemStack pickaxe = checked_stack("voxelmoor:wooden_pickaxe", NbtTag{NbtCompound{}});
  ItemStore core = store();
  items::roll_and_drop_block_loot(core, {0, 64, 0}, "voxelmoor:stone", &pickaxe, GameMode::Survival, true, &tables,
                                  std::nullopt, std::nullopt);
  ASSERT_EQ(core.items.size(), 1u);
  EXPECT_EQ(core.items[0].stack.id, "voxelmoor:cobblestone");
  // The bare hand is not correct for stone, creative mode drops nothing.
  items::roll_and_drop_block_loot(core, {0, 64, 0}, "voxelmoor:stone", nullptr, GameMode::Survival, true, &tables,
                                  std::nullopt, std::nullopt);
  items::roll_and_drop_block_loot(core, {0, 64, 0}, "voxelmoor:stone", &pickaxe, GameMode::Creative, true, &tables,
                                  std::nullopt, std::nullopt);
  // Still the one cobblestone from the first call; the store is shared by the whole test, so any
  // extra drop would show here.
  EXPECT_EQ(core.items.size(), 1u);

  // Stone slabs have a class but no table here.
  ::testing::internal::CaptureStderr();
  items::roll_and_drop_block_loot(core, {0, 64, 0}, "voxelmoor:stone_slab", &pickaxe, GameMode::Survival, true, &tables,
                                  std::nullopt, std::nullopt);
  items::drop_block_loot_for_change(core, {0, 64, 0}, "voxelmoor:gravel", true, &tables);
  // Both entry points write one line per failed block, in call order, and go on without spawning
  // or aborting.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "unsupported loot for voxelmoor:stone_slab: block loot table is not supported or was not loaded\n"
            "unsupported loot for voxelmoor:gravel: block loot table is not supported or was not loaded\n");
  EXPECT_EQ(core.items.size(), 1u);
}

TEST(BlockLootDrops, SmallEntitiesRiseOntoAChangedBlock) {
  ItemStore core = store();
  Lcg48Random random(kSeed);
  const std::vector<LootDrop> drops = {drop("dirt", 3)};
  items::drop_block_loot(core, {0, 70, 0}, std::nullopt, drops, nullptr, true, random);
  // Block x 40 is in chunk 2, which the resident set below leaves out.
  items::drop_block_loot(core, {40, 70, 0}, std::nullopt, drops, nullptr, true, random);
  ASSERT_EQ(core.items.size(), 2u);
  // Both items are sunk 0.05 into the block at y 63, whose top is at 64. The positions are set
  // directly, so the section stamps stay as they were at spawn.
  core.items[0].position = {0.5, 63.95, 0.5};
  core.items[1].position = {40.5, 63.95, 0.5};
  core.resident_chunks = std::set<ChunkPos>{{0, 0}};
  const std::uint64_t stamp = core.next_section_stamp;
  items::push_small_entities_up(core, {0, 63, 0});
  EXPECT_DOUBLE_EQ(core.items[0].position[1], 64.0);
  // The previous position moves along with the current one, so no movement is left between the
  // two.
  EXPECT_EQ(core.items[0].previous_position, core.items[0].position);
  EXPECT_EQ(core.items[0].section_stamp, stamp);  // it rose into the next section
  EXPECT_EQ(core.next_section_stamp, stamp + 1);
  // Outside the resident chunks an item is left alone, even over the block.
  items::push_small_entities_up(core, {40, 63, 0});
  EXPECT_EQ(core.items[1].position[1], 63.95);
}

}  // namespace
}  // namespace loam
