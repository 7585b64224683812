#include "session/blocks/block_loot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/blocks/block_entities.h"
#include "session/game/loaded_game.h"
#include "testing/block_game_fixture.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::BlockGameFixture;

using testing::counted_table;
using testing::install_tables;

std::string text_of(const Error& error) { return error.to_string(); }

TEST(RollBlockLoot, TheWorldRandomAdvancesAtOnceAndTheStagedStateUndoesIt) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  // The fixture gets a table for stone alone, so the roll depends on nothing but this table and
  // the world random.
  install_tables(game, {{"blocks/stone", counted_table("voxelmoor:cobblestone")}});
  const std::uint64_t before = game.randoms.world_random.state();

  Result<BlockLootRoll> roll = game.roll_block_loot(fixture.id("voxelmoor:stone"), std::nullopt, false);
  ASSERT_TRUE(roll) << text_of(roll.error());
  ASSERT_EQ(roll->stacks.size(), 1u);
  EXPECT_EQ(roll->stacks[0].id, "voxelmoor:cobblestone");
  EXPECT_TRUE(roll->stacks[0].resolved());
  // Kept for the end of the test: the repeated roll must land on this same state, which shows that
  // it used the same draws.
  const std::uint64_t after = game.randoms.world_random.state();
  EXPECT_NE(after, before);

  // The staged state is moved out of the roll, but its stacks stay valid and are compared with the
  // second roll below.
  game.restore_staged_random(std::move(roll->staged));
  EXPECT_EQ(game.randoms.world_random.state(), before);
  // A second roll from the restored state is the same roll.
  Result<BlockLootRoll> again = game.roll_block_loot(fixture.id("voxelmoor:stone"), std::nullopt, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->stacks, roll->stacks);
  EXPECT_EQ(game.randoms.world_random.state(), after);
}

TEST(RollBlockLoot, FailuresLeaveEveryRandomStateAlone) {
  struct Case {
    std::string name;
    bool tables = true;
    std::string block;
    // Only a part of the error text, as the check searches for it inside the whole message.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no tables", false, "voxelmoor:stone", "block loot table unavailable"},
      {"no table for the block", true, "voxelmoor:dirt", "block loot table unavailable"},
      {"sequence without world sequences", true, "voxelmoor:gravel", "world random sequences unavailable"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that tables removed by one case are not missing in the next.
    BlockGameFixture fixture;
    LoadedGame& game = fixture.game();
    if (c.tables) {
      install_tables(game, {{"blocks/stone", counted_table("voxelmoor:cobblestone")},
                            {"blocks/gravel", counted_table("voxelmoor:flint", ResourceId{"voxelmoor", "gravel"})}});
    } else {
      game.installed.block_loot_tables.reset();
    }
    const std::uint64_t before = game.randoms.world_random.state();
    Result<BlockLootRoll> roll = game.roll_block_loot(fixture.id(c.block), std::nullopt, false);
    ASSERT_FALSE(roll) << c.name;
    EXPECT_NE(text_of(roll.error()).find(c.message), std::string::npos) << c.name << ": " << text_of(roll.error());
    // A failed roll returns no staged state to restore, so it must itself leave the world random
    // where it was.
    EXPECT_EQ(game.randoms.world_random.state(), before) << c.name;
  }
}

// A table with a sequence draws from that sequence and not from the world random. The roll stores
// the advanced sequence as an overlay entry, and since there was none before, restoring must erase
// it rather than write an old value back.
TEST(RollBlockLoot, ASequenceRollStoresAtOnceAndRestoringRemovesTheNewEntry) {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  install_tables(game, {{"blocks/gravel", counted_table("voxelmoor:flint", ResourceId{"voxelmoor", "gravel"})}});
  // Starts with no stored sequences, so the single overlay entry seen later can only come from the
  // roll.
  ASSERT_TRUE(game.set_random_sequences(42, RandomSequences{}));
  const std::uint64_t world_before = game.randoms.world_random.state();

  Result<BlockLootRoll> roll = game.roll_block_loot(fixture.id("voxelmoor:gravel"), std::nullopt, false);
  ASSERT_TRUE(roll) << text_of(roll.error());
  const RandomSequences& sequences = (*game.setup.random_sequences)->first;
  EXPECT_EQ(sequences.overlay.size(), 1u);
  EXPECT_EQ(game.randoms.world_random.state(), world_before);

  game.restore_staged_random(std::move(roll->staged));
  EXPECT_TRUE((*game.setup.random_sequences)->first.overlay.empty());
}

TEST(RollBlockLootDeathTest, RestoringASequenceWithoutSequencesIsABrokenInvariant) {
  BlockGameFixture fixture;
  // The change names a sequence, but this fixture never had sequences set, so there is nowhere to
  // restore it to and the process must abort with this message.
  EXPECT_DEATH(fixture.game().restore_staged_random(SequenceChange{DimensionId{"voxelmoor", "x"}, std::nullopt}),
               "staged random sequence has a source");
}

// An axe, the right tool for chests and banners, in the selected slot.
void hold_axe(LoadedGame& game) {
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  inventory.main[inventory.selected_slot] = *ItemStack::make("voxelmoor:iron_axe", 1, 1, NbtTag{NbtCompound{}});
}

// The block entity roll answers from a script.
class ChestLoot final : public LootServices {
 public:
  // One entry for each call, holding all the slots passed, empty ones included, so an index here
  // is the chest's slot number.
  std::vector<std::vector<std::optional<ItemStack>>> scattered;
  // One entry for each call, not for each stack: a size of 1 means loot was dropped once.
  std::vector<std::vector<ItemStack>> dropped;
  std::vector<NbtTag> rolled_components;
  std::uint32_t rolls_left = 100;  // rolls that succeed before they fail

  Result<void> check_block_loot(const LoadedGame&, std::string_view, const NbtTag&) override { return {}; }
  Result<std::vector<ItemStack>> roll_block_loot_with_tool(const LoadedGame&, std::string_view name, BlockStateId,
                                                           const std::optional<ItemStack>&, bool,
                                                           const NbtTag& components, const BlockLootTables&,
                                                           RandomSource& random) override {
    // Recorded before the failure test, so a roll that fails leaves its components here too.
    rolled_components.push_back(components.clone());
    if (rolls_left == 0) return fail("loot changed");
    --rolls_left;
    // Exactly one draw for each successful roll. ARightToolDropsTheChestItemOnceFromTheFinalRoll
    // counts on this when it works out the expected random state.
    random.next_float();
    // The item takes the block's name as its id, so a broken chest yields "voxelmoor:chest"
    // whatever the installed table says.
    return std::vector<ItemStack>{*ItemStack::new_unresolved(std::string(name), 1, NbtTag{NbtCompound{}})};
  }
  void drop_block_loot(LoadedGame&, const IVec3&, std::optional<IVec3>, std::vector<ItemStack> stacks) override {
    dropped.push_back(std::move(stacks));
  }
  void scatter_container_contents(LoadedGame&, const IVec3&, std::span<const std::optional<ItemStack>> slots) override {
    scattered.emplace_back(slots.begin(), slots.end());
  }
};

// Gives all three properties, so results can be compared as whole states; the facing matters only
// to the test that breaks the pair.
BlockState block_loot_chest(std::string type, std::string facing = "north") {
  return BlockState{"voxelmoor:chest", {{"facing", facing}, {"type", type}, {"waterlogged", "false"}}};
}

ItemStack block_loot_stack_of(std::string id, std::int32_t count) {
  return *ItemStack::new_unresolved(std::move(id), count, NbtTag{NbtCompound{}});
}

// A double chest placed in play at (4, 40, 4) (right) and (3, 40, 4) (left), facing north, with an
// axe in hand.
struct ChestWorld {
  BlockGameFixture fixture;
  // Not owned: the game's loot services hold the object, so the pointer is valid only while they
  // are not replaced.
  ChestLoot* loot = nullptr;
  IVec3 right{4, 40, 4};
  IVec3 left{3, 40, 4};

  ChestWorld() {
    LoadedGame& game = fixture.game();
    install_tables(game, {{"blocks/chest", counted_table("voxelmoor:chest")}});
    game.world_mut().set_block_state(right.x, right.y, right.z, fixture.id(block_loot_chest("right")));
    game.world_mut().set_block_state(left.x, left.y, left.z, fixture.id(block_loot_chest("left")));
    // Both halves get an item record and count as placed in play, which is why breaking one must
    // not list it as a destroyed saved chest.
    for (const IVec3& p : {right, left}) {
      Result<SavedChest> record = saved_chest::read_items("voxelmoor:chest", p, nullptr, nullptr);
      EXPECT_TRUE(record) << text_of(record.error());
      game.chest_records.emplace(p, std::move(*record));
      game.placed_chests.insert(p);
    }
    // Only slot 0 of the right half is filled, so scattered apples show that the broken half's own
    // slots were used.
    game.chest_records.at(right).items[0] = block_loot_stack_of("voxelmoor:apple", 3);
    game.changed_chest_chunks.insert(chunk_of(right));
    hold_axe(game);
    auto services = std::make_unique<ChestLoot>();
    // The pointer must be taken before the move, which leaves `services` empty.
    loot = services.get();
    game.services.loot_services = std::move(services);
  }
  LoadedGame& game() { return fixture.game(); }
};

TEST(DestroyChest, BreakingTheRightHalfInCreativeScattersItsSlotsAndLeavesTheLeftSingle) {
  ChestWorld w;
  LoadedGame& game = w.game();
  // Creative mode: the contents still scatter, but the chest itself gives no item.
  game.player.game_mode = 1;
  game.destroy_chest(w.right, game.block_at(w.right));

  EXPECT_EQ(w.fixture.state_at(w.right).name, "voxelmoor:air");
  // The remaining half must change its type, or it would still point to a partner that is gone.
  // Its facing and its record stay.
  EXPECT_EQ(w.fixture.state_at(w.left), block_loot_chest("single"));
  ASSERT_EQ(w.loot->scattered.size(), 1u);
  ASSERT_EQ(w.loot->scattered[0].size(), kSavedChestSlots);
  EXPECT_EQ(w.loot->scattered[0][0], block_loot_stack_of("voxelmoor:apple", 3));
  EXPECT_TRUE(w.loot->dropped.empty());  // no chest item in creative
  EXPECT_FALSE(game.chest_records.contains(w.right));
  EXPECT_TRUE(game.chest_records.contains(w.left));
  EXPECT_FALSE(game.placed_chests.contains(w.right));
  EXPECT_FALSE(game.destroyed_saved_chests.contains(w.right));  // it was placed in play
  EXPECT_FALSE(game.changed_chest_chunks.contains(chunk_of(w.right)));
}

// An attached container holds newer contents than the chest record, so breaking must write it back
// first. Otherwise the old apples would scatter and the edit would be lost.
TEST(DestroyChest, AnAttachedContainerIsWrittenBackBeforeTheChestBreaks) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = 1;
  // The screen was closed earlier in the tick; its container, with an edit, is still attached.
  std::vector<std::optional<ItemStack>> slots(2 * kSavedChestSlots);
  slots[1] = block_loot_stack_of("voxelmoor:stick", 5);
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  inventory.container = OpenContainer{slots, std::nullopt, w.left, std::nullopt, w.right};

  game.destroy_chest(w.right, game.block_at(w.right));
  EXPECT_FALSE(game.inventory->container);
  ASSERT_EQ(w.loot->scattered.size(), 1u);
  EXPECT_FALSE(w.loot->scattered[0][0]);  // the player had taken the apples
  EXPECT_EQ(w.loot->scattered[0][1], block_loot_stack_of("voxelmoor:stick", 5));
  game.close_chest();  // nothing left to close: no broken invariant
}

// By the time the final roll fails, the block is already air and the contents are scattered, so
// the break cannot be refused any more. The failure costs only the chest item and leaves a
// warning.
TEST(DestroyChest, AFinalRollThatFailsAfterTheChangeDropsNothingAndWarns) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = 0;
  w.loot->rolls_left = 1;  // the preflight succeeds, the final roll does not
  game.destroy_chest(w.right, game.block_at(w.right));

  EXPECT_EQ(w.fixture.state_at(w.right).name, "voxelmoor:air");
  EXPECT_EQ(w.loot->scattered.size(), 1u);
  EXPECT_TRUE(w.loot->dropped.empty());
  ASSERT_FALSE(game.warnings.empty());
  EXPECT_NE(game.warnings.back().find("block loot for voxelmoor:chest: "), std::string::npos);
}

TEST(DestroyChest, ARightToolDropsTheChestItemOnceFromTheFinalRoll) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = 0;
  const std::uint64_t before = game.randoms.world_random.state();
  game.destroy_chest(w.right, game.block_at(w.right));
  ASSERT_EQ(w.loot->dropped.size(), 1u);
  EXPECT_EQ(w.loot->dropped[0].at(0).id, "voxelmoor:chest");
  // The preflight's draw was undone; only the final roll's stays.
  Lcg48Random expected = Lcg48Random::from_state(before);
  // Two rolls with one draw each would leave the state two steps on; a single step proves that the
  // preflight's draw was put back.
  expected.next_float();
  EXPECT_EQ(game.randoms.world_random.state(), expected.state());
}

// Covers a refusal before any change: block, contents and record must all be as they were.
TEST(DestroyChest, RefusalsLeaveTheChestAsItWas) {
  ChestWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = 1;
  // The partner no longer points back: the break is refused.
  game.world_mut().set_block_state(w.left.x, w.left.y, w.left.z, w.fixture.id(block_loot_chest("left", "south")));
  game.destroy_chest(w.right, game.block_at(w.right));
  EXPECT_EQ(w.fixture.state_at(w.right), block_loot_chest("right"));
  EXPECT_TRUE(w.loot->scattered.empty());
  EXPECT_TRUE(game.chest_records.contains(w.right));
}

// A white banner at (6, 40, 6) with the right tool in hand; its block entity as `entity` gives it.
struct BannerWorld {
  BlockGameFixture fixture;
  ChestLoot* loot = nullptr;
  IVec3 at{6, 40, 6};
  // Filled in by the constructor, since the id comes from the fixture; the tests hand it to
  // destroy_banner as the state to break.
  BlockStateId banner = 0;

  BannerWorld() {
    LoadedGame& game = fixture.game();
    install_tables(game, {{"blocks/white_banner", counted_table("voxelmoor:white_banner")}});
    banner = fixture.id(BlockState{"voxelmoor:white_banner", {{"rotation", "0"}}});
    game.world_mut().set_block_state(at.x, at.y, at.z, banner);
    hold_axe(game);
    auto services = std::make_unique<ChestLoot>();
    loot = services.get();
    game.services.loot_services = std::move(services);
  }
  LoadedGame& game() { return fixture.game(); }

  // Carries its own position, which must match the block for a lookup by position to find it. The
  // name lets tests tell two versions of the entity apart.
  NbtTag entity(std::string_view name) const {
    return testing::Compound{{"id", testing::str("voxelmoor:banner")},
                             {"x", NbtTag{at.x}},
                             {"y", NbtTag{at.y}},
                             {"z", NbtTag{at.z}},
                             {"CustomName", testing::str(name)}};
  }
  // Encodes the entities as an NBT list in a byte buffer, the form in which a chunk's block
  // entities are held; an empty vector gives a chunk without any.
  static BlockEntityData record_of(std::vector<NbtTag> entities) {
    return BlockEntityData{BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(
                                                             testing::list(TagId::Compound, std::move(entities))))};
  }
};

// Removal must be remembered only for a banner that the save holds, as the save's record itself is
// not rewritten. A banner placed in play just loses its entry among the placed ones.
TEST(DestroyBanner, ASavedBannerIsRememberedAsRemovedAndAPlacedOneIsOnlyForgotten) {
  for (const bool placed : {false, true}) {
    BannerWorld w;
    LoadedGame& game = w.game();
    const NbtTag entity = w.entity("Flag");
    game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({entity.clone()});
    // The only difference between the two passes; the chunk record holds the banner in both.
    if (placed) game.changes.placed_banner_entities.emplace(w.at, entity.clone());

    game.destroy_banner(w.at, w.banner, true);
    EXPECT_EQ(w.fixture.state_at(w.at).name, "voxelmoor:air") << placed;
    EXPECT_EQ(w.loot->dropped.size(), 1u) << placed;
    EXPECT_TRUE(game.changes.placed_banner_entities.empty()) << placed;
    ASSERT_EQ(game.changes.removed_banner_entities.contains(w.at), !placed);
    if (!placed) {
      EXPECT_TRUE(block_entity_equal(game.changes.removed_banner_entities.at(w.at), entity));
    }
    // The current record no longer holds the banner; the save's record is left as it was.
    const ChunkPos chunk = chunk_of(w.at);
    // The outer value() asserts that the record could be read, and the inner nullopt says that no
    // banner is at the position.
    EXPECT_EQ(banner_block_entity_at(*game.world.world->chunk_block_entities(chunk), chunk.x, chunk.z, w.at).value(),
              std::nullopt);
    // Reads the saved map directly, past any override, so the banner must still be found there.
    EXPECT_TRUE(banner_block_entity_at(game.world.world->block_entities.at(chunk), chunk.x, chunk.z, w.at).value());
  }
}

// The override is the current record and wins over the saved one, so the banner's entity no longer
// equals the save's. The break is then refused with no loot, no removal entry and no random draw.
TEST(DestroyBanner, ABannerWhoseEntityDiffersFromTheSaveStaysPut) {
  BannerWorld w;
  LoadedGame& game = w.game();
  game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({w.entity("Saved")});
  game.world_mut().block_entity_overrides[chunk_of(w.at)] = BannerWorld::record_of({w.entity("Edited")});
  const std::uint64_t random_before = game.randoms.world_random.state();
  game.destroy_banner(w.at, w.banner, true);
  EXPECT_EQ(game.block_at(w.at), w.banner);
  EXPECT_TRUE(w.loot->dropped.empty());
  EXPECT_TRUE(game.changes.removed_banner_entities.empty());
  EXPECT_EQ(game.randoms.world_random.state(), random_before);
}

// The last argument is false for a break that no player made. Loot then drops even in creative
// mode, where a player's break gives none.
TEST(DestroyBanner, TheCascadeDropsLootInAnyModeAndABannerWithoutEntityDropsNoComponents) {
  BannerWorld w;
  LoadedGame& game = w.game();
  game.player.game_mode = 1;  // creative: a player's break would drop nothing
  // A readable record with no entities, which is a different case from a chunk that has no record.
  game.world_mut().block_entities[chunk_of(w.at)] = BannerWorld::record_of({});
  game.destroy_banner(w.at, w.banner, false);
  EXPECT_EQ(w.fixture.state_at(w.at).name, "voxelmoor:air");
  ASSERT_EQ(w.loot->dropped.size(), 1u);
  EXPECT_EQ(w.loot->dropped[0].at(0).id, "voxelmoor:white_banner");
  ASSERT_FALSE(w.loot->rolled_components.empty());
  // Checks the components of every recorded roll, so preflight and final roll must both get an
  // empty compound rather than some other tag.
  for (const NbtTag& components : w.loot->rolled_components) {
    ASSERT_NE(components.compound(), nullptr);
    EXPECT_TRUE(components.compound()->entries.empty());
  }
  // Without an entity in the save there is nothing to remember as removed.
  EXPECT_TRUE(game.changes.removed_banner_entities.empty());
}

}  // namespace
}  // namespace loam
