/*
 * Drives the block uses that act on a redstone ore, a lodestone and tillable dirt, on small
 * fixture worlds whose target sits at one fixed cell. The ore cases that change a block aim first
 * and then run the whole use, so they also show whether control goes on to placement. The compass
 * and hoe cases prepare the hands and call their handler directly. The hoe handler's answer has
 * two meanings to keep apart: false declines the use, while true takes it even if nothing changed.
 * Hoe cases vary one shared table entry through hooks, and the last test rolls interaction loot by
 * itself.
 */
#include <gtest/gtest.h>

#include "session/blocks/uses/block_use_tools.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/items/tests/item_test_support.h"
#include "testing/result_text.h"
#include "use_support.h"

namespace loam {
namespace {

using testing::block;
using testing::UseFixture;

// The cell above is written out as (0, 41, 0) in the tests, and the ring position as (0.5, 40.5,
// 0.5), so moving this block means changing those literals too.
constexpr IVec3 kBlockUseToolsBlock{0, 40, 0};
constexpr IVec3 kUp{0, 1, 0};

// A tool with its own tool component, which the tool check refuses.
NbtTag own_tool_component() { return testing::snbt("{'voxelmoor:tool':{rules:[]}}"); }

BlockState ore(std::string_view lit) { return block("voxelmoor:redstone_ore", {{"lit", lit}}); }

TEST(UseChainOnRedstoneOre, LightsItAndEndsTheUseUnlessABlockIsPlaced) {
  {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, ore("false")); });
    fx.aim(kBlockUseToolsBlock, kUp);
    fx.use();
    EXPECT_EQ(fx.at(kBlockUseToolsBlock), ore("true"));
    EXPECT_EQ(fx.game().player.hands.swinging_hand, HeldHand::Main);  // the ore ended the use
  }
  {
    // A lit ore stays as it is.
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, ore("true")); });
    // The epoch is compared as well as the return value because writing the same lit state again
    // would leave an equal block, which a state comparison could not tell from no write.
    const std::uint64_t changes = fx.game().world.change_epoch;
    EXPECT_FALSE(use_handlers::set_redstone_ore_lit(BlockChangeContext(fx.game()).writes(), kBlockUseToolsBlock, true));
    EXPECT_EQ(fx.game().world.change_epoch, changes);
  }
  {
    // Sneaking with a stack in hand skips the ore.
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, ore("false")); });
    // The stick matters as much as the sneaking: it is the stack in hand that lets a sneaking
    // player pass over the block's own use.
    fx.hold("voxelmoor:stick");
    fx.game().player.actions.sneaking = 1;
    fx.aim(kBlockUseToolsBlock, kUp);
    fx.use();
    EXPECT_EQ(fx.at(kBlockUseToolsBlock), ore("false"));
  }
  {
    // A placeable block item with room on the clicked face goes on to placement.
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, ore("false")); });
    fx.hold("voxelmoor:dirt", 4);
    fx.aim(kBlockUseToolsBlock, kUp);
    fx.use();
    // Both effects are expected from one use: the ore lights, and then the dirt still lands in the
    // cell above instead of the use ending at the ore.
    EXPECT_EQ(fx.at(kBlockUseToolsBlock), ore("true"));
    EXPECT_EQ(fx.at(IVec3{0, 41, 0}).name, "voxelmoor:dirt");
  }
}

TEST(UseCompassOnLodestone, BindsAndRingsTheLock) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, "voxelmoor:lodestone"); });
  // Set explicitly because the tracker stores the dimension next to the position, and the id is
  // read back below.
  fx.game().world_mut().dimension = "voxelmoor:overworld";
  // Two compasses make the split visible: 2 in the hand become 1 in the hand and 1 bound
  // elsewhere. A single one could not show that the rest stays unbound.
  fx.hold("voxelmoor:compass", 2);
  EXPECT_EQ(use_handlers::use_compass_on_lodestone(fx.game(), kBlockUseToolsBlock), ItemSlotKind::Main);
  // One compass of the two is bound and goes into the inventory; the other stays in the hand.
  EXPECT_EQ(fx.main()->count, 1);
  // The search covers the whole main inventory, so the test does not depend on which slot receives
  // the bound compass. The one left in the hand carries no tracker and is passed over.
  std::optional<LodestoneTracker> bound;
  for (const auto& cell : fx.game().inventory->main) {
    if (!cell || cell->id != "voxelmoor:compass") continue;
    if (const NbtTag* tracker = cell->components.compound_get("voxelmoor:lodestone_tracker"))
      bound = custom_tool::read_lodestone_tracker(*tracker);
  }
  // Stops the test here if no tracker was found or it has no target, since the lines below
  // dereference both.
  ASSERT_TRUE(bound && bound->target);
  EXPECT_EQ(bound->target->pos, kBlockUseToolsBlock);
  EXPECT_EQ(bound->target->dimension.to_string(), "voxelmoor:overworld");
  const std::vector<LodestoneSound> rings = fx.game().queues.lodestone_sounds.take();
  ASSERT_EQ(rings.size(), 1u);
  // The ring comes from the block's centre: (0, 40, 0) plus 0.5 on each axis gives (0.5, 40.5,
  // 0.5).
  EXPECT_EQ((std::array{rings[0].x, rings[0].y, rings[0].z}), (std::array{0.5, 40.5, 0.5}));
}

// Each row gives the hands, the lodestone state and the dimension, with the hand whose compass is
// expected to be bound, or nullopt for a decline. The first two rows differ only in the main hand:
// dirt there blocks the offhand compass, and an empty main hand lets it through with Offhand as
// the answer.
TEST(UseCompassOnLodestone, Declines) {
  const struct {
    const char* what;
    BlockState lodestone;
    const char* dimension;
    const char* main;  // nullptr: empty
    bool offhand_compass;
    std::optional<ItemSlotKind> answer;
  } cases[] = {
      {"offhand with dirt in the main hand", block("voxelmoor:lodestone"), "voxelmoor:overworld", "voxelmoor:dirt",
       true, std::nullopt},
      {"offhand with an empty main hand", block("voxelmoor:lodestone"), "voxelmoor:overworld", nullptr, true,
       ItemSlotKind::Offhand},
      {"a lodestone with a property", block("voxelmoor:lodestone", {{"x", "1"}}), "voxelmoor:overworld",
       "voxelmoor:compass", false, std::nullopt},
      {"a dimension that is no id", block("voxelmoor:lodestone"), "Not An Id", "voxelmoor:compass", false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlockUseToolsBlock, c.lodestone); });
    fx.game().world_mut().dimension = c.dimension;
    if (c.main) fx.hold(c.main);
    if (c.offhand_compass) fx.hold_offhand("voxelmoor:compass");
    EXPECT_EQ(use_handlers::use_compass_on_lodestone(fx.game(), kBlockUseToolsBlock), c.answer) << c.what;
    // The sound follows the answer exactly: one ring for a bound compass, none for a decline.
    EXPECT_EQ(fx.game().queues.lodestone_sounds.take().size(), c.answer ? 1u : 0u) << c.what;
  }
}

// Two hooks at different depths. `edit` changes the single entry before it is wrapped in the hoe's
// table; `change` sees the finished tables and can replace or remove what was installed. An empty
// hook is skipped.
struct TillingTables {
  std::function<void(TransformEntry&)> edit;
  std::function<void(WorldTables&)> change;
};

testing::BlockGameData tilling_data(const TillingTables& tables) {
  testing::BlockGameData data = testing::use_data();
  // Captures the hooks by value, because the stored function outlives this call and must not refer
  // to the caller's argument.
  data.tables = [tables](WorldTables& t) {
    TransformEntry entry;
    entry.provider = StateProvider{StateProvider::Kind::Simple, block("voxelmoor:farmland", {{"moisture", "0"}}), {}};
    entry.disallowed_faces = {"down"};
    entry.item_damage_per_use = 1;
    entry.update_from_neighbors = true;
    if (tables.edit) tables.edit(entry);
    t.tool_transformations[2] = Shared<BlockTransformer>::make(BlockTransformer{{entry}, {}});
    // Has to come after the hoe's table is set; run earlier, a hook that resets or replaces slot 2
    // would be overwritten by the default entry.
    if (tables.change) tables.change(t);
  };
  return data;
}

// A hoe in the main hand over dirt, with the hoe's table of `tilling_data`.
struct Tilling {
  UseFixture fx;
  explicit Tilling(const std::optional<BlockState>& above = std::nullopt, std::uint8_t mode = 0,
                   const TillingTables& tables = {})
      : fx(
            [&](testing::WorldFixture& w) {
              w.set(kBlockUseToolsBlock, "voxelmoor:dirt");
              if (above) w.set(IVec3{0, 41, 0}, *above);
            },
            tilling_data(tables)) {
    fx.mode(mode);
    fx.hold("voxelmoor:iron_hoe");
  }
  explicit Tilling(const TillingTables& tables) : Tilling(std::nullopt, 0, tables) {}
  // Passes the face straight to the handler, so no aiming is needed and a test can give a face
  // that no view could hit.
  bool apply(const IVec3& face = kUp) {
    return use_handlers::apply_use_transformation(fx.game(), kBlockUseToolsBlock, face);
  }
};

TEST(ApplyUseTransformation, TillsAndWears) {
  Tilling t;
  // Done before the successful use on the same fixture: the decline leaves dirt and an unworn hoe,
  // so the damage of 1 below comes from the second call alone.
  EXPECT_FALSE(t.apply(IVec3{0, -1, 0}));  // no entry tills from below
  EXPECT_EQ(t.fx.at(kBlockUseToolsBlock), block("voxelmoor:dirt"));
  ASSERT_TRUE(t.apply());
  EXPECT_EQ(t.fx.at(kBlockUseToolsBlock), block("voxelmoor:farmland", {{"moisture", "0"}}));
  EXPECT_EQ(t.fx.main_damage(), 1);
  EXPECT_EQ(t.fx.game().player.hands.main_hand.current, 0.0f);
}

TEST(ApplyUseTransformation, EveryProblemAfterAToolIsFoundTakesTheUseAndChangesNothing) {
  // Checks all three results together. The expected true is what separates these cases from a
  // decline, which also leaves the dirt and the hoe alone.
  const auto unchanged = [](Tilling& t, const char* what) {
    EXPECT_TRUE(t.apply()) << what;
    EXPECT_EQ(t.fx.at(kBlockUseToolsBlock), block("voxelmoor:dirt")) << what;
    EXPECT_EQ(t.fx.main_damage(), 0) << what;
  };
  {
    Tilling t(block("voxelmoor:stone"));
    unchanged(t, "a covering block above");
  }
  {
    Tilling t(TillingTables{{}, [](WorldTables& tables) { tables.tool_transformations[2].reset(); }});
    unchanged(t, "no hoe table");
  }
  {
    // A provider the game does not support.
    Tilling t(TillingTables{[](TransformEntry& entry) { entry.provider = StateProvider{}; }, {}});
    unchanged(t, "a table error");
  }
  {
    // The `std::get` relies on `tilling_data` having put a StateProvider in the entry before the
    // hook runs; with another alternative held it would throw.
    Tilling t(TillingTables{
        [](TransformEntry& entry) { std::get<StateProvider>(entry.provider).state = block("voxelmoor:lever"); }, {}});
    unchanged(t, "a result that is no block kind");
  }
  {
    // The installed tables hold no interaction table of that name.
    Tilling t(TillingTables{[](TransformEntry& entry) { entry.loot = ResourceId{"voxelmoor", "tilling"}; }, {}});
    unchanged(t, "interaction loot that does not apply");
  }
}

// A result that updates from its neighbours is refused for the grass-like blocks, whatever is above;
// without the update the same result is placed.
TEST(ApplyUseTransformation, AGrassLikeResultThatUpdatesFromItsNeighboursTakesTheUseAndChangesNothing) {
  for (const char* result : {"voxelmoor:grass_block", "voxelmoor:podzol", "voxelmoor:mycelium"}) {
    for (const bool updates : {true, false}) {
      Tilling t(TillingTables{[&](TransformEntry& entry) {
                                std::get<StateProvider>(entry.provider).state = block(result);
                                entry.update_from_neighbors = updates;
                              },
                              {}});
      // True is expected with and without the update, so only the block tells the two apart: dirt
      // remains when it is refused, the result appears when it is not.
      EXPECT_TRUE(t.apply()) << result;
      EXPECT_EQ(t.fx.at(kBlockUseToolsBlock), block(updates ? "voxelmoor:dirt" : result)) << result << updates;
    }
  }
}

TEST(ApplyUseTransformation, DeclinesWithoutATool) {
  Tilling t;
  t.fx.hold("voxelmoor:iron_hoe", 1, own_tool_component());
  EXPECT_FALSE(t.apply());
  // Puts a plain hoe back so that the next decline can only come from the face, which points along
  // two axes at once.
  t.fx.hold("voxelmoor:iron_hoe");
  EXPECT_FALSE(use_handlers::apply_use_transformation(t.fx.game(), kBlockUseToolsBlock, IVec3{1, 1, 0}));
  // A table with no entry.
  Tilling empty(TillingTables{
      {}, [](WorldTables& tables) { tables.tool_transformations[2] = Shared<BlockTransformer>::make(); }});
  // An empty table declines, whereas a table that is absent altogether takes the use, as the "no
  // hoe table" case above expects.
  EXPECT_FALSE(empty.apply());
}

TEST(ApplyUseTransformation, AnUnchangedResultStillRollsWearsAndSwings) {
  // The result equals the clicked dirt, so any effect seen must come from the loot, wear and swing
  // steps and not from a block change.
  const auto scraping = [](TransformEntry& entry) {
    std::get<StateProvider>(entry.provider).state = block("voxelmoor:dirt");
    entry.loot = ResourceId{"voxelmoor", "scraping"};
    entry.drop_at_clicked_face = true;
  };
  // The interaction table is missing from the installed tables, so the roll fails: taken, nothing.
  Tilling t(TillingTables{scraping, {}});
  const std::uint64_t unchanged = t.fx.game().world.change_epoch;
  EXPECT_TRUE(t.apply());
  EXPECT_TRUE(t.fx.dropped().empty());
  EXPECT_EQ(t.fx.main_damage(), 0);
  EXPECT_EQ(t.fx.game().world.change_epoch, unchanged);
  // With the table the same result drops its loot at the clicked face, wears and swings with no
  // block change.
  Tilling with_table(
      TillingTables{scraping, [](WorldTables& tables) {
                      // Works on a copy of the installed tables and then installs a new shared
                      // value, which keeps the other block loot in place and leaves the original
                      // shared object unedited.
                      BlockLootTables loot = **tables.block_loot_tables;
                      loot.interactions.emplace();
                      loot.interactions->emplace(ResourceId{"voxelmoor", "scraping"}, testing::seeds_table());
                      tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(loot));
                    }});
  const std::uint64_t changes = with_table.fx.game().world.change_epoch;
  // Starting from 1 makes the 0 read afterwards proof that the handler reset it.
  with_table.fx.game().player.hands.main_hand.current = 1.0f;
  EXPECT_TRUE(with_table.apply());
  // The drop is placed in the cell next to the clicked face: (0, 40, 0) plus the up face (0, 1, 0)
  // is (0, 41, 0).
  EXPECT_EQ(with_table.fx.dropped(),
            (std::vector<std::pair<IVec3, std::string>>{{IVec3{0, 41, 0}, "voxelmoor:wheat_seeds"}}));
  EXPECT_EQ(with_table.fx.main_damage(), 1);
  EXPECT_EQ(with_table.fx.game().world.change_epoch, changes);
  EXPECT_EQ(with_table.fx.game().player.hands.main_hand.current, 0.0f);
}

TEST(ApplyUseTransformation, CreativeNeverWears) {
  Tilling t(std::nullopt, 1);
  ASSERT_TRUE(t.apply());
  EXPECT_EQ(t.fx.at(kBlockUseToolsBlock).name, "voxelmoor:farmland");
  // The entry still asks for 1 damage per use; only the mode keeps the hoe unworn, while the block
  // changes as in survival.
  EXPECT_EQ(t.fx.main_damage(), 0);
}

TEST(InteractionLootRoll, NamesWhatIsMissing) {
  const ResourceId table{"voxelmoor", "tilling"};
  testing::BlockGameData data = testing::use_data();
  data.tables = [&](WorldTables& t) {
    BlockLootTables tables = **t.block_loot_tables;
    tables.interactions.emplace();
    // The table itself is found here. It names a random sequence, and that is where the roll
    // fails, so the error speaks of sequences and not of the table.
    tables.interactions->emplace(table, testing::seeds_table(ResourceId{"voxelmoor", "tools"}));
    t.block_loot_tables = Shared<BlockLootTables>::make(std::move(tables));
  };
  UseFixture fx({}, std::move(data));
  EXPECT_EQ(testing::error_of(use_handlers::interaction_loot_roll(BlockLootContext(fx.game()), table, ToolContext{},
                                                                  LootBlockState{})),
            "world random sequences unavailable");
  testing::BlockGameData without = testing::use_data();
  // Removes the whole set of block loot tables, so the roll fails before any sequence matters and
  // reports the other error.
  without.tables = [](WorldTables& t) { t.block_loot_tables.reset(); };
  UseFixture bare({}, std::move(without));
  EXPECT_EQ(testing::error_of(use_handlers::interaction_loot_roll(BlockLootContext(bare.game()), table, ToolContext{},
                                                                  LootBlockState{})),
            "block loot table unavailable");
}

}  // namespace
}  // namespace loam
