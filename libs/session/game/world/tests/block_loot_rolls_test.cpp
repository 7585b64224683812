/*
 * Checks loot rolls for broken blocks and the breaking of chests and banners that builds on them.
 * A roll advances the game's random state at once and hands back the earlier state, so a caller
 * can roll as a trial and then undo it. Breaking a chest or banner uses this: a preflight roll
 * shows that loot can be made, its draws are undone, the blocks change, and a final roll makes the
 * drop. The tests compare random states as well as blocks, records and item entities, because a
 * leftover draw would shift later random results.
 */
#include "session/game/world/block_loot_rolls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/records/block_loot.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/world/chest_opening.h"
#include "testing/block_game_fixture.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::BlockGameData;
using testing::BlockGameFixture;

using testing::counted_table;
using testing::install_tables;

std::string text_of(const Error& error) { return error.to_string(); }

// A break of the block at `at` with the game's own change and plan records, as the player's break builds them.
void destroy_chest_in(LoadedGame& game, const IVec3& at, BlockStateId id) {
  // Both contexts are named locals because the records are built from their writes() and reads()
  // and must not outlive them.
  BlockChangeContext change(game);
  BlockPlanContext plan(game);
  destroy_chest(BlockDestroyRecords(change.writes(), plan.reads(), game), at, id);
}
// by_player false stands for a banner broken by the cascade, which drops loot in creative too.
void destroy_banner_in(LoadedGame& game, const IVec3& at, BlockStateId id, bool by_player) {
  BlockChangeContext change(game);
  BlockPlanContext plan(game);
  destroy_banner(BlockDestroyRecords(change.writes(), plan.reads(), game), at, id, by_player);
}

// Rolls, undoes the roll, and rolls again. Equal stacks and an equal end state show that the undo
// restores the random source completely.
TEST(RollBlockLoot, TheWorldRandomAdvancesAtOnceAndTheStagedStateUndoesIt) {
  BlockGameFixture fixture(BlockGameData::with_loot({{"blocks/stone", counted_table("voxelmoor:cobblestone")}}));
  LoadedGame& game = fixture.game();
  const std::uint64_t before = game.randoms.world_random.state();

  Result<BlockLootRoll> roll =
      roll_block_loot(BlockLootContext(game), fixture.id("voxelmoor:stone"), std::nullopt, false);
  // The error text is streamed only when the check fails, so error() isn't read on a successful
  // result.
  ASSERT_TRUE(roll) << text_of(roll.error());
  ASSERT_EQ(roll->stacks.size(), 1u);
  EXPECT_EQ(roll->stacks[0].id, "voxelmoor:cobblestone");
  EXPECT_TRUE(roll->stacks[0].resolved());
  const std::uint64_t after = game.randoms.world_random.state();
  EXPECT_NE(after, before);

  // Only the staged state is moved out of the roll; its stacks stay intact for the comparison
  // below.
  restore_staged_random(game.setup, game.randoms, std::move(roll->staged));
  EXPECT_EQ(game.randoms.world_random.state(), before);
  // A second roll from the restored state is the same roll.
  Result<BlockLootRoll> again =
      roll_block_loot(BlockLootContext(game), fixture.id("voxelmoor:stone"), std::nullopt, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->stacks, roll->stacks);
  EXPECT_EQ(game.randoms.world_random.state(), after);
}

// Three ways to fail, each before anything is drawn: no tables at all, no table for this block,
// and a table that names a random sequence while the game has none.
TEST(RollBlockLoot, FailuresLeaveEveryRandomStateAlone) {
  struct Case {
    std::string name;
    bool tables = true;
    std::string block;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no tables", false, "voxelmoor:stone", "block loot table unavailable"},
      {"no table for the block", true, "voxelmoor:dirt", "block loot table unavailable"},
      {"sequence without world sequences", true, "voxelmoor:gravel", "world random sequences unavailable"},
  };
  for (const Case& c : cases) {
    BlockGameFixture fixture(BlockGameData::with_tables([&](WorldTables& t) {
      if (c.tables) {
        // Dirt is left out on purpose for the second case. Gravel's table names a sequence, which
        // this fixture doesn't have, so its roll can't start.
        install_tables(t, {{"blocks/stone", counted_table("voxelmoor:cobblestone")},
                           {"blocks/gravel", counted_table("voxelmoor:flint", ResourceId{"voxelmoor", "gravel"})}});
      } else {
        t.block_loot_tables.reset();
      }
    }));
    LoadedGame& game = fixture.game();
    const std::uint64_t before = game.randoms.world_random.state();
    Result<BlockLootRoll> roll = roll_block_loot(BlockLootContext(game), fixture.id(c.block), std::nullopt, false);
    ASSERT_FALSE(roll) << c.name;
    // Searches for the message as a part of the text, so any context around it doesn't matter.
    EXPECT_NE(text_of(roll.error()).find(c.message), std::string::npos) << c.name << ": " << text_of(roll.error());
    EXPECT_EQ(game.randoms.world_random.state(), before) << c.name;
  }
}

// A table with a named sequence draws from that sequence and not from the world random. The first
// use creates the entry, so undoing the roll has to remove it rather than set it back to an older
// state.
TEST(RollBlockLoot, ASequenceRollStoresAtOnceAndRestoringRemovesTheNewEntry) {
  BlockGameFixture fixture(BlockGameData::with_loot(
      {{"blocks/gravel", counted_table("voxelmoor:flint", ResourceId{"voxelmoor", "gravel"})}}));
  LoadedGame& game = fixture.game();
  // Starts with an empty set of sequences, so the one overlay entry counted below can only come
  // from this roll.
  ASSERT_TRUE(restore::set_random_sequences(game.driver, game.restores, game.setup, 42, RandomSequences{}));
  const std::uint64_t world_before = game.randoms.world_random.state();

  Result<BlockLootRoll> roll =
      roll_block_loot(BlockLootContext(game), fixture.id("voxelmoor:gravel"), std::nullopt, false);
  ASSERT_TRUE(roll) << text_of(roll.error());
  const RandomSequences& sequences = (*game.setup.random_sequences)->first;
  EXPECT_EQ(sequences.overlay.size(), 1u);
  // The world random must not move, or sequence loot would depend on everything else that draws
  // from it.
  EXPECT_EQ(game.randoms.world_random.state(), world_before);

  restore_staged_random(game.setup, game.randoms, std::move(roll->staged));
  // Looks the sequences up again through the setup, as the reference above was taken before the
  // restore.
  EXPECT_TRUE((*game.setup.random_sequences)->first.overlay.empty());
}

// The default fixture has no random sequences, so a staged sequence change has nowhere to go back
// to. That can't come from a real roll in this game, so it ends the process instead of returning
// an error.
TEST(RollBlockLootDeathTest, RestoringASequenceWithoutSequencesIsABrokenInvariant) {
  BlockGameFixture fixture;
  EXPECT_DEATH(restore_staged_random(fixture.game().setup, fixture.game().randoms,
                                     SequenceChange{DimensionId{"voxelmoor", "x"}, std::nullopt}),
               "staged random sequence has a source");
}

// An axe, the right tool for chests and banners, in the selected slot.
void hold_axe(LoadedGame& game) {
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  inventory.main[inventory.selected_slot] = *ItemStack::make("voxelmoor:iron_axe", 1, 1, NbtTag{NbtCompound{}});
}

// The game's own block-entity loot roll, except that every roll after the first `rolls_left` fails. With
// the game's rules a roll after a passed preflight gives the same answer; only a cut roll can fail it.
struct FailingRolls {
  // With 1 the preflight passes and the final roll fails. The count drops only for rolls that are
  // passed on.
  std::uint32_t rolls_left = 1;

  Result<std::vector<ItemStack>> operator()(const LoadedWorld& world, std::string_view name, BlockStateId state,
                                            const std::optional<ItemStack>& tool, bool player, const NbtTag& components,
                                            const BlockLootTables& tables, RandomSource& random) {
    if (rolls_left == 0) return fail("loot changed");
    --rolls_left;
    return roll_block_loot_with_tool(world, name, state, tool, player, components, tables, random);
  }
};

// The item entities the game holds, as (item, count) in spawn order.
std::vector<std::pair<std::string, std::int32_t>> spawned_stacks(const LoadedGame& game) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (const ItemEntity& item : game.items.items) out.emplace_back(item.stack.id, item.stack.count);
  return out;
}
// Counts item entities and not items: one stack of three apples counts as 1.
std::size_t spawned_count_of(const LoadedGame& game, std::string_view id) {
  std::size_t n = 0;
  for (const ItemEntity& item : game.items.items) n += item.stack.id == id ? 1 : 0;
  return n;
}

// Facing is a parameter so that a test can turn one half away and break the pair.
BlockState block_loot_chest(std::string type, std::string facing = "north") {
  return BlockState{"voxelmoor:chest", {{"facing", facing}, {"type", type}, {"waterlogged", "false"}}};
}

ItemStack block_loot_stack_of(std::string id, std::int32_t count) {
  return *ItemStack::new_unresolved(std::move(id), count, NbtTag{NbtCompound{}});
}

// A double chest placed in play at (4, 40, 4) (right) and (3, 40, 4) (left), facing north, with an
// axe in hand.
struct ChestWorld {
  BlockGameFixture fixture{BlockGameData::with_loot({{"blocks/chest", counted_table("voxelmoor:chest")}})};
  IVec3 right{4, 40, 4};
  IVec3 left{3, 40, 4};

  // The blocks are set straight in the world, which makes no chest records, so the records and the
  // placed marks are added by hand to match. Without them the halves would be blocks with no
  // contents to scatter.
  ChestWorld() {
    LoadedGame& game = fixture.game();
    game.world_mut().set_block_state(right.x, right.y, right.z, fixture.id(block_loot_chest("right")));
    game.world_mut().set_block_state(left.x, left.y, left.z, fixture.id(block_loot_chest("left")));
    for (const IVec3& p : {right, left}) {
      Result<SavedChest> record = saved_chest::read_items("voxelmoor:chest", p, nullptr, nullptr);
      EXPECT_TRUE(record) << text_of(record.error());
      game.chests.records.emplace(p, std::move(*record));
      // Marks the chest as placed in play. A break then has no saved chest to remember as
      // destroyed.
      game.chests.placed.insert(p);
    }
    game.chests.records.at(right).items[0] = block_loot_stack_of("voxelmoor:apple", 3);
    // Marks the chunk as changed, so that a test can see the break take the mark away.
    game.chests.changed_chunks.insert(chunk_of(right));
    hold_axe(game);
  }
  LoadedGame& game() { return fixture.game(); }
};

// The right half breaks alone. Its contents scatter and its records go, while the left half stays,
// becomes a single chest and keeps its own record.
TEST(DestroyChest, BreakingTheRightHalfInCreativeScattersItsSlotsAndLeavesTheLeftSingle) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = GameMode::Creative;
  destroy_chest_in(game, w.right, BlockReads(game).block_at(w.right));

  EXPECT_EQ(w.fixture.state_at(w.right).name, "voxelmoor:air");
  EXPECT_EQ(w.fixture.state_at(w.left), block_loot_chest("single"));
  // The right half's one stack scatters; there is no chest item in creative.
  EXPECT_EQ(spawned_stacks(game), (std::vector<std::pair<std::string, std::int32_t>>{{"voxelmoor:apple", 3}}));
  EXPECT_FALSE(game.chests.records.contains(w.right));
  EXPECT_TRUE(game.chests.records.contains(w.left));
  EXPECT_FALSE(game.chests.placed.contains(w.right));
  // destroyed_saved is for chests that came with the save; one placed in play is simply forgotten.
  EXPECT_FALSE(game.chests.destroyed_saved.contains(w.right));  // it was placed in play
  EXPECT_FALSE(game.chests.changed_chunks.contains(chunk_of(w.right)));
}

// The open container is newer than the chest records. Unless it is written back first, the break
// would scatter the old three apples and lose the sticks.
TEST(DestroyChest, AnAttachedContainerIsWrittenBackBeforeTheChestBreaks) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = GameMode::Creative;
  // The screen was closed earlier in the tick; its container, with an edit, is still attached.
  std::vector<std::optional<ItemStack>> slots(2 * kSavedChestSlots);
  // Slot 1 lies in the first half of the joined slots, which belongs to the right chest, so the
  // sticks scatter when that half breaks. Slot 0 is left empty and overwrites the apples in the
  // record.
  slots[1] = block_loot_stack_of("voxelmoor:stick", 5);
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  // The container names the positions of both halves, so closing it can split the slots between
  // their two records.
  inventory.container = OpenContainer{slots, std::nullopt, w.left, std::nullopt, w.right};

  destroy_chest_in(game, w.right, BlockReads(game).block_at(w.right));
  // The break also detaches the container, so its slots can't be written into a chest that no
  // longer exists.
  EXPECT_FALSE(game.inventory->container);
  // The player had taken the apples and left five sticks.
  EXPECT_EQ(spawned_stacks(game), (std::vector<std::pair<std::string, std::int32_t>>{{"voxelmoor:stick", 5}}));
  chest_access::close_chest(
      ChestAccessRecords(BlockChangeContext(game).writes(), game));  // nothing left to close: no broken invariant
}

// By the time the final roll fails the block is gone and its contents are out, so the break isn't
// taken back. Only the chest item is missing, and a warning says so.
TEST(DestroyChest, AFinalRollThatFailsAfterTheChangeDropsNothingAndWarns) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = GameMode::Survival;
  // Replaces the block-entity roll in the game's rules. Its single allowed roll is used up by the
  // preflight.
  game.loot_rolls.block_entity = FailingRolls{};  // the preflight succeeds, the final roll does not
  destroy_chest_in(game, w.right, BlockReads(game).block_at(w.right));

  EXPECT_EQ(w.fixture.state_at(w.right).name, "voxelmoor:air");
  EXPECT_EQ(spawned_stacks(game), (std::vector<std::pair<std::string, std::int32_t>>{{"voxelmoor:apple", 3}}));
  ASSERT_FALSE(game.messages.warnings.empty());
  // Checks only the prefix that names the block; the reason of the failed roll follows it.
  EXPECT_NE(game.messages.warnings.back().find("block loot for voxelmoor:chest: "), std::string::npos);
}

// Compares a survival break with a creative twin that starts from the same random state. The twin
// draws for the scatter only, then makes one roll and one drop by hand. Equal end states prove
// that the survival break kept no draws from its preflight.
TEST(DestroyChest, ARightToolDropsTheChestItemOnceFromTheFinalRoll) {
  // Broken in creative, only the scatter draws from the world random.
  ChestWorld creative;
  creative.game().randoms.world_random = Lcg48Random(77);
  creative.game().player.game_mode = GameMode::Creative;
  destroy_chest_in(creative.game(), creative.right, BlockReads(creative.game()).block_at(creative.right));

  ChestWorld w;
  LoadedGame& game = w.game();
  // Must be the same seed as the twin's and be set after the world is built, so both start their
  // break from the same state.
  game.randoms.world_random = Lcg48Random(77);
  game.player.game_mode = GameMode::Survival;
  destroy_chest_in(game, w.right, BlockReads(game).block_at(w.right));
  EXPECT_EQ(spawned_count_of(game, "voxelmoor:chest"), 1u);
  // The three apples come out as one stack, so this is one entity.
  EXPECT_EQ(spawned_count_of(game, "voxelmoor:apple"), 1u);
  // The preflight's draws were undone: after the scatter's draws only one roll and its drop stay.
  LoadedGame& twin = creative.game();
  // The staged state is not restored here, so the draws of this roll stay in the twin, as those of
  // the final roll do in the game.
  Result<BlockLootRoll> roll =
      roll_block_entity_loot(BlockLootContext(twin), "voxelmoor:chest", creative.fixture.id(block_loot_chest("right")),
                             std::nullopt, true, NbtTag{NbtCompound{}});
  ASSERT_TRUE(roll) << text_of(roll.error());
  // Dropping draws from the random too, so it has to be repeated on the twin before the states are
  // compared.
  drop_block_loot(BlockLootContext(twin), w.right, std::nullopt, std::move(roll->stacks));
  EXPECT_EQ(game.randoms.world_random.state(), twin.randoms.world_random.state());
}

// A half may break only if its partner is the matching half with the same facing. The check comes
// before any change, so a refusal leaves block, record and items alone.
TEST(DestroyChest, RefusalsLeaveTheChestAsItWas) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = GameMode::Creative;
  // The partner no longer points back: the break is refused.
  game.world_mut().set_block_state(w.left.x, w.left.y, w.left.z, w.fixture.id(block_loot_chest("left", "south")));
  destroy_chest_in(game, w.right, BlockReads(game).block_at(w.right));
  EXPECT_EQ(w.fixture.state_at(w.right), block_loot_chest("right"));
  EXPECT_TRUE(game.items.items.empty());
  EXPECT_TRUE(game.chests.records.contains(w.right));
}

// A white banner at (6, 40, 6) with the right tool in hand; its block entity as `entity` gives it.
struct BannerWorld {
  BlockGameFixture fixture{
      BlockGameData::with_loot({{"blocks/white_banner", counted_table("voxelmoor:white_banner")}})};
  IVec3 at{6, 40, 6};
  BlockStateId banner = 0;

  // As with the chests, the block is set straight in the world. No block entity comes with it, so
  // each test adds the records it needs.
  BannerWorld() {
    LoadedGame& game = fixture.game();
    banner = fixture.id(BlockState{"voxelmoor:white_banner", {{"rotation", "0"}}});
    game.world_mut().set_block_state(at.x, at.y, at.z, banner);
    hold_axe(game);
  }
  LoadedGame& game() { return fixture.game(); }

  // The coordinates in the entity are the banner's own, as a banner is looked up in its chunk's
  // record by position.
  NbtTag entity(std::string_view name) const {
    return testing::Compound{{"id", testing::str("voxelmoor:banner")},
                             {"x", NbtTag{at.x}},
                             {"y", NbtTag{at.y}},
                             {"z", NbtTag{at.z}},
                             {"CustomName", testing::str(name)}};
  }
  // Encodes the entities as NBT bytes of a list of compounds, the form a chunk's record has in
  // these tests. An empty list gives a chunk with a record but no entities.
  static BlockEntityData record_of(std::vector<NbtTag> entities) {
    return BlockEntityData{BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(
                                                             testing::list(TagId::Compound, std::move(entities))))};
  }
};

// The same banner is broken twice, once as part of the save and once marked as placed in play. A
// saved one must be remembered as removed, while for a placed one dropping its entry is enough.
TEST(DestroyBanner, ASavedBannerIsRememberedAsRemovedAndAPlacedOneIsOnlyForgotten) {
  for (const bool placed : {false, true}) {
    BannerWorld w;
    LoadedGame& game = w.game();
    const NbtTag entity = w.entity("Flag");
    // Stores a clone, because the original is compared with the remembered entity further down.
    game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({entity.clone()});
    if (placed) game.changes.placed_banner_entities.emplace(w.at, entity.clone());

    destroy_banner_in(game, w.at, w.banner, true);
    EXPECT_EQ(w.fixture.state_at(w.at).name, "voxelmoor:air") << placed;
    EXPECT_EQ(spawned_count_of(game, "voxelmoor:white_banner"), 1u) << placed;
    EXPECT_TRUE(game.changes.placed_banner_entities.empty()) << placed;
    // An ASSERT, so that the at() below can't throw on a missing entry.
    ASSERT_EQ(game.changes.removed_banner_entities.contains(w.at), !placed);
    if (!placed) {
      EXPECT_TRUE(block_entity_equal(game.changes.removed_banner_entities.at(w.at), entity));
    }
    // The current record no longer holds the banner; the save's record is left as it was.
    const ChunkPos chunk = chunk_of(w.at);
    // The outer value() is the lookup's success and the optional inside it is the banner, so this
    // says that the record was readable and holds no banner here.
    EXPECT_EQ(banner_block_entity_at(*game.world.world->chunk_block_entities(chunk), chunk.x, chunk.z, w.at).value(),
              std::nullopt);
    EXPECT_TRUE(banner_block_entity_at(game.world.world->block_entities.at(chunk), chunk.x, chunk.z, w.at).value());
  }
}

// The chunk's current record gives the banner another name than the save does. The break is then
// refused, and without a random draw, so a refusal can't shift later rolls.
TEST(DestroyBanner, ABannerWhoseEntityDiffersFromTheSaveStaysPut) {
  BannerWorld w;
  LoadedGame& game = w.game();
  game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({w.entity("Saved")});
  // The override takes the place of the saved record as the current one; the two differ only in
  // CustomName.
  game.world_mut().block_entity_overrides[chunk_of(w.at)] = BannerWorld::record_of({w.entity("Edited")});
  const std::uint64_t random_before = game.randoms.world_random.state();
  destroy_banner_in(game, w.at, w.banner, true);
  EXPECT_EQ(BlockReads(game).block_at(w.at), w.banner);
  EXPECT_TRUE(game.items.items.empty());
  EXPECT_TRUE(game.changes.removed_banner_entities.empty());
  EXPECT_EQ(game.randoms.world_random.state(), random_before);
}

// The cascade passes by_player false, so creative mode doesn't hold back the loot. The record is
// empty, so the drop has no entity to copy a name from and its components stay empty.
TEST(DestroyBanner, TheCascadeDropsLootInAnyModeAndABannerWithoutEntityDropsNoComponents) {
  BannerWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = GameMode::Creative;  // creative: a player's break would drop nothing
  game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({});
  destroy_banner_in(game, w.at, w.banner, false);
  EXPECT_EQ(w.fixture.state_at(w.at).name, "voxelmoor:air");
  ASSERT_EQ(game.items.items.size(), 1u);
  const ItemStack& dropped = game.items.items[0].stack;
  EXPECT_EQ(dropped.id, "voxelmoor:white_banner");
  // The next line follows this pointer, so the test has to stop here if the components aren't a
  // compound.
  ASSERT_NE(dropped.components.compound(), nullptr);
  EXPECT_TRUE(dropped.components.compound()->entries.empty());
  // Without an entity there is nothing to remember as removed.
  EXPECT_TRUE(game.changes.removed_banner_entities.empty());
}

}  // namespace
}  // namespace loam
