/*
 * Sorts block names into the compact BlockTraits record, so that rules can test fields instead of
 * comparing strings. `classify` answers from a per-thread cache and on a miss runs
 * `classify_fresh`, which tests the name's endings and then, for names in the game's namespace,
 * adds the dye and wood families and one lookup in a hash table built from the constant lists.
 * Later steps read fields that earlier ones filled, so their order matters. The table is built on
 * first use and not changed afterwards, so threads share it without a lock. The smaller name
 * queries go to that table or to a list directly and skip the cache.
 */
#include "world/block_traits.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dye.h"
#include "core/ore.h"
#include "core/wood.h"
#include "world/block_mining.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam::block_traits {
namespace {

// Block lists here come in two spellings. The copper grate, water plant and inert lists hold full
// names and are compared with the whole name; the other lists of blocks hold bare paths, compared
// after this prefix is cut off. An entry in the wrong spelling compiles but does not match the
// block it names.
constexpr std::string_view kNamespace = kBlockNamespace;
// A path's position in this array is its NamedBlock value, which is how the NameTable constructor
// turns a path into a kind. The array and the enum must therefore keep the same order.
constexpr const std::array<std::string_view, kNamedBlockCount>& kKindPaths = kNamedPaths;

// `is_copper_grate` tests the ending before it searches this list, so an entry that did not end in
// `copper_grate` would not be found.
constexpr std::array<std::string_view, 8> kCopperGrates = {
    "voxelmoor:copper_grate",
    "voxelmoor:exposed_copper_grate",
    "voxelmoor:weathered_copper_grate",
    "voxelmoor:oxidized_copper_grate",
    "voxelmoor:waxed_copper_grate",
    "voxelmoor:waxed_exposed_copper_grate",
    "voxelmoor:waxed_weathered_copper_grate",
    "voxelmoor:waxed_oxidized_copper_grate",
};

// `BlockState::fluid_state` reports a water source for these by name alone, with no `waterlogged`
// property needed.
constexpr std::array<std::string_view, 5> kWaterPlants = {
    "voxelmoor:kelp",          "voxelmoor:kelp_plant",    "voxelmoor:seagrass",
    "voxelmoor:tall_seagrass", "voxelmoor:bubble_column",
};

// Plain blocks that never react to a neighbour's change.
constexpr std::array<std::string_view, 22> kInertBlocks = {
    "voxelmoor:air",
    "voxelmoor:cave_air",
    "voxelmoor:void_air",
    "voxelmoor:stone",
    "voxelmoor:glass",
    "voxelmoor:dirt",
    "voxelmoor:sand",
    "voxelmoor:red_sand",
    "voxelmoor:gravel",
    "voxelmoor:clay",
    "voxelmoor:tuff",
    "voxelmoor:granite",
    "voxelmoor:diorite",
    "voxelmoor:andesite",
    "voxelmoor:calcite",
    "voxelmoor:sandstone",
    "voxelmoor:red_sandstone",
    "voxelmoor:cobblestone",
    "voxelmoor:mossy_cobblestone",
    "voxelmoor:stone_bricks",
    "voxelmoor:soul_sand",
    "voxelmoor:magma_block",
};

// Array lengths are written out by hand: too many entries fail to compile, but too few leave empty
// names at the end, which the table would take in as one more path.
constexpr std::array<std::string_view, 30> kEmptyBlocks = {
    "air",         "cave_air",   "void_air",    "water",         "lava",        "bubble_column",
    "fire",        "soul_fire",  "torch",       "soul_torch",    "wall_torch",  "soul_wall_torch",
    "kelp",        "kelp_plant", "seagrass",    "tall_seagrass", "fern",        "large_fern",
    "short_grass", "tall_grass", "dead_bush",   "vine",          "dandelion",   "poppy",
    "allium",      "cornflower", "blue_orchid", "azure_bluet",   "oxeye_daisy", "lily_of_the_valley",
};

// Holds the full blocks that `kFullEndings` does not catch. Plain `terracotta` is here because
// that ending is `_terracotta` with its underscore, and the warped and crimson stems because
// `_stem` is not one of those endings.
constexpr std::array<std::string_view, 54> kFullBlocks = {
    "ice",
    "tuff",
    "dirt",
    "sand",
    "clay",
    "stone",
    "glass",
    "podzol",
    "gravel",
    "basalt",
    "granite",
    "diorite",
    "bedrock",
    "andesite",
    "mycelium",
    "red_sand",
    "obsidian",
    "blue_ice",
    "deepslate",
    "sandstone",
    "end_stone",
    "soul_soil",
    "hay_block",
    "glowstone",
    "netherrack",
    "snow_block",
    "terracotta",
    "moss_block",
    "blackstone",
    "packed_ice",
    "coal_block",
    "iron_block",
    "gold_block",
    "coarse_dirt",
    "rooted_dirt",
    "grass_block",
    "cobblestone",
    "slime_block",
    "warped_stem",
    "stone_bricks",
    "crimson_stem",
    "bamboo_block",
    "redstone_lamp",
    "red_sandstone",
    "nether_bricks",
    "diamond_block",
    "redstone_block",
    "crafting_table",
    "respawn_anchor",
    "cobbled_deepslate",
    "mossy_cobblestone",
    "stripped_warped_stem",
    "stripped_crimson_stem",
    "stripped_bamboo_block",
};

// The Wall flag goes to any name ending in `_wall`, but ShapeFamily::Wall only to these paths. A
// wall missing here keeps the flag and ends up with no shape family.
constexpr std::array<std::string_view, 32> kWalls = {
    "tuff_wall",
    "brick_wall",
    "sulfur_wall",
    "diorite_wall",
    "granite_wall",
    "andesite_wall",
    "cinnabar_wall",
    "mud_brick_wall",
    "sandstone_wall",
    "blackstone_wall",
    "prismarine_wall",
    "tuff_brick_wall",
    "cobblestone_wall",
    "resin_brick_wall",
    "stone_brick_wall",
    "nether_brick_wall",
    "sulfur_brick_wall",
    "polished_tuff_wall",
    "red_sandstone_wall",
    "cinnabar_brick_wall",
    "deepslate_tile_wall",
    "deepslate_brick_wall",
    "end_stone_brick_wall",
    "polished_sulfur_wall",
    "red_nether_brick_wall",
    "cobbled_deepslate_wall",
    "mossy_cobblestone_wall",
    "mossy_stone_brick_wall",
    "polished_cinnabar_wall",
    "polished_deepslate_wall",
    "polished_blackstone_wall",
    "polished_blackstone_brick_wall",
};

// These also end in `_trapdoor` and so carry the Trapdoor flag; the shape family is what sets them
// apart from other trapdoors.
constexpr std::array<std::string_view, 8> kCopperTrapdoors = {
    "copper_trapdoor",
    "exposed_copper_trapdoor",
    "weathered_copper_trapdoor",
    "oxidized_copper_trapdoor",
    "waxed_copper_trapdoor",
    "waxed_exposed_copper_trapdoor",
    "waxed_weathered_copper_trapdoor",
    "waxed_oxidized_copper_trapdoor",
};

// The uncoloured `glass_pane` belongs here, while `red_stained_glass_pane` and its like are told
// by their flag and DyedFamily::StainedGlassPane.
constexpr std::array<std::string_view, 10> kBars = {
    "iron_bars",
    "glass_pane",
    "copper_bars",
    "exposed_copper_bars",
    "weathered_copper_bars",
    "oxidized_copper_bars",
    "waxed_copper_bars",
    "waxed_exposed_copper_bars",
    "waxed_weathered_copper_bars",
    "waxed_oxidized_copper_bars",
};

// What the constant lists say about one path. Each list fills its own field and leaves the rest,
// so a default means the path is not on that list: `terracotta` has a shape and a fall sound while
// its `row` stays None.
struct Entry {
  NamedBlock kind = NamedBlock::Other;
  LightRow row = LightRow::None;
  // Read together with `row`: it separates names that share a row, as `torch` with 14 and
  // `soul_torch` with 10.
  std::uint8_t param = 0;
  ShapeFamily shape = ShapeFamily::None;
  RuleList list = RuleList::None;
  Conduction conduction = Conduction::Unlisted;
  FallSound fall = FallSound::None;
  PoiBlock poi = PoiBlock::None;
};

// This list and `kPlainNonConductors` set the same field. A name in neither stays Unlisted, which
// is a different answer from non-conductor. A name put in both would end as a non-conductor,
// because that list is applied second.
constexpr std::array<std::string_view, 53> kPlainConductors = {
    "dirt",
    "sand",
    "tuff",
    "clay",
    "stone",
    "gravel",
    "bedrock",
    "granite",
    "diorite",
    "andesite",
    "obsidian",
    "blue_ice",
    "coal_ore",
    "iron_ore",
    "gold_ore",
    "red_sand",
    "lodestone",
    "sandstone",
    "lapis_ore",
    "end_stone",
    "soul_soil",
    "coal_block",
    "iron_block",
    "gold_block",
    "netherrack",
    "snow_block",
    "packed_ice",
    "cobblestone",
    "lapis_block",
    "diamond_ore",
    "emerald_ore",
    "coarse_dirt",
    "rooted_dirt",
    "slime_block",
    "stone_bricks",
    "red_sandstone",
    "diamond_block",
    "emerald_block",
    "crafting_table",
    "deepslate_tiles",
    "deepslate_bricks",
    "mossy_cobblestone",
    "cobbled_deepslate",
    "mossy_stone_bricks",
    "polished_deepslate",
    "deepslate_coal_ore",
    "deepslate_iron_ore",
    "deepslate_gold_ore",
    "deepslate_lapis_ore",
    "cracked_stone_bricks",
    "chiseled_stone_bricks",
    "deepslate_diamond_ore",
    "deepslate_emerald_ore",
};

constexpr std::array<std::string_view, 8> kPlainNonConductors = {
    "air", "cave_air", "void_air", "ice", "glass", "glowstone", "dirt_path", "honey_block",
};

// Shares the single `list` field with `kOperatorBlocks`, so a block can belong to one of the two
// at most. If a name stood in both, the operator list would win, being written later.
constexpr std::array<std::string_view, 22> kNotReplaceable = {
    "dirt",        "sand",        "red_sand",    "gravel",          "stone",      "cobblestone",
    "grass_block", "bedrock",     "kelp",        "kelp_plant",      "poppy",      "dandelion",
    "allium",      "blue_orchid", "azure_bluet", "oxeye_daisy",     "cornflower", "lily_of_the_valley",
    "torch",       "wall_torch",  "soul_torch",  "soul_wall_torch",
};

constexpr std::array<std::string_view, 7> kOperatorBlocks = {
    "jigsaw",
    "test_block",
    "command_block",
    "structure_block",
    "chain_command_block",
    "test_instance_block",
    "repeating_command_block",
};

// Arrays of these are unpacked with structured bindings, which follow member order, so `path` has
// to stay first.
template <typename Value>
struct NamedValue {
  std::string_view path;
  Value value;
};

// A fallback only: `fall_sound` first answers planks, wood table blocks and known ores by their
// family. A path that none of those steps nor this list covers gets FallSound::None.
constexpr std::array<NamedValue<FallSound>, 35> kFallSounds = {{
    {"stone", FallSound::Stone},
    {"granite", FallSound::Stone},
    {"diorite", FallSound::Stone},
    {"andesite", FallSound::Stone},
    {"obsidian", FallSound::Stone},
    {"end_stone", FallSound::Stone},
    {"sandstone", FallSound::Stone},
    {"red_sandstone", FallSound::Stone},
    {"terracotta", FallSound::Stone},
    {"blackstone", FallSound::Stone},
    {"cobblestone", FallSound::Stone},
    {"stone_bricks", FallSound::Stone},
    {"dirt", FallSound::Gravel},
    {"coarse_dirt", FallSound::Gravel},
    {"farmland", FallSound::Gravel},
    {"podzol", FallSound::Gravel},
    {"gravel", FallSound::Gravel},
    {"grass_block", FallSound::Grass},
    {"mycelium", FallSound::Grass},
    {"dirt_path", FallSound::Grass},
    {"hay_block", FallSound::Grass},
    {"sand", FallSound::Sand},
    {"red_sand", FallSound::Sand},
    {"glass", FallSound::Glass},
    {"ice", FallSound::Glass},
    {"deepslate", FallSound::Deepslate},
    {"cobbled_deepslate", FallSound::Deepslate},
    {"crafting_table", FallSound::Wood},
    {"basalt", FallSound::Basalt},
    {"netherrack", FallSound::Netherrack},
    {"nether_bricks", FallSound::NetherBricks},
    {"snow_block", FallSound::Snow},
    {"moss_block", FallSound::Moss},
    {"rooted_dirt", FallSound::RootedDirt},
    {"honey_block", FallSound::HoneyBlock},
}};

// Wood types of the planks table whose falls sound apart.
constexpr std::uint8_t kCherryWood = 7;
// These are positions in `wood::kWoodNames`, the number `prefixed_family` stores in `traits.wood`.
// Reordering that list without changing them would give planks the wrong sound.
constexpr std::uint8_t kBambooWood = 9;
constexpr std::uint8_t kCrimsonWood = 10;
constexpr std::uint8_t kWarpedWood = 11;

// Paths after an optional "deepslate_".
constexpr std::array<NamedValue<ExperienceOre>, 10> kExperienceOres = {{
    {"coal_ore", ExperienceOre::Coal},
    {"iron_ore", ExperienceOre::Iron},
    {"gold_ore", ExperienceOre::Gold},
    {"copper_ore", ExperienceOre::Copper},
    {"lapis_ore", ExperienceOre::Lapis},
    {"diamond_ore", ExperienceOre::Diamond},
    {"emerald_ore", ExperienceOre::Emerald},
    {"redstone_ore", ExperienceOre::Redstone},
    {"nether_gold_ore", ExperienceOre::NetherGold},
    {"nether_quartz_ore", ExperienceOre::NetherQuartz},
}};

// Several paths may share one value: the four cauldrons are all Leatherworker and the eight
// lightning rods all LightningRod. Paths are matched whole, so each stage and waxed form needs its
// own line.
constexpr std::array<NamedValue<PoiBlock>, 30> kPoiBlocks = {{
    {"blast_furnace", PoiBlock::Armorer},
    {"smoker", PoiBlock::Butcher},
    {"cartography_table", PoiBlock::Cartographer},
    {"brewing_stand", PoiBlock::Cleric},
    {"composter", PoiBlock::Farmer},
    {"barrel", PoiBlock::Fisherman},
    {"fletching_table", PoiBlock::Fletcher},
    {"cauldron", PoiBlock::Leatherworker},
    {"water_cauldron", PoiBlock::Leatherworker},
    {"lava_cauldron", PoiBlock::Leatherworker},
    {"powder_snow_cauldron", PoiBlock::Leatherworker},
    {"lectern", PoiBlock::Librarian},
    {"stonecutter", PoiBlock::Mason},
    {"loom", PoiBlock::Shepherd},
    {"smithing_table", PoiBlock::Toolsmith},
    {"grindstone", PoiBlock::Weaponsmith},
    {"bell", PoiBlock::Meeting},
    {"bee_nest", PoiBlock::BeeNest},
    {"beehive", PoiBlock::Beehive},
    {"nether_portal", PoiBlock::NetherPortal},
    {"lodestone", PoiBlock::Lodestone},
    {"lightning_rod", PoiBlock::LightningRod},
    {"exposed_lightning_rod", PoiBlock::LightningRod},
    {"weathered_lightning_rod", PoiBlock::LightningRod},
    {"oxidized_lightning_rod", PoiBlock::LightningRod},
    {"waxed_lightning_rod", PoiBlock::LightningRod},
    {"waxed_exposed_lightning_rod", PoiBlock::LightningRod},
    {"waxed_weathered_lightning_rod", PoiBlock::LightningRod},
    {"waxed_oxidized_lightning_rod", PoiBlock::LightningRod},
    {"test_instance_block", PoiBlock::TestInstance},
}};

// What is left of a path once `_slab` or `_stairs` is cut off, which is often not the path of the
// full block: `stone_brick` here, against the block `stone_bricks`. Dyed concrete and wool bases
// are recognised by `is_dyed_base` and need no line.
constexpr std::array<std::string_view, 65> kSlabAndStairsBases = {
    "oak",
    "spruce",
    "birch",
    "jungle",
    "acacia",
    "cherry",
    "dark_oak",
    "pale_oak",
    "mangrove",
    "bamboo",
    "poplar",
    "crimson",
    "warped",
    "bamboo_mosaic",
    "stone",
    "cobblestone",
    "mossy_cobblestone",
    "stone_brick",
    "mossy_stone_brick",
    "brick",
    "mud_brick",
    "resin_brick",
    "nether_brick",
    "red_nether_brick",
    "sandstone",
    "smooth_sandstone",
    "red_sandstone",
    "smooth_red_sandstone",
    "quartz",
    "smooth_quartz",
    "purpur",
    "prismarine",
    "prismarine_brick",
    "dark_prismarine",
    "andesite",
    "polished_andesite",
    "diorite",
    "polished_diorite",
    "granite",
    "polished_granite",
    "tuff",
    "polished_tuff",
    "tuff_brick",
    "blackstone",
    "polished_blackstone",
    "polished_blackstone_brick",
    "cobbled_deepslate",
    "polished_deepslate",
    "deepslate_brick",
    "deepslate_tile",
    "end_stone_brick",
    "cinnabar",
    "polished_cinnabar",
    "cinnabar_brick",
    "sulfur",
    "polished_sulfur",
    "sulfur_brick",
    "cut_copper",
    "exposed_cut_copper",
    "weathered_cut_copper",
    "oxidized_cut_copper",
    "waxed_cut_copper",
    "waxed_exposed_cut_copper",
    "waxed_weathered_cut_copper",
    "waxed_oxidized_cut_copper",
};
// Tried for slabs but not for stairs: `smooth_stone_slab` is known, `smooth_stone_stairs` is not.
constexpr std::array<std::string_view, 4> kSlabOnlyBases = {"smooth_stone", "cut_sandstone", "cut_red_sandstone",
                                                            "petrified_oak"};

// Joins the constant lists into one hash table, so that classifying a name costs one lookup here
// instead of a walk through each list. The keys are views. Those made from literals last as long
// as the program, but the carpet keys point into `carpets_`, so a copied table would hold keys
// into the original's strings.
class NameTable {
 public:
  // Each pass goes through `operator[]`, which creates a default entry the first time a path is
  // seen and returns the existing one after that. The passes therefore add up: `dirt` collects a
  // shape, a rule list, a conduction, a fall sound and a light row.
  NameTable() {
    // Index 0 is left out, so no path is given the kind with value 0 here.
    for (std::size_t i = 1; i < kKindPaths.size(); ++i) entries_[kKindPaths[i]].kind = static_cast<NamedBlock>(i);
    using Row = LightRow;
    // Writes both fields, so a second call for the same name replaces the row and sets the param
    // back to 0 unless one is passed.
    auto add = [&](std::string_view name, Row row, std::uint8_t param = 0) {
      Entry& entry = entries_[name];
      entry.row = row;
      entry.param = param;
    };
    // A name standing in two shape lists would keep the family of the later call.
    auto shape = [&](std::span<const std::string_view> names, ShapeFamily family) {
      for (std::string_view name : names) entries_[name].shape = family;
    };
    shape(kEmptyBlocks, ShapeFamily::Empty);
    shape(kFullBlocks, ShapeFamily::Full);
    shape(kWalls, ShapeFamily::Wall);
    shape(kBars, ShapeFamily::Bars);
    shape(kCopperTrapdoors, ShapeFamily::CopperTrapdoor);
    for (std::string_view name : kNotReplaceable) entries_[name].list = RuleList::NotReplaceable;
    for (std::string_view name : kOperatorBlocks) entries_[name].list = RuleList::OperatorBlock;
    for (std::string_view name : kPlainConductors) entries_[name].conduction = Conduction::PlainConductor;
    for (std::string_view name : kPlainNonConductors) entries_[name].conduction = Conduction::PlainNonConductor;
    for (const auto& [path, sound] : kFallSounds) entries_[path].fall = sound;
    for (const auto& [path, poi] : kPoiBlocks) entries_[path].poi = poi;
    for (std::string_view n :
         {"air", "cave_air", "void_air", "cauldron", "potted_red_mushroom", "spore_blossom", "moss_carpet"}) {
      add(n, Row::PlainOpen);
    }
    // The carpet names are all stored before one of them becomes a key. Growing the vector moves
    // its strings, and a short string may keep its characters inside the object, so a view taken
    // during this loop could be left dangling.
    for (std::string_view dye : dye::kDyeColours) {
      carpets_.push_back(std::string(dye) + "_carpet");
    }
    // Taken by reference because the key must view the string inside `carpets_`; a loop copy would
    // be gone after each turn.
    for (const std::string& carpet : carpets_) add(carpet, Row::PlainOpen);
    for (std::string_view n : {"mushroom_stem", "red_mushroom_block", "brown_mushroom_block"}) {
      add(n, Row::MushroomBlock);
    }
    add("snow", Row::Snow);
    add("rail", Row::Rail);
    add("chest", Row::Chest);
    add("trapped_chest", Row::Chest);
    add("farmland", Row::Farmland);
    add("dirt_path", Row::DirtPath);
    add("cave_vines", Row::CaveVines);
    add("cave_vines_plant", Row::CaveVinesPlant);
    add("redstone_ore", Row::RedstoneOre);
    add("deepslate_redstone_ore", Row::RedstoneOre);
    add("redstone_lamp", Row::RedstoneLamp);
    add("redstone_block", Row::RedstoneBlock);
    add("big_dripleaf", Row::BigDripleaf);
    add("big_dripleaf_stem", Row::BigDripleafStem);
    add("small_dripleaf", Row::SmallDripleaf);
    add("torch", Row::Torch, 14);
    add("wall_torch", Row::WallTorch, 14);
    add("soul_torch", Row::Torch, 10);
    add("soul_wall_torch", Row::WallTorch, 10);
    add("lantern", Row::Lantern, 15);
    add("soul_lantern", Row::Lantern, 10);
    add("redstone_torch", Row::RedstoneTorch);
    add("redstone_wall_torch", Row::RedstoneWallTorch);
    add("water", Row::Water);
    add("lava", Row::Lava);
    add("ladder", Row::Ladder);
    for (std::string_view n : {"fern",
                               "bush",
                               "poppy",
                               "allium",
                               "azalea",
                               "dandelion",
                               "red_tulip",
                               "dead_bush",
                               "pink_tulip",
                               "cornflower",
                               "short_grass",
                               "blue_orchid",
                               "azure_bluet",
                               "white_tulip",
                               "oxeye_daisy",
                               "wither_rose",
                               "torchflower",
                               "orange_tulip",
                               "red_mushroom",
                               "tall_dry_grass",
                               "short_dry_grass",
                               "open_eyeblossom",
                               "closed_eyeblossom",
                               "flowering_azalea",
                               "lily_of_the_valley"}) {
      add(n, Row::Plant);
    }
    for (std::string_view n : {"peony", "lilac", "sunflower", "rose_bush", "tall_grass", "large_fern"}) {
      add(n, Row::TallPlant);
    }
    for (std::string_view n : {"wheat", "carrots", "potatoes"}) add(n, Row::AgedPlant, 7);
    add("beetroots", Row::AgedPlant, 3);
    add("cactus", Row::AgedPlant, 15);
    add("sugar_cane", Row::AgedPlant, 15);
    for (std::string_view n : {"oak_sapling", "spruce_sapling", "birch_sapling", "jungle_sapling", "acacia_sapling",
                               "cherry_sapling", "dark_oak_sapling", "pale_oak_sapling"}) {
      add(n, Row::Sapling);
    }
    add("firefly_bush", Row::PlainEmitter, 2);
    add("brown_mushroom", Row::PlainEmitter, 1);
    add("iron_chain", Row::IronChain);
    add("amethyst_cluster", Row::AmethystBud, 5);
    add("large_amethyst_bud", Row::AmethystBud, 4);
    add("medium_amethyst_bud", Row::AmethystBud, 2);
    add("small_amethyst_bud", Row::AmethystBud, 1);
    add("glow_lichen", Row::GlowLichen);
    for (std::string_view n : {"mud",
                               "dirt",
                               "tuff",
                               "sand",
                               "clay",
                               "stone",
                               "melon",
                               "gravel",
                               "sulfur",
                               "pumpkin",
                               "granite",
                               "diorite",
                               "bedrock",
                               "calcite",
                               "andesite",
                               "coal_ore",
                               "iron_ore",
                               "gold_ore",
                               "red_sand",
                               "obsidian",
                               "cinnabar",
                               "blue_ice",
                               "lapis_ore",
                               "lodestone",
                               "end_stone",
                               "sandstone",
                               "soul_sand",
                               "soul_soil",
                               "copper_ore",
                               "netherrack",
                               "blackstone",
                               "moss_block",
                               "packed_ice",
                               "snow_block",
                               "diamond_ore",
                               "emerald_ore",
                               "cobblestone",
                               "coarse_dirt",
                               "rooted_dirt",
                               "tuff_bricks",
                               "tinted_glass",
                               "stone_bricks",
                               "quartz_block",
                               "smooth_stone",
                               "smooth_basalt",
                               "polished_tuff",
                               "red_sandstone",
                               "nether_bricks",
                               "bamboo_mosaic",
                               "raw_iron_block",
                               "ancient_debris",
                               "amethyst_block",
                               "crafting_table",
                               "nether_gold_ore",
                               "dripstone_block",
                               "raw_copper_block",
                               "budding_amethyst",
                               "polished_granite",
                               "polished_diorite",
                               "nether_quartz_ore",
                               "cobbled_deepslate",
                               "mossy_cobblestone",
                               "polished_andesite",
                               "deepslate_coal_ore",
                               "deepslate_iron_ore",
                               "deepslate_gold_ore",
                               "deepslate_lapis_ore",
                               "deepslate_copper_ore",
                               "deepslate_diamond_ore",
                               "deepslate_emerald_ore"}) {
      // Row::Solid covers three groups that differ only in param: 0 for these, 15 for `glowstone`
      // and its companions, 3 for `magma_block`.
      add(n, Row::Solid, 0);
    }
    for (std::string_view n : {"glowstone", "sea_lantern", "shroomlight"}) add(n, Row::Solid, 15);
    add("magma_block", Row::Solid, 3);
    for (std::string_view n : {"ice", "cobweb", "spawner", "seagrass", "kelp_plant"}) add(n, Row::Translucent);
    for (std::string_view n : {"basalt", "deepslate", "hay_block", "muddy_mangrove_roots"}) add(n, Row::AxisSolid);
    for (std::string_view n : {"grass_block", "podzol", "mycelium"}) add(n, Row::Snowy);
    add("vine", Row::Vine);
    add("kelp", Row::Kelp);
    add("frosted_ice", Row::FrostedIce);
    add("tall_seagrass", Row::TallSeagrass);
    add("potent_sulfur", Row::PotentSulfur);
    add("mangrove_roots", Row::MangroveRoots);
    add("jack_o_lantern", Row::JackOLantern);
    add("leaf_litter", Row::LeafLitter);
    for (std::string_view n :
         {"oak_leaves", "spruce_leaves", "birch_leaves", "jungle_leaves", "acacia_leaves", "cherry_leaves",
          "azalea_leaves", "dark_oak_leaves", "mangrove_leaves", "pale_oak_leaves", "flowering_azalea_leaves"}) {
      add(n, Row::Leaves);
    }
    add("pointed_dripstone", Row::Dripstone);
    add("sulfur_spike", Row::Dripstone);
  }

  // Null means the path is on no list. The pointer stays valid because nothing is added to the
  // table after its constructor.
  const Entry* find(std::string_view path) const {
    const auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::vector<std::string> carpets_;                     // the storage behind the carpet names
  std::unordered_map<std::string_view, Entry> entries_;  // looked up only, never walked
};

// The first caller builds the table. C++ runs the initialiser of a local static once even when
// several threads arrive together, and the others wait for it to finish.
const NameTable& names() {
  // Never destroyed: a worker that interns block states and is not joined by an owner (a world being
  // prepared, which ends by itself) may still read it while the process's statics are going.
  static const NameTable* const table = new NameTable;
  return *table;
}

// The enum values are themselves the masks, so flags are joined with `|` and no shift is needed.
constexpr std::uint32_t bit(BlockFlag flag) { return static_cast<std::uint32_t>(flag); }

// Gives the flags that follow from a block's kind and not from its ending. `classify_fresh` adds
// them to the ending flags, and `is_chest` uses them alone. A kind without a case gives 0.
std::uint32_t kind_flags(NamedBlock kind) {
  using K = NamedBlock;
  switch (kind) {
    case K::Air:
    case K::CaveAir:
    case K::VoidAir: return bit(BlockFlag::Air);
    case K::Chest:
    case K::TrappedChest: return bit(BlockFlag::Chest);
    case K::Water:
    case K::Lava: return bit(BlockFlag::FluidBlock);
    case K::Wheat:
    case K::Carrots:
    case K::Potatoes:
    case K::Beetroots: return bit(BlockFlag::Crop);
    case K::GrassBlock:
    case K::Podzol:
    case K::Mycelium: return bit(BlockFlag::SnowyGround);
    case K::SculkSensor:
    case K::CalibratedSculkSensor: return bit(BlockFlag::SculkSensor);
    // Not the same set as BlockGroup::SlipperyIce: blue ice has this flag but no group, and
    // frosted ice has the group but not this flag.
    case K::Ice:
    case K::PackedIce:
    case K::BlueIce: return bit(BlockFlag::Ice);
    case K::Fire:
    case K::SoulFire: return bit(BlockFlag::Fire);
    default: return 0;
  }
}

// An ending and the flag it gives. `text` includes the leading underscore, so the word has to
// stand alone at the end of the name.
struct Suffix {
  std::string_view text;
  BlockFlag flag;
};

// Each ending is tested and the flags add up, so the order is free. The underscore keeps close
// words apart: `oak_trapdoor` does not end in `_door`. Position does the rest: `oak_fence_gate`
// does not end in `_fence`, and `red_wall_banner` gets WallBanner but not Wall.
constexpr std::array<Suffix, 21> kSuffixes = {{
    {"_wall", BlockFlag::Wall},
    {"_slab", BlockFlag::Slab},
    {"_stairs", BlockFlag::Stairs},
    {"_fence", BlockFlag::Fence},
    {"_fence_gate", BlockFlag::FenceGate},
    {"_door", BlockFlag::Door},
    {"_trapdoor", BlockFlag::Trapdoor},
    {"_bed", BlockFlag::Bed},
    {"_button", BlockFlag::Button},
    {"_sapling", BlockFlag::Sapling},
    {"_leaves", BlockFlag::Leaves},
    {"_wall_banner", BlockFlag::WallBanner},
    {"_log", BlockFlag::Log},
    {"_wood", BlockFlag::Log},
    {"_stem", BlockFlag::Log},
    {"_hyphae", BlockFlag::Log},
    {"_planks", BlockFlag::Planks},
    {"_tulip", BlockFlag::Tulip},
    {"_sign", BlockFlag::Sign},
    {"_stained_glass", BlockFlag::StainedGlass},
    {"_stained_glass_pane", BlockFlag::StainedGlassPane},
}};

// Asked only when the table gave no shape family. `_stem` is not among them although it gives the
// Log flag, since `big_dripleaf_stem` ends that way too; full stems are listed by name in
// `kFullBlocks`.
constexpr std::array<std::string_view, 10> kFullEndings = {
    "_log", "_wood", "_hyphae", "_leaves", "_planks", "_wool", "_concrete", "_ore", "_terracotta", "_stained_glass",
};

// Unlike `Suffix::text`, `text` here has no leading underscore, because `prefixed_family` checks
// for that character itself.
template <typename Family>
struct FamilyName {
  std::string_view text;
  Family family;
};

// The order is free even where one text ends another. `red_wall_banner` passes the ending test for
// `banner`, but the prefix `red_wall` is no dye, so the search goes on to `wall_banner` and finds
// `red`.
constexpr std::array<FamilyName<DyedFamily>, 10> kDyedFamilies = {{
    {"bed", DyedFamily::Bed},
    {"banner", DyedFamily::Banner},
    {"wall_banner", DyedFamily::WallBanner},
    {"candle", DyedFamily::Candle},
    {"carpet", DyedFamily::Carpet},
    {"stained_glass", DyedFamily::StainedGlass},
    {"stained_glass_pane", DyedFamily::StainedGlassPane},
    {"terracotta", DyedFamily::Terracotta},
    {"concrete", DyedFamily::Concrete},
    {"wool", DyedFamily::Wool},
}};

// `oak_trapdoor` cannot be taken for a door: the character before `door` is `p` and not an
// underscore.
constexpr std::array<FamilyName<WoodenFamily>, 5> kWoodenFamilies = {{
    {"trapdoor", WoodenFamily::Trapdoor},
    {"door", WoodenFamily::Door},
    {"fence", WoodenFamily::Fence},
    {"fence_gate", WoodenFamily::FenceGate},
    {"planks", WoodenFamily::Planks},
}};

// Splits "<prefix>_<family>" where the prefix is exactly one of `prefixes`. Sets `index` and returns
// the family, or `Family::None`. The ending is tested first: most names end like no family, and
// the prefix list is only walked for those that do.
template <typename Family, std::size_t P, std::size_t F>
Family prefixed_family(std::string_view path, const std::array<std::string_view, P>& prefixes,
                       const std::array<FamilyName<Family>, F>& families, std::uint8_t& index) {
  for (const FamilyName<Family>& family : families) {
    const std::string_view text = family.text;
    // The size test leaves room for an underscore and at least one prefix character, and it keeps
    // the index after it from wrapping below zero. For `red_bed` the text is 3 long, position 7 -
    // 3 - 1 = 3 holds the underscore, and the prefix is the first 3 characters, `red`.
    if (path.size() < text.size() + 2 || !path.ends_with(text) || path[path.size() - text.size() - 1] != '_') continue;
    const std::string_view prefix = path.substr(0, path.size() - text.size() - 1);
    for (std::size_t i = 0; i < P; ++i) {
      if (prefixes[i] == prefix) {
        // `index` is written only on a match, so after `Family::None` it still holds what the
        // caller put there and says nothing about the name.
        index = static_cast<std::uint8_t>(i);
        return family.family;
      }
    }
  }
  return Family::None;
}

// An exact match by linear scan, so `text` must use the same spelling, full name or bare path, as
// the list.
bool listed(std::span<const std::string_view> list, std::string_view text) {
  return std::ranges::find(list, text) != list.end();
}

// "<dye>_concrete" or "<dye>_wool".
bool is_dyed_base(std::string_view base) {
  // What stands before the ending must be a whole dye name: `red_wool` leaves `red`, while plain
  // `wool` lacks the underscore and fails at once.
  for (std::string_view suffix : {std::string_view("_concrete"), std::string_view("_wool")}) {
    if (base.ends_with(suffix) && collision::is_dye_colour_name(base.substr(0, base.size() - suffix.size()))) {
      return true;
    }
  }
  return false;
}

// Tells slabs and stairs on the lists from other names that merely end the same way. It relies on
// the Slab and Stairs flags, so those must be set in `traits` before the call.
bool known_slab_or_stairs(std::string_view path, const BlockTraits& traits) {
  std::string_view base;
  const bool slab = traits.has(BlockFlag::Slab);
  if (slab) {
    // The flag proves that the path ends in `_slab`, which is 5 characters, so the subtraction
    // cannot wrap; `oak_slab` leaves `oak`. The 7 below is the length of `_stairs`.
    base = path.substr(0, path.size() - 5);
  } else if (traits.has(BlockFlag::Stairs)) {
    base = path.substr(0, path.size() - 7);
  } else {
    return false;
  }
  return listed(kSlabAndStairsBases, base) || is_dyed_base(base) || (slab && listed(kSlabOnlyBases, base));
}

// Exactly the blocks of the wood table: only names with a log ending and the bamboo blocks are on it,
// so the table is walked for those alone.
bool wood_table_axis(std::string_view name, const BlockTraits& traits) {
  // These two end in `_block` and so have no Log flag; they have to be recognised by kind. That
  // makes both `kind` and the flags preconditions of this function.
  if (traits.is(NamedBlock::BambooBlock) || traits.is(NamedBlock::StrippedBambooBlock)) return true;
  if (!traits.has(BlockFlag::Log)) return false;
  // The ending alone proves nothing, since `mushroom_stem` carries the Log flag too, so the table
  // has the last word.
  return wood::wood_block_from_name(name).has_value();
}

// The planks and wood blocks by their wood, the ores by their stone, then the plain list. The tables
// hold full names, so only a "voxelmoor:" name reaches here; the planks only end in "_planks" and the
// ores in "_ore", so the other names skip those tables.
FallSound fall_sound(std::string_view name, std::string_view path, const BlockTraits& traits, FallSound listed_sound) {
  // Needs `wooden`, `wood` and `wood_table_axis` filled in already. `traits.wood` may be read here
  // because the family test shows that a wood was matched.
  if (traits.is(WoodenFamily::Planks)) {
    switch (traits.wood) {
      case kCherryWood: return FallSound::CherryWood;
      case kBambooWood: return FallSound::BambooWood;
      case kCrimsonWood:
      case kWarpedWood: return FallSound::NetherWood;
      default: return FallSound::Wood;
    }
  }
  if (traits.wood_table_axis) {
    // Drops the 9 characters of `stripped_`, so `stripped_cherry_log` is tested as `cherry_log`.
    // The view is passed by value, and the caller's path stays whole.
    if (path.starts_with("stripped_")) path.remove_prefix(9);
    if (path.starts_with("cherry_")) return FallSound::CherryWood;
    if (path.starts_with("bamboo_")) return FallSound::BambooWood;
    if (path.starts_with("crimson_") || path.starts_with("warped_")) return FallSound::Stem;
    return FallSound::Wood;
  }
  // The ending is the cheap test and comes first. A path ending in `_ore` that the ore table does
  // not know falls through to the listed sound.
  if (path.ends_with("_ore") && ore::ore_kind_from_id(name)) {
    if (path.starts_with("deepslate_")) return FallSound::Deepslate;
    if (path == "nether_quartz_ore") return FallSound::NetherOre;
    if (path == "nether_gold_ore") return FallSound::NetherGoldOre;
    return FallSound::Stone;
  }
  return listed_sound;
}

// The stone does not matter here: `deepslate_iron_ore` is cut to `iron_ore`, and both give
// ExperienceOre::Iron.
ExperienceOre experience_ore(std::string_view path) {
  if (path.starts_with("deepslate_")) path.remove_prefix(std::string_view("deepslate_").size());
  for (const auto& [ore_path, ore] : kExperienceOres) {
    if (ore_path == path) return ore;
  }
  return ExperienceOre::None;
}

}  // namespace

// Puts a kind in one group at most, where flags can add up. Kinds without a case, redstone torches
// among them, give BlockGroup::None.
BlockGroup group_of(NamedBlock kind) {
  using K = NamedBlock;
  using G = BlockGroup;
  switch (kind) {
    case K::Anvil:
    case K::ChippedAnvil:
    case K::DamagedAnvil: return G::Anvil;
    case K::Cauldron:
    case K::WaterCauldron:
    case K::LavaCauldron:
    case K::PowderSnowCauldron: return G::Cauldron;
    case K::Lantern:
    case K::SoulLantern: return G::Lantern;
    case K::Campfire:
    case K::SoulCampfire: return G::Campfire;
    case K::Torch:
    case K::SoulTorch: return G::StandingTorch;
    case K::WallTorch:
    case K::SoulWallTorch: return G::WallTorch;
    case K::Farmland:
    case K::DirtPath: return G::SunkenGround;
    case K::RedstoneOre:
    case K::DeepslateRedstoneOre: return G::RedstoneOre;
    case K::Fern:
    case K::DeadBush:
    case K::ShortGrass: return G::ShortPlant;
    case K::TallGrass:
    case K::LargeFern: return G::TallPlant;
    case K::Ice:
    case K::PackedIce:
    case K::FrostedIce: return G::SlipperyIce;
    case K::Ladder:
    case K::Vine: return G::Climbable;
    default: return G::None;
  }
}

namespace {

// Rules walk the traits table by state id in their inner loops; a wider record costs them.
static_assert(sizeof(BlockTraits) <= 24);

// Works out the whole record from the name, with no cache. The first part applies to names of any
// namespace and the rest only to the game's own. Within the second part the order counts: flags
// and kind come first, then the fields derived from them.
BlockTraits classify_fresh(std::string_view name) {
  BlockTraits traits;
  for (const Suffix& suffix : kSuffixes) {
    if (name.ends_with(suffix.text)) traits.flags |= bit(suffix.flag);
  }
  // `traits.button` is the position of the matched id in `kButtonIds`, so the order of that table
  // fixes the stored number.
  if (const std::optional<std::string_view> button = button_table::button_block_id(name)) {
    traits.button = static_cast<std::uint8_t>(std::ranges::find(button_table::kButtonIds, *button) -
                                              button_table::kButtonIds.begin());
  }
  // Asks the record filled so far, so it has to follow the button lookup. Levers join further
  // down, once the kind is known.
  traits.switch_block = traits.is_button();
  traits.mining = block_mining::block_mining_class(name);
  // A name outside the namespace leaves with its ending flags, button and mining class only:
  // `mod:red_bed` has the Bed flag but no dyed family and no kind. A bare `stone` leaves here as
  // well.
  if (!name.starts_with(kNamespace)) return traits;
  traits.game_namespace = true;
  const std::string_view path = name.substr(kNamespace.size());
  if (path.starts_with("potted_")) traits.flags |= bit(BlockFlag::Potted);
  if (is_copper_grate(name)) traits.flags |= bit(BlockFlag::CopperGrate);
  if (is_water_plant(name)) traits.flags |= bit(BlockFlag::WaterPlant);
  // `name` and not `path`, because this list holds full names.
  traits.inert = listed(kInertBlocks, name);
  // For `red_bed` this sets the family to Bed and `traits.dye` to the position of `red` in the dye
  // list. Read `dye` only when `dyed` is not None, and likewise `wood` only when `wooden` is not
  // None.
  traits.dyed = prefixed_family(path, dye::kDyeColours, kDyedFamilies, traits.dye);
  traits.wooden = prefixed_family(path, wood::kWoodNames, kWoodenFamilies, traits.wood);
  const Entry* const entry = names().find(path);
  // A path on no list keeps the defaults for these fields but still goes through the steps below,
  // which can recognise it by its prefix or ending.
  if (entry != nullptr) {
    traits.kind = entry->kind;
    traits.light_row = entry->row;
    traits.light_param = entry->param;
    traits.shape_family = entry->shape;
    traits.list = entry->list;
    traits.conduction = entry->conduction;
    traits.poi = entry->poi;
    // Added with `|=` because the ending, potted, grate and water plant flags are already in
    // place.
    traits.flags |= kind_flags(traits.kind);
    traits.group = group_of(traits.kind);
  }
  traits.switch_block = traits.switch_block || traits.is(NamedBlock::Lever);
  traits.carpet = traits.is(NamedBlock::MossCarpet) || traits.is(DyedFamily::Carpet);
  traits.flower_pot = traits.is(NamedBlock::FlowerPot) || traits.has(BlockFlag::Potted);
  // Needs the kind and the Log flag from above, and must come before `fall_sound`, which reads its
  // result.
  traits.wood_table_axis = wood_table_axis(name, traits);
  traits.fall_sound = fall_sound(name, path, traits, entry != nullptr ? entry->fall : FallSound::None);
  traits.experience_ore = experience_ore(path);
  traits.known_slab_or_stairs = known_slab_or_stairs(path, traits);
  // The lists win over the endings. `oak_leaves` is on no shape list, so it gets FullByEnding
  // here.
  if (traits.shape_family == ShapeFamily::None) {
    // Cuts the 5 characters of `_door`, so `iron_door` is looked up as `iron`. A door of a
    // material not in that list ends with no shape family, since `_door` is not a full ending.
    if (path.ends_with("_door") && std::ranges::find(collision::kMetalDoorMaterials, path.substr(0, path.size() - 5)) !=
                                       collision::kMetalDoorMaterials.end()) {
      traits.shape_family = ShapeFamily::MetalDoor;
    } else if (std::ranges::any_of(kFullEndings, [&](std::string_view e) { return path.ends_with(e); })) {
      traits.shape_family = ShapeFamily::FullByEnding;
    }
  }
  return traits;
}

// `is_transparent`, together with `std::equal_to<>`, lets the cache be searched with a
// string_view, so a hit builds no std::string. Views and strings with the same characters hash
// alike, which that search depends on.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Names read from files are not bounded; past this many a thread stops keeping new answers.
constexpr std::size_t kKeptAnswers = 1 << 16;

}  // namespace

BlockTraits classify(std::string_view name) {
  // Rules ask the traits of the same few thousand names over and over, and a fresh answer walks the
  // endings and the dye and wood lists; each thread keeps the answers it has worked out.
  thread_local std::unordered_map<std::string, BlockTraits, NameHash, std::equal_to<>> answers;
  // Returned by value, so a caller never holds a reference into this thread's map.
  if (const auto kept = answers.find(name); kept != answers.end()) return kept->second;
  const BlockTraits traits = classify_fresh(name);
  // A full cache keeps serving the names it has and throws none out. Later names are worked out
  // afresh on each call, with the same result but more slowly.
  if (answers.size() < kKeptAnswers) answers.emplace(name, traits);
  return traits;
}

// The traits depend on the name alone; properties play no part, so states that differ only in them
// share one cached answer.
BlockTraits classify(const BlockState& state) { return classify(std::string_view(state.name)); }

// Needs one field only, so it goes straight to the table and leaves the cache alone. A path that
// is listed for some other field but has no kind of its own also gives Other.
NamedBlock named_block(std::string_view name) {
  if (!name.starts_with(kNamespace)) return NamedBlock::Other;
  const Entry* entry = names().find(name.substr(kNamespace.size()));
  return entry != nullptr ? entry->kind : NamedBlock::Other;
}

// Unlike `named_block`, it accepts a name without the namespace: `chest` and `voxelmoor:chest`
// look up the same path. A name with another prefix, such as `mod:chest`, is searched whole, is
// not in the table and gives Other.
NamedBlock saved_named_block(std::string_view name) {
  const std::string_view path = name.starts_with(kNamespace) ? name.substr(kNamespace.size()) : name;
  const Entry* entry = names().find(path);
  return entry != nullptr ? entry->kind : NamedBlock::Other;
}

// Goes through `kind_flags`, so the set of chest kinds is written down in one place and this
// agrees with the Chest flag from `classify`.
bool is_chest(std::string_view name) { return (kind_flags(named_block(name)) & bit(BlockFlag::Chest)) != 0; }

bool is_copper_grate(std::string_view name) {
  // Most names fail this one comparison and skip the search. The list still decides, since
  // `mod:copper_grate` passes the ending test too.
  if (!name.ends_with("copper_grate")) return false;
  return std::ranges::find(kCopperGrates, name) != kCopperGrates.end();
}

// Compares full names, so a bare `kelp` is not matched.
bool is_water_plant(std::string_view name) { return std::ranges::find(kWaterPlants, name) != kWaterPlants.end(); }

}  // namespace loam::block_traits
