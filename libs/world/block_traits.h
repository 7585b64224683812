#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "world/block_mining.h"
#include "world/button_table.h"

namespace loam {

struct BlockState;

// The blocks that rules single out by name. Every other name is `Other`; its families still show
// in the flags.
#define LOAM_NAMED_BLOCKS(X)                                \
  X(Air, "air")                                             \
  X(CaveAir, "cave_air")                                    \
  X(VoidAir, "void_air")                                    \
  X(Water, "water")                                         \
  X(Lava, "lava")                                           \
  X(FlowingWater, "flowing_water")                          \
  X(FlowingLava, "flowing_lava")                            \
  X(CherryLeaves, "cherry_leaves")                          \
  X(PaleOakLeaves, "pale_oak_leaves")                       \
  X(AzaleaLeaves, "azalea_leaves")                          \
  X(FloweringAzaleaLeaves, "flowering_azalea_leaves")       \
  X(BubbleColumn, "bubble_column")                          \
  X(Chest, "chest")                                         \
  X(TrappedChest, "trapped_chest")                          \
  X(Snow, "snow")                                           \
  X(SnowBlock, "snow_block")                                \
  X(PowderSnow, "powder_snow")                              \
  X(HoneyBlock, "honey_block")                              \
  X(SlimeBlock, "slime_block")                              \
  X(Farmland, "farmland")                                   \
  X(DirtPath, "dirt_path")                                  \
  X(Dirt, "dirt")                                           \
  X(CoarseDirt, "coarse_dirt")                              \
  X(RootedDirt, "rooted_dirt")                              \
  X(GrassBlock, "grass_block")                              \
  X(Podzol, "podzol")                                       \
  X(Mycelium, "mycelium")                                   \
  X(RedstoneLamp, "redstone_lamp")                          \
  X(RedstoneBlock, "redstone_block")                        \
  X(RedstoneOre, "redstone_ore")                            \
  X(DeepslateRedstoneOre, "deepslate_redstone_ore")         \
  X(RedstoneWire, "redstone_wire")                          \
  X(Lever, "lever")                                         \
  X(FrostedIce, "frosted_ice")                              \
  X(Ice, "ice")                                             \
  X(PackedIce, "packed_ice")                                \
  X(BlueIce, "blue_ice")                                    \
  X(Wheat, "wheat")                                         \
  X(Carrots, "carrots")                                     \
  X(Potatoes, "potatoes")                                   \
  X(Beetroots, "beetroots")                                 \
  X(SculkSensor, "sculk_sensor")                            \
  X(CalibratedSculkSensor, "calibrated_sculk_sensor")       \
  X(Lodestone, "lodestone")                                 \
  X(Ladder, "ladder")                                       \
  X(StrawBed, "straw_bed")                                  \
  X(Fire, "fire")                                           \
  X(SoulFire, "soul_fire")                                  \
  X(Campfire, "campfire")                                   \
  X(SoulCampfire, "soul_campfire")                          \
  X(Cauldron, "cauldron")                                   \
  X(WaterCauldron, "water_cauldron")                        \
  X(LavaCauldron, "lava_cauldron")                          \
  X(PowderSnowCauldron, "powder_snow_cauldron")             \
  X(Stone, "stone")                                         \
  X(SoulSand, "soul_sand")                                  \
  X(SoulSoil, "soul_soil")                                  \
  X(MagmaBlock, "magma_block")                              \
  X(ShortGrass, "short_grass")                              \
  X(TallGrass, "tall_grass")                                \
  X(Fern, "fern")                                           \
  X(LargeFern, "large_fern")                                \
  X(DeadBush, "dead_bush")                                  \
  X(PointedDripstone, "pointed_dripstone")                  \
  X(LeafLitter, "leaf_litter")                              \
  X(HayBlock, "hay_block")                                  \
  X(Glass, "glass")                                         \
  X(TintedGlass, "tinted_glass")                            \
  X(CraftingTable, "crafting_table")                        \
  X(Barrier, "barrier")                                     \
  X(Vine, "vine")                                           \
  X(Basalt, "basalt")                                       \
  X(BambooBlock, "bamboo_block")                            \
  X(StrippedBambooBlock, "stripped_bamboo_block")           \
  X(RespawnAnchor, "respawn_anchor")                        \
  X(Scaffolding, "scaffolding")                             \
  X(MovingPiston, "moving_piston")                          \
  X(LilyPad, "lily_pad")                                    \
  X(Melon, "melon")                                         \
  X(CarvedPumpkin, "carved_pumpkin")                        \
  X(MelonStem, "melon_stem")                                \
  X(PumpkinStem, "pumpkin_stem")                            \
  X(AttachedMelonStem, "attached_melon_stem")               \
  X(AttachedPumpkinStem, "attached_pumpkin_stem")           \
  X(Jigsaw, "jigsaw")                                       \
  X(NetherGoldOre, "nether_gold_ore")                       \
  X(NetherQuartzOre, "nether_quartz_ore")                   \
  X(PinkPetals, "pink_petals")                              \
  X(Wildflowers, "wildflowers")                             \
  X(ShelfMushroom, "shelf_mushroom")                        \
  X(StoneBricks, "stone_bricks")                            \
  X(Cobblestone, "cobblestone")                             \
  X(BirchLeaves, "birch_leaves")                            \
  X(SpruceLeaves, "spruce_leaves")                          \
  X(HangingRoots, "hanging_roots")                          \
  X(Light, "light")                                         \
  X(SnifferEgg, "sniffer_egg")                              \
  X(Candle, "candle")                                       \
  X(IronTrapdoor, "iron_trapdoor")                          \
  X(NetherBrickFence, "nether_brick_fence")                 \
  X(Terracotta, "terracotta")                               \
  X(MossCarpet, "moss_carpet")                              \
  X(StructureVoid, "structure_void")                        \
  X(Sand, "sand")                                           \
  X(RedSand, "red_sand")                                    \
  X(Gravel, "gravel")                                       \
  X(IronChain, "iron_chain")                                \
  X(Stonecutter, "stonecutter")                             \
  X(Anvil, "anvil")                                         \
  X(ChippedAnvil, "chipped_anvil")                          \
  X(DamagedAnvil, "damaged_anvil")                          \
  X(BrewingStand, "brewing_stand")                          \
  X(Lantern, "lantern")                                     \
  X(SoulLantern, "soul_lantern")                            \
  X(FlowerPot, "flower_pot")                                \
  X(BambooSapling, "bamboo_sapling")                        \
  X(Torch, "torch")                                         \
  X(SoulTorch, "soul_torch")                                \
  X(WallTorch, "wall_torch")                                \
  X(SoulWallTorch, "soul_wall_torch")                       \
  X(GlassPane, "glass_pane")                                \
  X(IronBars, "iron_bars")                                  \
  X(StoneButton, "stone_button")                            \
  X(PolishedBlackstoneButton, "polished_blackstone_button") \
  X(Bush, "bush")                                           \
  X(PottedFern, "potted_fern")                              \
  X(SugarCane, "sugar_cane")                                \
  X(OakLeaves, "oak_leaves")                                \
  X(JungleLeaves, "jungle_leaves")                          \
  X(AcaciaLeaves, "acacia_leaves")                          \
  X(DarkOakLeaves, "dark_oak_leaves")                       \
  X(MangroveLeaves, "mangrove_leaves")

enum class NamedBlock : std::uint8_t {
  Other,
#define LOAM_NAMED_BLOCK_ENUM(kind, path) kind,
  LOAM_NAMED_BLOCKS(LOAM_NAMED_BLOCK_ENUM)
#undef LOAM_NAMED_BLOCK_ENUM
};

#define LOAM_NAMED_BLOCK_ONE(kind, path) +1
inline constexpr std::size_t kNamedBlockCount = 1 LOAM_NAMED_BLOCKS(LOAM_NAMED_BLOCK_ONE);
#undef LOAM_NAMED_BLOCK_ONE
static_assert(kNamedBlockCount <= 256, "named blocks are numbered in a byte");

// The named rows of the light engine's decision list. Each name belongs to exactly one row, so a name
// is looked up once and every step asks only whether the row is one of its own; the row's number
// (an emission, a maximum age) travels beside it.
enum class LightRow : std::uint8_t {
  None,
  PlainOpen,      // no properties: 0 0
  MushroomBlock,  // six boolean sides: 15 0
  Snow,
  Rail,
  Chest,
  Farmland,
  DirtPath,
  CaveVines,
  CaveVinesPlant,
  RedstoneOre,
  RedstoneLamp,
  RedstoneBlock,
  BigDripleaf,
  BigDripleafStem,
  SmallDripleaf,
  Torch,      // param: emission
  WallTorch,  // param: emission
  Lantern,    // param: emission
  RedstoneTorch,
  RedstoneWallTorch,
  Water,
  Lava,
  Ladder,
  Plant,      // no properties, 0 0
  TallPlant,  // "half"
  AgedPlant,  // param: maximum age
  Sapling,
  PlainEmitter,  // no properties, 0 param; continues otherwise
  IronChain,
  AmethystBud,  // param: emission
  GlowLichen,
  Solid,        // no properties, 15 param
  Translucent,  // no properties, 1 0
  AxisSolid,
  Snowy,
  Vine,
  Kelp,
  FrostedIce,
  TallSeagrass,
  PotentSulfur,
  MangroveRoots,
  JackOLantern,
  LeafLitter,
  Leaves,
  Dripstone,
};

// The collision shape's lists of plain names: blocks without collision, full cubes, walls, bars and
// panes, copper trapdoors, iron and copper doors. `FullByEnding` is a "voxelmoor:" name on no list
// that is a full cube by its ending alone ("_log", "_wood", "_hyphae", "_leaves", "_planks", "_wool",
// "_concrete", "_ore", "_terracotta", "_stained_glass"; "_stem" is not one).
enum class ShapeFamily : std::uint8_t { None, Empty, Full, Wall, Bars, CopperTrapdoor, MetalDoor, FullByEnding };

// Families and groups the rules test. The name families follow the spelling of the name (a suffix
// on the whole name, whatever its namespace), so a family flag answers exactly what a test of the
// name's ending answered.
enum class BlockFlag : std::uint32_t {
  Air = 1u << 0,                // air, cave air, void air
  Chest = 1u << 1,              // chest, trapped chest
  FluidBlock = 1u << 2,         // water, lava
  Crop = 1u << 3,               // wheat, carrots, potatoes, beetroots
  SnowyGround = 1u << 4,        // grass block, podzol, mycelium
  Wall = 1u << 5,               // "_wall"
  Slab = 1u << 6,               // "_slab"
  Stairs = 1u << 7,             // "_stairs"
  Fence = 1u << 8,              // "_fence"
  FenceGate = 1u << 9,          // "_fence_gate"
  Door = 1u << 10,              // "_door"
  Trapdoor = 1u << 11,          // "_trapdoor"
  Bed = 1u << 12,               // "_bed"
  Button = 1u << 13,            // "_button"
  Sapling = 1u << 14,           // "_sapling"
  Leaves = 1u << 15,            // "_leaves"
  WallBanner = 1u << 16,        // "_wall_banner"
  Log = 1u << 17,               // "_log", "_wood", "_stem", "_hyphae"
  Planks = 1u << 18,            // "_planks"
  Potted = 1u << 19,            // "voxelmoor:potted_"
  SculkSensor = 1u << 20,       // sculk sensor, calibrated sculk sensor
  Ice = 1u << 21,               // ice, packed ice, blue ice
  Fire = 1u << 22,              // fire, soul fire
  Tulip = 1u << 23,             // "_tulip"
  Sign = 1u << 24,              // "_sign"
  StainedGlass = 1u << 25,      // "_stained_glass"
  StainedGlassPane = 1u << 26,  // "_stained_glass_pane"
  CopperGrate = 1u << 27,       // the eight copper grates, waxed or not, at every stage of weathering
  WaterPlant = 1u << 28,        // kelp, kelp plant, seagrass, tall seagrass, bubble column: water without a level
};

// Small groups of named blocks that rules treat alike, so a rule asks the group rather than naming
// each member. A named block belongs to one group at most.
enum class BlockGroup : std::uint8_t {
  None,
  Anvil,          // anvil, chipped anvil, damaged anvil
  Cauldron,       // cauldron, water, lava and powder snow cauldrons
  Lantern,        // lantern, soul lantern
  Campfire,       // campfire, soul campfire
  StandingTorch,  // torch, soul torch
  WallTorch,      // wall torch, soul wall torch
  SunkenGround,   // farmland, dirt path: a full block a sixteenth lower
  RedstoneOre,    // redstone ore, deepslate redstone ore
  ShortPlant,     // fern, dead bush, short grass
  TallPlant,      // tall grass, large fern
  SlipperyIce,    // ice, packed ice, frosted ice: what slides alike (blue ice slides further)
  Climbable,      // ladder, vine: climbed where no climbable tag is installed
};

// The coloured families: a "voxelmoor:" name that is exactly "<dye colour>_<family>" ("red_bed"),
// with the colour beside it. A name that only ends like a family ("voxelmoor:straw_bed") is none.
enum class DyedFamily : std::uint8_t {
  None,
  Bed,
  Banner,
  WallBanner,
  Candle,
  Carpet,
  StainedGlass,
  StainedGlassPane,
  Terracotta,
  Concrete,
  Wool,
};

// The wooden families: a "voxelmoor:" name that is exactly "<wood>_<family>" ("oak_fence"), with the
// wood beside it. Iron, copper and nether-brick forms of the same shapes are none.
enum class WoodenFamily : std::uint8_t { None, Trapdoor, Door, Fence, FenceGate, Planks };

// The rules' own lists of plain "voxelmoor:" names that no family or named block describes: the
// blocks a placed block never replaces by name, and the operator blocks that only a creative
// operator breaks. Each name is on one list at most.
enum class RuleList : std::uint8_t { None, NotReplaceable, OperatorBlock };

// The redstone rule's lists of plain "voxelmoor:" blocks: those that conduct a signal without any
// property, and those that neither conduct nor emit one.
enum class Conduction : std::uint8_t { Unlisted, PlainConductor, PlainNonConductor };

// The sound of a fall onto a block, by the block's material: the planks, wood blocks and ores of their
// tables by their wood or stone, and a list of plain "voxelmoor:" blocks.
enum class FallSound : std::uint8_t {
  None,
  Stone,
  Gravel,
  Grass,
  Sand,
  Glass,
  Deepslate,
  Wood,
  CherryWood,
  BambooWood,
  NetherWood,
  Stem,
  Basalt,
  Netherrack,
  NetherBricks,
  Snow,
  Moss,
  RootedDirt,
  HoneyBlock,
  NetherOre,
  NetherGoldOre,
};

// The ores that drop experience when mined, each with its "deepslate_" form: "voxelmoor:" names only.
enum class ExperienceOre : std::uint8_t {
  None,
  Coal,
  Iron,
  Gold,
  Copper,
  Lapis,
  Diamond,
  Emerald,
  Redstone,
  NetherGold,
  NetherQuartz,
};

// The plain "voxelmoor:" blocks that are points of interest, by the point they make. Beds make one
// by their dyed family and part, not by this list.
enum class PoiBlock : std::uint8_t {
  None,
  Armorer,
  Butcher,
  Cartographer,
  Cleric,
  Farmer,
  Fisherman,
  Fletcher,
  Leatherworker,
  Librarian,
  Mason,
  Shepherd,
  Toolsmith,
  Weaponsmith,
  Meeting,
  BeeNest,
  Beehive,
  NetherPortal,
  Lodestone,
  LightningRod,
  TestInstance,
};

// The button trait of every block that is no button.
inline constexpr std::uint8_t kNoButton = 0xff;

// What rules need to know about a block state beyond its properties; computed from the name once
// when a state is interned and looked up by id afterwards.
struct BlockTraits {
  NamedBlock kind = NamedBlock::Other;
  LightRow light_row = LightRow::None;
  std::uint8_t light_param = 0;
  ShapeFamily shape_family = ShapeFamily::None;
  DyedFamily dyed = DyedFamily::None;
  std::uint8_t dye = 0;  // the colour's index in the dye order; 0 while `dyed` is none
  WoodenFamily wooden = WoodenFamily::None;
  std::uint8_t wood = 0;  // the wood's index in the wood order; 0 while `wooden` is none
  std::uint32_t flags = 0;
  RuleList list = RuleList::None;
  Conduction conduction = Conduction::Unlisted;
  FallSound fall_sound = FallSound::None;
  ExperienceOre experience_ore = ExperienceOre::None;
  PoiBlock poi = PoiBlock::None;
  // The block's mining class; none for a block the class rules do not know.
  std::optional<BlockMiningClass> mining;
  // The flags share one byte so that the traits table stays at 24 bytes a state: rules walk it by id
  // in their inner loops.
  bool game_namespace : 1 = false;  // a "voxelmoor:" name: the families follow the spelling in any namespace
  // A "voxelmoor:" slab or stairs of one of the light rule's bases (a wood, a stone, a dyed concrete
  // or wool; some bases as slabs only).
  bool known_slab_or_stairs : 1 = false;
  // A log, wood, stem or hyphae of the wood table, or a bamboo block: blocks whose only property is
  // their axis.
  bool wood_table_axis : 1 = false;
  // One of the plain blocks (air, stone, dirt, sand, ...) that never react to a neighbour's change.
  bool inert : 1 = false;
  // A lever or a button (named with or without the "voxelmoor:" namespace): the switches that hang on
  // a face.
  bool switch_block : 1 = false;
  // Moss carpet or a dyed carpet: a cover a sixteenth high.
  bool carpet : 1 = false;
  // A flower pot, empty or potted ("voxelmoor:potted_").
  bool flower_pot : 1 = false;
  // The index in the button table of a button named with or without the "voxelmoor:" namespace.
  std::uint8_t button = kNoButton;
  BlockGroup group = BlockGroup::None;

  constexpr bool is(NamedBlock k) const { return kind == k; }
  constexpr bool has(BlockFlag flag) const { return (flags & static_cast<std::uint32_t>(flag)) != 0; }
  constexpr bool is(DyedFamily family) const { return dyed == family; }
  constexpr bool is(WoodenFamily family) const { return wooden == family; }
  constexpr bool is(RuleList rule_list) const { return list == rule_list; }
  constexpr bool is(Conduction c) const { return conduction == c; }
  constexpr bool is(BlockGroup g) const { return group == g; }
  constexpr bool is_button() const { return button != kNoButton; }
  // One of the 97 stairs of the stairs table, or a slab of the slab rule; a name that only ends in
  // "_stairs" or "_slab" is neither (the `Stairs` and `Slab` flags are its spelling).
  constexpr bool is_stairs_kind() const { return mining && mining->code == block_mining::kStairsCode; }
  constexpr bool is_slab_kind() const { return mining && mining->code == block_mining::kSlabCode; }
  // The button's canonical "voxelmoor:" identifier.
  constexpr std::optional<std::string_view> button_id() const {
    if (!is_button()) return std::nullopt;
    return button_table::kButtonIds[button];
  }

  friend bool operator==(const BlockTraits&, const BlockTraits&) = default;
};

namespace block_traits {

// The traits of a block name, kept as read: only "voxelmoor:" names are kinds.
BlockTraits classify(std::string_view name);
BlockTraits classify(const BlockState& state);

inline constexpr std::string_view kBlockNamespace = "voxelmoor:";

inline constexpr std::array<std::string_view, kNamedBlockCount> kNamedPaths = {"",
#define LOAM_NAMED_BLOCK_PATH(kind, path) path,
                                                                               LOAM_NAMED_BLOCKS(LOAM_NAMED_BLOCK_PATH)
#undef LOAM_NAMED_BLOCK_PATH
};

// The "voxelmoor:" path of a named block ("air" for `Air`); empty for `Other`.
constexpr std::string_view named_path(NamedBlock kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kNamedPaths.size() ? kNamedPaths[index] : std::string_view();
}

// Whether the name is exactly the named block. Rules that hold a state without its id ask this in
// their loops, so it costs what comparing the name did, not a lookup.
constexpr bool is_named(std::string_view name, NamedBlock kind) {
  const std::string_view path = named_path(kind);
  return !path.empty() && name.size() == kBlockNamespace.size() + path.size() && name.starts_with(kBlockNamespace) &&
         name.substr(kBlockNamespace.size()) == path;
}

// The group a named block belongs to, as classifying its name fills it in.
BlockGroup group_of(NamedBlock kind);
// The named block alone, without the name's family endings: the shape and rule helpers ask this of
// one state several times, so it costs one table lookup.
NamedBlock named_block(std::string_view name);
// Air, cave air or void air. Section scans ask this of every id, so it compares the three names
// rather than looking the name up.
inline bool is_air(std::string_view name) {
  return name == "voxelmoor:air" || name == "voxelmoor:cave_air" || name == "voxelmoor:void_air";
}
bool is_chest(std::string_view name);
// The copper grates and the water plants, asked of a state's name by the fluid reading of every
// block; both answer as the flags do.
bool is_copper_grate(std::string_view name);
bool is_water_plant(std::string_view name);
// The named block of a name that saved data may write with or without the "voxelmoor:" namespace:
// "sand" and "voxelmoor:sand" are both `Sand`; "mod:sand" is none.
NamedBlock saved_named_block(std::string_view name);
// The leaves whose decay is ticked: the wooden kinds of the tree leaves and both azalea leaves.
constexpr bool is_ticked_leaves(NamedBlock kind) {
  using K = NamedBlock;
  switch (kind) {
    case K::OakLeaves:
    case K::SpruceLeaves:
    case K::BirchLeaves:
    case K::JungleLeaves:
    case K::AcaciaLeaves:
    case K::DarkOakLeaves:
    case K::MangroveLeaves:
    case K::CherryLeaves:
    case K::PaleOakLeaves:
    case K::AzaleaLeaves:
    case K::FloweringAzaleaLeaves: return true;
    default: return false;
  }
}
// Whether the name is one of `blocks`.
inline bool named_any(std::string_view name, std::initializer_list<NamedBlock> blocks) {
  const NamedBlock block = named_block(name);
  for (const NamedBlock b : blocks) {
    if (b == block) return true;
  }
  return false;
}

}  // namespace block_traits
}  // namespace loam
