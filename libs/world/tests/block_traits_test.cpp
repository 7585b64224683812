/*
 * Pins what the classifier derives from a block name: its named block, group, family flags, colour
 * or wood, and the lists that other rules read. The tests are mostly tables of names with expected
 * answers, run through classify and compared one trait at a time. Near misses stand beside the
 * valid names, such as another namespace, a missing one or a longer word, because some traits need
 * an exact game name while others follow the spelling of the ending. A few tests compare two ways
 * of asking the same question, so that the classifier and the name rules can't drift apart.
 */
#include "world/block_traits.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/dye.h"
#include "core/wood.h"

namespace loam {
namespace {

using block_traits::classify;

TEST(BlockTraits, EveryNamedBlockClassifiesToItself) {
  // Holds views and not copies, so the paths must stay alive for the whole loop.
  std::set<std::string_view> paths;
  // Index 0 is left out. Other has no path, so it must lie outside this range, or the check for an
  // empty path would stop the test.
  for (std::size_t i = 1; i < kNamedBlockCount; ++i) {
    const auto block = static_cast<NamedBlock>(i);
    const std::string_view path = block_traits::named_path(block);
    // Fails for an enumerator that was added without its path. The assertion ends the test, as the
    // checks after it make no sense on an empty path.
    ASSERT_FALSE(path.empty()) << i;
    // insert reports false when the path is already in the set, which would mean that two
    // enumerators share one name.
    EXPECT_TRUE(paths.insert(path).second) << "listed twice: " << path;
    // The round trip from enumerator to path and back through the classifier has to end at the
    // same enumerator.
    EXPECT_EQ(classify("voxelmoor:" + std::string(path)).kind, block) << path;
    // Names are kept as read: without the namespace, or in another one, a name is no named block.
    EXPECT_EQ(classify(path).kind, NamedBlock::Other) << path;
    EXPECT_EQ(classify("other:" + std::string(path)).kind, NamedBlock::Other) << path;
  }
  EXPECT_EQ(block_traits::named_path(NamedBlock::Other), "");
  // The bare namespace leaves an empty path, which names no block.
  EXPECT_EQ(classify("voxelmoor:").kind, NamedBlock::Other);
  // The name test without a lookup answers exactly as the classifier does.
  for (std::string_view name : {"voxelmoor:torch", "voxelmoor:soul_torch", "mod:torch", "torch", "voxelmoor:torches",
                                "voxelmoor:wall_torch", "voxelmoor:", ""}) {
    // Other is tested too because its path is empty: a plain comparison of the namespace plus that
    // path would match "voxelmoor:".
    for (const NamedBlock block : {NamedBlock::Torch, NamedBlock::WallTorch, NamedBlock::Other}) {
      // is_named must answer false for Other whatever the name is. The classifier does report
      // Other for unknown names, so that case is taken out of the expected value first.
      EXPECT_EQ(block_traits::is_named(name, block), block != NamedBlock::Other && classify(name).is(block))
          << name << " " << block_traits::named_path(block);
    }
  }
  EXPECT_EQ(classify("").kind, NamedBlock::Other);
}

TEST(BlockTraits, GroupsOfNamedBlocks) {
  struct Case {
    std::string_view name;
    BlockFlag flag;
    bool expected;
  };
  // Flags that sound alike are kept apart. The bubble column is a water plant but no fluid block,
  // and water is the reverse. Frosted ice lacks the Ice flag although it belongs to the
  // SlipperyIce group, and blue ice has the flag but not the group. The grates need an exact name,
  // so "iron_copper_grate" fails despite its ending.
  const Case cases[] = {
      {"voxelmoor:air", BlockFlag::Air, true},
      {"voxelmoor:cave_air", BlockFlag::Air, true},
      {"voxelmoor:void_air", BlockFlag::Air, true},
      {"voxelmoor:water", BlockFlag::Air, false},
      {"air", BlockFlag::Air, false},
      {"voxelmoor:air_block", BlockFlag::Air, false},
      {"voxelmoor:chest", BlockFlag::Chest, true},
      {"voxelmoor:trapped_chest", BlockFlag::Chest, true},
      {"voxelmoor:ender_chest", BlockFlag::Chest, false},
      {"voxelmoor:water", BlockFlag::FluidBlock, true},
      {"voxelmoor:lava", BlockFlag::FluidBlock, true},
      {"voxelmoor:bubble_column", BlockFlag::FluidBlock, false},
      {"voxelmoor:beetroots", BlockFlag::Crop, true},
      {"voxelmoor:melon_stem", BlockFlag::Crop, false},
      {"voxelmoor:mycelium", BlockFlag::SnowyGround, true},
      {"voxelmoor:blue_ice", BlockFlag::Ice, true},
      {"voxelmoor:frosted_ice", BlockFlag::Ice, false},
      {"voxelmoor:soul_fire", BlockFlag::Fire, true},
      {"voxelmoor:calibrated_sculk_sensor", BlockFlag::SculkSensor, true},
      {"voxelmoor:copper_grate", BlockFlag::CopperGrate, true},
      {"voxelmoor:waxed_weathered_copper_grate", BlockFlag::CopperGrate, true},
      {"voxelmoor:oxidized_copper_grate", BlockFlag::CopperGrate, true},
      {"voxelmoor:waxed_oxidized_copper_grate", BlockFlag::CopperGrate, true},
      {"voxelmoor:iron_copper_grate", BlockFlag::CopperGrate, false},
      {"mod:copper_grate", BlockFlag::CopperGrate, false},
      {"voxelmoor:copper_grate_block", BlockFlag::CopperGrate, false},
      {"voxelmoor:kelp", BlockFlag::WaterPlant, true},
      {"voxelmoor:kelp_plant", BlockFlag::WaterPlant, true},
      {"voxelmoor:seagrass", BlockFlag::WaterPlant, true},
      {"voxelmoor:tall_seagrass", BlockFlag::WaterPlant, true},
      {"voxelmoor:bubble_column", BlockFlag::WaterPlant, true},
      {"voxelmoor:water", BlockFlag::WaterPlant, false},
      {"voxelmoor:sea_pickle", BlockFlag::WaterPlant, false},
      {"mod:kelp", BlockFlag::WaterPlant, false},
  };
  // Tests just the one flag in the row; other flags that the block may carry don't disturb the
  // result.
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).has(c.flag), c.expected) << c.name;
}

TEST(BlockTraits, SmallGroupsOfNamedBlocks) {
  using G = BlockGroup;
  // The group is a single value, so a block can't be in two of them at once. A name that should
  // join a second group needs another trait, as the switch, carpet and flower pot fields show.
  const std::pair<std::string_view, BlockGroup> cases[] = {
      {"voxelmoor:anvil", G::Anvil},
      {"voxelmoor:chipped_anvil", G::Anvil},
      {"voxelmoor:damaged_anvil", G::Anvil},
      {"voxelmoor:cauldron", G::Cauldron},
      {"voxelmoor:water_cauldron", G::Cauldron},
      {"voxelmoor:lava_cauldron", G::Cauldron},
      {"voxelmoor:powder_snow_cauldron", G::Cauldron},
      {"voxelmoor:lantern", G::Lantern},
      {"voxelmoor:soul_lantern", G::Lantern},
      {"voxelmoor:campfire", G::Campfire},
      {"voxelmoor:soul_campfire", G::Campfire},
      {"voxelmoor:torch", G::StandingTorch},
      {"voxelmoor:soul_torch", G::StandingTorch},
      {"voxelmoor:wall_torch", G::WallTorch},
      {"voxelmoor:soul_wall_torch", G::WallTorch},
      {"voxelmoor:farmland", G::SunkenGround},
      {"voxelmoor:dirt_path", G::SunkenGround},
      {"voxelmoor:redstone_ore", G::RedstoneOre},
      {"voxelmoor:deepslate_redstone_ore", G::RedstoneOre},
      {"voxelmoor:fern", G::ShortPlant},
      {"voxelmoor:dead_bush", G::ShortPlant},
      {"voxelmoor:short_grass", G::ShortPlant},
      {"voxelmoor:tall_grass", G::TallPlant},
      {"voxelmoor:large_fern", G::TallPlant},
      // Neighbours by name or by use stay out, and a group holds game names only.
      {"voxelmoor:redstone_torch", G::None},
      {"voxelmoor:redstone_wall_torch", G::None},
      {"voxelmoor:dirt", G::None},
      {"voxelmoor:grass_block", G::None},
      {"voxelmoor:redstone_block", G::None},
      {"voxelmoor:potted_fern", G::None},
      {"voxelmoor:bush", G::None},
      {"voxelmoor:iron_chain", G::None},
      {"anvil", G::None},
      {"mod:lantern", G::None},
      {"mod:voxelmoor:torch", G::None},
  };
  for (const auto& [name, group] : cases) EXPECT_EQ(classify(name).group, group) << name;
}

TEST(BlockTraits, PropertiesRulesShareAcrossNamesAndFamilies) {
  // Each row states all four answers, so a block that slips into a second kind fails even when its
  // main one is right.
  struct Case {
    std::string_view name;
    bool switch_block;
    bool carpet;
    bool flower_pot;
    BlockGroup group;
  };
  using G = BlockGroup;
  // A known ending is not enough here. "fancy_button" is no switch because its material is
  // unknown, and "voxelmoor:carpet" is no carpet because nothing stands before the word. The empty
  // flower pot counts as a flower pot, as a potted plant does.
  const Case cases[] = {
      {"voxelmoor:lever", true, false, false, G::None},
      {"voxelmoor:oak_button", true, false, false, G::None},
      // Buttons are known without their namespace; the lever is not.
      {"stone_button", true, false, false, G::None},
      {"lever", false, false, false, G::None},
      {"mod:lever", false, false, false, G::None},
      {"voxelmoor:fancy_button", false, false, false, G::None},
      {"voxelmoor:moss_carpet", false, true, false, G::None},
      {"voxelmoor:lime_carpet", false, true, false, G::None},
      {"voxelmoor:carpet", false, false, false, G::None},
      {"mod:red_carpet", false, false, false, G::None},
      {"voxelmoor:flower_pot", false, false, true, G::None},
      {"voxelmoor:potted_fern", false, false, true, G::None},
      {"mod:potted_fern", false, false, false, G::None},
      {"voxelmoor:ice", false, false, false, G::SlipperyIce},
      {"voxelmoor:packed_ice", false, false, false, G::SlipperyIce},
      {"voxelmoor:frosted_ice", false, false, false, G::SlipperyIce},
      {"voxelmoor:blue_ice", false, false, false, G::None},
      {"voxelmoor:ladder", false, false, false, G::Climbable},
      {"voxelmoor:vine", false, false, false, G::Climbable},
      {"voxelmoor:scaffolding", false, false, false, G::None},
      {"ladder", false, false, false, G::None},
  };
  // Classified once per row, so the four checks look at the same result.
  for (const Case& c : cases) {
    const BlockTraits traits = classify(c.name);
    EXPECT_EQ(traits.switch_block, c.switch_block) << c.name;
    EXPECT_EQ(traits.carpet, c.carpet) << c.name;
    EXPECT_EQ(traits.flower_pot, c.flower_pot) << c.name;
    EXPECT_EQ(traits.group, c.group) << c.name;
  }
}

TEST(BlockTraits, TheGameNamespaceIsKeptBesideTheFamilies) {
  // The prefix counts with its colon and its case: "voxelmoorx:" and "Voxelmoor:" are other
  // namespaces, while "voxelmoor:" with nothing after it still has the game's. Rules that read a
  // family by its ending can use this flag to rule out "mod:red_bed".
  const std::pair<std::string_view, bool> cases[] = {
      {"voxelmoor:stone", true}, {"voxelmoor:red_bed", true}, {"voxelmoor:", true},       {"mod:red_bed", false},
      {"red_bed", false},        {"voxelmoorx:stone", false}, {"Voxelmoor:stone", false}, {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(classify(name).game_namespace, expected) << name;
}

TEST(BlockTraits, InertBlocksAreExactlyThePlainList) {
  // Belonging to a related kind doesn't make a block inert: void air and magma are on the list,
  // frosted ice and water are not.
  const std::pair<std::string_view, bool> cases[] = {
      {"voxelmoor:void_air", true},
      {"voxelmoor:magma_block", true},
      {"voxelmoor:mossy_cobblestone", true},
      {"voxelmoor:frosted_ice", false},
      {"voxelmoor:water", false},
      {"stone", false},
      {"mod:stone", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(classify(name).inert, expected) << name;
}

TEST(BlockTraits, ButtonsAreTheButtonTableWithOrWithoutTheGameNamespace) {
  // A bare "oak_button" gives the full id with the namespace put back, so callers get one spelling
  // for both forms. Another namespace isn't dropped, and an ending with no material before it
  // finds nothing.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"voxelmoor:stone_button", "voxelmoor:stone_button"},
      {"oak_button", "voxelmoor:oak_button"},
      {"voxelmoor:poplar_button", "voxelmoor:poplar_button"},
      {"voxelmoor:gold_button", std::nullopt},
      {"mod:oak_button", std::nullopt},
      {"voxelmoor:lever", std::nullopt},
      {"_button", std::nullopt},
  };
  // button_id and is_button are checked against the same expectation, so one can't accept a name
  // that the other refuses.
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(classify(name).button_id(), expected) << name;
    EXPECT_EQ(classify(name).is_button(), expected.has_value()) << name;
  }
}

TEST(BlockTraits, RuleListsHoldExactGameNames) {
  // Related names don't pull each other in: dirt is listed but coarse dirt is not, and the soul
  // wall torch is listed but the redstone torch is not. The minecart's name starts with a listed
  // block's id and still gives None, so a prefix test would be wrong.
  const std::pair<std::string_view, RuleList> cases[] = {
      {"voxelmoor:dirt", RuleList::NotReplaceable},
      {"voxelmoor:lily_of_the_valley", RuleList::NotReplaceable},
      {"voxelmoor:soul_wall_torch", RuleList::NotReplaceable},
      {"voxelmoor:kelp_plant", RuleList::NotReplaceable},
      {"voxelmoor:command_block", RuleList::OperatorBlock},
      {"voxelmoor:jigsaw", RuleList::OperatorBlock},
      {"voxelmoor:repeating_command_block", RuleList::OperatorBlock},
      {"mod:dirt", RuleList::None},
      {"dirt", RuleList::None},
      {"voxelmoor:coarse_dirt", RuleList::None},
      {"voxelmoor:fern", RuleList::None},
      {"voxelmoor:redstone_torch", RuleList::None},
      {"voxelmoor:command_block_minecart", RuleList::None},
      {"mod:command_block", RuleList::None},
  };
  for (const auto& [name, list] : cases) EXPECT_EQ(classify(name).list, list) << name;
}

TEST(BlockTraits, ConductionListsHoldExactGameNames) {
  // There are three answers and not two. Unlisted means that the name alone doesn't settle the
  // matter, so it must not be read as a non-conductor; tinted glass is Unlisted while plain glass
  // is a listed non-conductor.
  const std::pair<std::string_view, Conduction> cases[] = {
      {"voxelmoor:stone", Conduction::PlainConductor},
      {"voxelmoor:deepslate_emerald_ore", Conduction::PlainConductor},
      {"voxelmoor:crafting_table", Conduction::PlainConductor},
      {"voxelmoor:air", Conduction::PlainNonConductor},
      {"voxelmoor:honey_block", Conduction::PlainNonConductor},
      {"voxelmoor:glass", Conduction::PlainNonConductor},
      {"voxelmoor:grass_block", Conduction::Unlisted},  // snowy: judged with its property
      {"voxelmoor:oak_planks", Conduction::Unlisted},   // planks: judged by wood
      {"voxelmoor:tinted_glass", Conduction::Unlisted},
      {"mod:stone", Conduction::Unlisted},
      {"stone", Conduction::Unlisted},
      {"voxelmoor:stone_slab", Conduction::Unlisted},
  };
  // Compares the enumerator itself, so a block that moves from one list to Unlisted fails too.
  for (const auto& [name, conduction] : cases) EXPECT_EQ(classify(name).conduction, conduction) << name;
}

TEST(BlockTraits, FallSoundsFollowTheWoodAndOreTablesThenTheList) {
  using F = FallSound;
  // The sound depends on the form as well as the wood: planks of the nether woods give NetherWood,
  // while their hyphae give Stem. Ores follow the rock around them, so iron ore in deepslate
  // sounds like Deepslate and coal ore like Stone. Blocks such as farmland and the crafting table
  // get theirs from the list.
  const std::pair<std::string_view, FallSound> cases[] = {
      {"voxelmoor:oak_planks", F::Wood},
      {"voxelmoor:cherry_planks", F::CherryWood},
      {"voxelmoor:bamboo_planks", F::BambooWood},
      {"voxelmoor:warped_planks", F::NetherWood},
      {"voxelmoor:stripped_cherry_wood", F::CherryWood},
      {"voxelmoor:stripped_bamboo_block", F::BambooWood},
      {"voxelmoor:crimson_hyphae", F::Stem},
      {"voxelmoor:poplar_log", F::Wood},
      {"voxelmoor:deepslate_iron_ore", F::Deepslate},
      {"voxelmoor:nether_quartz_ore", F::NetherOre},
      {"voxelmoor:nether_gold_ore", F::NetherGoldOre},
      {"voxelmoor:coal_ore", F::Stone},
      {"voxelmoor:cobbled_deepslate", F::Deepslate},
      {"voxelmoor:farmland", F::Gravel},
      {"voxelmoor:honey_block", F::HoneyBlock},
      {"voxelmoor:crafting_table", F::Wood},
      // Names off the tables, or in another namespace, have no sound of their own.
      {"voxelmoor:deepslate_bricks", F::None},
      {"voxelmoor:melon_stem", F::None},
      {"voxelmoor:oak_fence", F::None},
      {"voxelmoor:cherry_leaves", F::None},
      {"mod:stone", F::None},
      {"mod:oak_planks", F::None},
      {"stone", F::None},
      {"oak_log", F::None},
  };
  for (const auto& [name, sound] : cases) EXPECT_EQ(classify(name).fall_sound, sound) << name;
}

TEST(BlockTraits, ExperienceOresAndPointsOfInterestHoldExactGameNames) {
  using X = ExperienceOre;
  // An ore and its deepslate form give the same kind. The prefix is taken off once:
  // "deepslate_deepslate_coal_ore" becomes "deepslate_coal_ore", which is not in the table, and so
  // gives None.
  const std::pair<std::string_view, ExperienceOre> ores[] = {
      {"voxelmoor:coal_ore", X::Coal},
      {"voxelmoor:deepslate_coal_ore", X::Coal},
      {"voxelmoor:deepslate_copper_ore", X::Copper},
      {"voxelmoor:nether_quartz_ore", X::NetherQuartz},
      {"voxelmoor:deepslate_nether_gold_ore", X::NetherGold},  // one "deepslate_" is read off any ore path
      {"voxelmoor:deepslate_deepslate_coal_ore", X::None},
      {"voxelmoor:coal_block", X::None},
      {"voxelmoor:ancient_debris", X::None},
      {"mod:coal_ore", X::None},
      {"coal_ore", X::None},
  };
  // The kind is compared for each name, so two ores that swap their entries are caught as well.
  for (const auto& [name, ore] : ores) EXPECT_EQ(classify(name).experience_ore, ore) << name;
  using P = PoiBlock;
  // Variants of a block lead to the same point: a filled cauldron still serves the leatherworker,
  // and a waxed, oxidized rod is still a lightning rod. The blast furnace is a point, but the
  // plain furnace is not.
  const std::pair<std::string_view, PoiBlock> points[] = {
      {"voxelmoor:blast_furnace", P::Armorer},
      {"voxelmoor:powder_snow_cauldron", P::Leatherworker},
      {"voxelmoor:bell", P::Meeting},
      {"voxelmoor:waxed_oxidized_lightning_rod", P::LightningRod},
      {"voxelmoor:test_instance_block", P::TestInstance},
      {"voxelmoor:furnace", P::None},
      {"voxelmoor:red_bed", P::None},  // beds are points by their family and part
      {"voxelmoor:test_block", P::None},
      {"mod:bell", P::None},
      {"bell", P::None},
  };
  for (const auto& [name, poi] : points) EXPECT_EQ(classify(name).poi, poi) << name;
}

// A state's traits keep the mining class of its name and read the stairs and slab kinds off it, so a
// rule that holds the id answers as the name rules do. A name that only ends like a stairs or slab
// block keeps its spelling flag but is neither kind.
TEST(BlockTraits, MiningClassAndStairsAndSlabKindsFollowTheNameRules) {
  // Seeds the list with names that the tables below don't produce as valid kinds: endings on the
  // wrong material, a missing namespace and another namespace.
  std::vector<std::string> names = {"voxelmoor:smooth_stone_stairs",
                                    "voxelmoor:glass_slab",
                                    "voxelmoor:red_wall_banner",
                                    "cherry_button",
                                    "voxelmoor:obsidian",
                                    "stone_slab",
                                    "mod:oak_stairs"};
  // Both names are built from each stairs material, so a new entry in the table is covered without
  // a change here.
  for (const block_mining::StairsEntry& stairs : block_mining::kStairs) {
    names.push_back("voxelmoor:" + std::string(stairs.material) + "_stairs");
    names.push_back("voxelmoor:" + std::string(stairs.material) + "_slab");
  }
  // Adds the materials that come from the slab table, such as smooth stone, which has a slab but
  // no stairs.
  for (const std::string_view material : block_mining::fixed_slab_materials())
    names.push_back("voxelmoor:" + std::string(material) + "_slab");
  for (const std::string& name : names) {
    const BlockTraits traits = classify(name);
    // The expected values come from the mining rules themselves. These checks prove that the two
    // sides agree, not that either is right.
    EXPECT_EQ(traits.mining, block_mining::block_mining_class(name)) << name;
    EXPECT_EQ(traits.is_stairs_kind(), block_mining::stairs_kind(name)) << name;
    EXPECT_EQ(traits.is_slab_kind(), block_mining::slab_kind(name).has_value()) << name;
  }
  // Fixed answers that don't go through the mining rules, so a mistake shared by both sides of the
  // loop above can still be noticed.
  EXPECT_TRUE(classify("voxelmoor:oak_stairs").is_stairs_kind());
  EXPECT_FALSE(classify("voxelmoor:oak_stairs").is_slab_kind());
  EXPECT_TRUE(classify("voxelmoor:smooth_stone_slab").is_slab_kind());
  // The spelling flag and the kind answer different questions. "glass_slab" ends like a slab and
  // so has a flag, but glass is no slab material, so it is neither kind and has no mining class.
  // Code that needs a real slab has to ask for the kind.
  for (const std::string_view spelt : {"voxelmoor:smooth_stone_stairs", "voxelmoor:glass_slab"}) {
    const BlockTraits traits = classify(spelt);
    EXPECT_TRUE(traits.has(BlockFlag::Stairs) || traits.has(BlockFlag::Slab)) << spelt;
    EXPECT_FALSE(traits.is_stairs_kind() || traits.is_slab_kind()) << spelt;
    EXPECT_FALSE(traits.mining) << spelt;
  }
  // A button keeps its mining class without the namespace, in line with the button table, which
  // accepts bare names as well.
  EXPECT_EQ(classify("cherry_button").mining, (BlockMiningClass{12, 0, 0}));
}

TEST(BlockTraits, KnownSlabsStairsAndWoodTableAxisBlocks) {
  // The two answers are kept in one row so that a name is shown to be on one side, on the other,
  // or on neither.
  struct Case {
    std::string_view name;
    bool known_slab_or_stairs;
    bool wood_table_axis;
  };
  // The material has to be known and to have that form. Smooth stone passes as a slab and fails as
  // stairs, and "odd" is no concrete colour. On the wood side "melon_stem" ends like a log but
  // starts with no wood, and planks are made of a wood but are not axis blocks.
  const Case cases[] = {
      {"voxelmoor:oak_slab", true, false},
      {"voxelmoor:waxed_oxidized_cut_copper_stairs", true, false},
      {"voxelmoor:red_concrete_stairs", true, false},
      {"voxelmoor:lime_wool_slab", true, false},
      {"voxelmoor:smooth_stone_slab", true, false},
      {"voxelmoor:smooth_stone_stairs", false, false},  // a base for slabs only
      {"voxelmoor:odd_concrete_slab", false, false},
      {"voxelmoor:stone_bricks_slab", false, false},
      {"mod:oak_slab", false, false},
      {"oak_stairs", false, false},
      {"voxelmoor:oak_log", false, true},
      {"voxelmoor:stripped_warped_hyphae", false, true},
      {"voxelmoor:bamboo_block", false, true},
      {"voxelmoor:stripped_bamboo_block", false, true},
      {"voxelmoor:bamboo_wood", false, false},  // bamboo has no wood form
      {"voxelmoor:melon_stem", false, false},
      {"voxelmoor:oak_planks", false, false},
      {"mod:oak_log", false, false},
      {"oak_log", false, false},
  };
  for (const Case& c : cases) {
    // Both flags are checked for each row, so a log that is taken for a slab fails as well as a
    // slab that is missed.
    EXPECT_EQ(classify(c.name).known_slab_or_stairs, c.known_slab_or_stairs) << c.name;
    EXPECT_EQ(classify(c.name).wood_table_axis, c.wood_table_axis) << c.name;
  }
}

TEST(BlockTraits, SavedNamesMayLeaveOutTheGameNamespace) {
  // Unlike classify, which gives Other for a bare path, this lookup accepts a name without a
  // namespace. One prefix at most is taken off: "voxelmoor:voxelmoor:sand" leaves
  // "voxelmoor:sand", which is no path, so the result is Other.
  const std::pair<std::string_view, NamedBlock> cases[] = {
      {"voxelmoor:sand", NamedBlock::Sand},
      {"sand", NamedBlock::Sand},
      {"flowing_lava", NamedBlock::FlowingLava},
      {"voxelmoor:flowing_water", NamedBlock::FlowingWater},
      {"mod:sand", NamedBlock::Other},
      {"voxelmoor:voxelmoor:sand", NamedBlock::Other},
      {"Sand", NamedBlock::Other},
      {"", NamedBlock::Other},
  };
  for (const auto& [name, block] : cases) EXPECT_EQ(block_traits::saved_named_block(name), block) << name;
  // Not all leaves are ticked: poplar leaves give false although poplar is a known wood. A name
  // from another namespace gives false too, as it resolves to Other.
  const std::pair<std::string_view, bool> leaves[] = {
      {"voxelmoor:oak_leaves", true},     {"flowering_azalea_leaves", true}, {"voxelmoor:pale_oak_leaves", true},
      {"voxelmoor:poplar_leaves", false}, {"mod:oak_leaves", false},         {"voxelmoor:oak_sapling", false},
  };
  // The leaves test takes a named block and not a text, so each name goes through the saved-name
  // lookup first.
  for (const auto& [name, ticked] : leaves) {
    EXPECT_EQ(block_traits::is_ticked_leaves(block_traits::saved_named_block(name)), ticked) << name;
  }
}

TEST(BlockTraits, FamiliesFollowTheEndingOfTheWholeName) {
  struct Case {
    std::string_view name;
    std::uint32_t flags;
  };
  // Joins the flags into one mask. The casts are needed to combine enumerators as integers. The
  // fold needs at least one flag, because an empty pack has no value for this operator, so rows
  // without flags write a plain 0.
  auto f = [](auto... flags) { return (static_cast<std::uint32_t>(flags) | ...); };
  // One ending must not set the flag of a shorter one: a fence gate is no fence and a trapdoor is
  // no door. A wall banner is neither a wall nor any other family here. Material isn't checked, so
  // "mod:fancy_wall" still counts as a wall. Potted is told by its start and needs the game's
  // namespace.
  const Case cases[] = {
      {"voxelmoor:oak_fence_gate", f(BlockFlag::FenceGate)},
      {"voxelmoor:nether_brick_fence", f(BlockFlag::Fence)},
      {"voxelmoor:cobblestone_wall", f(BlockFlag::Wall)},
      {"voxelmoor:red_wall_banner", f(BlockFlag::WallBanner)},
      {"voxelmoor:stone_slab", f(BlockFlag::Slab)},
      {"voxelmoor:oak_stairs", f(BlockFlag::Stairs)},
      {"voxelmoor:iron_door", f(BlockFlag::Door)},
      {"voxelmoor:iron_trapdoor", f(BlockFlag::Trapdoor)},
      {"voxelmoor:red_bed", f(BlockFlag::Bed)},
      {"voxelmoor:stone_button", f(BlockFlag::Button)},
      {"voxelmoor:oak_sapling", f(BlockFlag::Sapling)},
      {"voxelmoor:birch_leaves", f(BlockFlag::Leaves)},
      {"voxelmoor:stripped_oak_log", f(BlockFlag::Log)},
      {"voxelmoor:warped_hyphae", f(BlockFlag::Log)},
      {"voxelmoor:oak_wood", f(BlockFlag::Log)},
      {"voxelmoor:spruce_planks", f(BlockFlag::Planks)},
      {"voxelmoor:potted_poppy", f(BlockFlag::Potted)},
      // Named blocks keep their family flags beside their group.
      {"voxelmoor:melon_stem", f(BlockFlag::Log)},
      {"voxelmoor:straw_bed", f(BlockFlag::Bed)},
      // Families read the spelling only, in any namespace, as a test of the ending would.
      {"mod:fancy_wall", f(BlockFlag::Wall)},
      {"oak_door", f(BlockFlag::Door)},
      {"mod:potted_poppy", 0},
      {"voxelmoor:wall_torch", 0},
      {"voxelmoor:stone", 0},
  };
  // Compares the whole mask, so a flag too many fails as surely as one that is missing. Giving a
  // block in this table a new flag means changing its row.
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).flags, c.flags) << c.name;
}

TEST(BlockTraits, EndingsTheShapeAndFluidRulesTest) {
  struct Case {
    std::string_view name;
    BlockFlag flag;
    bool expected;
  };
  // The ending needs a word before it, so "tulip" alone doesn't count, while the word itself may
  // be anything, as "odd_stained_glass" shows. Glass and pane exclude each other because the name
  // has to end there. A plain glass pane is not a stained one.
  const Case cases[] = {
      {"voxelmoor:red_tulip", BlockFlag::Tulip, true},
      {"mod:glass_tulip", BlockFlag::Tulip, true},  // an ending, in any namespace
      {"voxelmoor:tulip", BlockFlag::Tulip, false},
      {"voxelmoor:oak_sign", BlockFlag::Sign, true},
      {"voxelmoor:oak_wall_sign", BlockFlag::Sign, true},
      {"voxelmoor:oak_hanging_sign", BlockFlag::Sign, true},
      {"voxelmoor:sign_post", BlockFlag::Sign, false},
      {"voxelmoor:red_stained_glass", BlockFlag::StainedGlass, true},
      {"voxelmoor:odd_stained_glass", BlockFlag::StainedGlass, true},
      {"voxelmoor:red_stained_glass_pane", BlockFlag::StainedGlass, false},
      {"voxelmoor:red_stained_glass_pane", BlockFlag::StainedGlassPane, true},
      {"mod:red_stained_glass_pane", BlockFlag::StainedGlassPane, true},
      {"voxelmoor:glass_pane", BlockFlag::StainedGlassPane, false},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).has(c.flag), c.expected) << c.name;
}

TEST(BlockTraits, DyedAndWoodenFamiliesAreExactlyColourOrWoodThenFamily) {
  // A block is expected in the dyed families, in the wooden ones or in neither, and the text
  // beside each family is the colour or wood that its index should lead to.
  struct Case {
    std::string_view name;
    DyedFamily dyed;
    std::string_view colour;  // empty: none
    WoodenFamily wooden;
    std::string_view wood;
  };
  using D = DyedFamily;
  using W = WoodenFamily;
  // Exactly a colour or wood has to stand before the family, with nothing between or after.
  // "light_blue_bed" is read as light_blue and bed, while "red_foo_bed" and "red_bed_frame" fail.
  // This is stricter than the family flags: the straw bed has the Bed flag but no dyed family.
  const Case cases[] = {
      {"voxelmoor:red_bed", D::Bed, "red", W::None, ""},
      {"voxelmoor:light_blue_bed", D::Bed, "light_blue", W::None, ""},
      {"voxelmoor:light_gray_wall_banner", D::WallBanner, "light_gray", W::None, ""},
      {"voxelmoor:black_banner", D::Banner, "black", W::None, ""},
      {"voxelmoor:lime_candle", D::Candle, "lime", W::None, ""},
      {"voxelmoor:white_carpet", D::Carpet, "white", W::None, ""},
      {"voxelmoor:cyan_stained_glass", D::StainedGlass, "cyan", W::None, ""},
      {"voxelmoor:cyan_stained_glass_pane", D::StainedGlassPane, "cyan", W::None, ""},
      {"voxelmoor:brown_terracotta", D::Terracotta, "brown", W::None, ""},
      {"voxelmoor:pink_concrete", D::Concrete, "pink", W::None, ""},
      {"voxelmoor:magenta_wool", D::Wool, "magenta", W::None, ""},
      {"voxelmoor:oak_trapdoor", D::None, "", W::Trapdoor, "oak"},
      {"voxelmoor:dark_oak_door", D::None, "", W::Door, "dark_oak"},
      {"voxelmoor:pale_oak_fence_gate", D::None, "", W::FenceGate, "pale_oak"},
      {"voxelmoor:crimson_fence", D::None, "", W::Fence, "crimson"},
      {"voxelmoor:oak_planks", D::None, "", W::Planks, "oak"},
      {"voxelmoor:poplar_planks", D::None, "", W::Planks, "poplar"},
      {"voxelmoor:gold_planks", D::None, "", W::None, ""},
      // Names that only end like a family, or carry a family's words in another place or namespace.
      {"voxelmoor:straw_bed", D::None, "", W::None, ""},
      {"voxelmoor:red_nether_brick_wall", D::None, "", W::None, ""},
      {"voxelmoor:red_bed_frame", D::None, "", W::None, ""},
      {"voxelmoor:red_foo_bed", D::None, "", W::None, ""},
      {"voxelmoor:red_", D::None, "", W::None, ""},
      {"voxelmoor:red", D::None, "", W::None, ""},
      {"mod:red_bed", D::None, "", W::None, ""},
      {"red_bed", D::None, "", W::None, ""},
      {"voxelmoor:iron_door", D::None, "", W::None, ""},
      {"voxelmoor:iron_trapdoor", D::None, "", W::None, ""},
      {"voxelmoor:nether_brick_fence", D::None, "", W::None, ""},
      {"voxelmoor:oak_fence_gate_post", D::None, "", W::None, ""},
      {"mod:oak_fence", D::None, "", W::None, ""},
  };
  for (const Case& c : cases) {
    // Classified once, so that the family and its index are read from the same result.
    const BlockTraits t = classify(c.name);
    EXPECT_EQ(t.dyed, c.dyed) << c.name;
    EXPECT_EQ(t.wooden, c.wooden) << c.name;
    // The index is looked up just for rows that expect a colour. In the other rows both sides are
    // empty text, so the dye index of an undyed block is not pinned, and code has to check the
    // family before it uses the index. The wood index below is treated in the same way.
    EXPECT_EQ(c.colour.empty() ? "" : dye::kDyeColours[t.dye], c.colour) << c.name;
    EXPECT_EQ(c.wood.empty() ? "" : wood::kWoodNames[t.wood], c.wood) << c.name;
  }
}

TEST(BlockTraits, ShapeFamiliesOfDoorsAndFullEndings) {
  // Each block has a single shape family, so where the list and the ending both fit, one of them
  // has to win.
  struct Case {
    std::string_view name;
    ShapeFamily family;
  };
  using S = ShapeFamily;
  // Metal doors are iron and copper ones, so an oak door gives None here, being found by its
  // wooden family instead. FullByEnding doesn't check the material, so "odd_concrete" counts, but
  // it does need the game's namespace. A stained glass pane is not full although its name contains
  // a full block's.
  const Case cases[] = {
      {"voxelmoor:iron_door", S::MetalDoor},
      {"voxelmoor:waxed_oxidized_copper_door", S::MetalDoor},
      {"voxelmoor:gold_door", S::None},
      {"voxelmoor:oak_door", S::None},
      {"mod:iron_door", S::None},
      {"voxelmoor:oak_log", S::FullByEnding},
      {"voxelmoor:stripped_birch_wood", S::FullByEnding},
      {"voxelmoor:warped_hyphae", S::FullByEnding},
      {"voxelmoor:jungle_leaves", S::FullByEnding},
      {"voxelmoor:spruce_planks", S::FullByEnding},
      {"voxelmoor:red_wool", S::FullByEnding},
      {"voxelmoor:odd_concrete", S::FullByEnding},
      {"voxelmoor:coal_ore", S::FullByEnding},
      {"voxelmoor:redstone_ore", S::FullByEnding},  // a named block on no list
      {"voxelmoor:red_terracotta", S::FullByEnding},
      {"voxelmoor:red_stained_glass", S::FullByEnding},
      {"voxelmoor:red_stained_glass_pane", S::None},
      {"voxelmoor:melon_stem", S::None},   // "_stem" counts as a log ending for other rules, not here
      {"voxelmoor:warped_stem", S::Full},  // listed: the list's family wins
      {"voxelmoor:terracotta", S::Full},
      {"mod:oak_log", S::None},
      {"oak_log", S::None},
  };
  for (const Case& c : cases) EXPECT_EQ(classify(c.name).shape_family, c.family) << c.name;
}

TEST(BlockTraits, DyeAndWoodNamesAreExactPaths) {
  // The count is pinned because the loop after it tests just the colours that are there and would
  // not notice a missing one.
  EXPECT_EQ(dye::kDyeColours.size(), 16u);
  for (std::string_view colour : dye::kDyeColours) EXPECT_TRUE(dye::is_dye_colour(colour)) << colour;
  // A colour must match as a whole and with its case; a namespace, a trailing underscore or a
  // longer word in front makes it no colour.
  for (std::string_view text : {"", "Red", "voxelmoor:red", "red_", "dark_red"}) {
    EXPECT_FALSE(dye::is_dye_colour(text)) << text;
  }
  // The wood names follow the wood-type byte order of the planks.
  for (std::size_t i = 0; i < wood::kWoodTypeCount; ++i) {
    // Each name in the table must pass the name test, which ties the table and the test together.
    EXPECT_TRUE(wood::is_wood_name(wood::kWoodNames[i]));
    // The two arrays are read with one index, so they must keep the same order. If oak is at an
    // index in the names, "voxelmoor:oak_planks" must be at that index in the ids. A wood inserted
    // in just one of them fails from that place on.
    EXPECT_EQ(wood::kPlanksIds[i], "voxelmoor:" + std::string(wood::kWoodNames[i]) + "_planks");
  }
  // The test takes bare wood names, so callers have to strip the namespace first.
  EXPECT_FALSE(wood::is_wood_name("voxelmoor:oak"));
  EXPECT_FALSE(wood::is_wood_name("iron"));
}

}  // namespace
}  // namespace loam
