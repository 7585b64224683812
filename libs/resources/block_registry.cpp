/*
 * Works out block names, default-state templates and block-entity status from the bytecode of the
 * game archive, without running it. from_archive feeds the static initialiser of Blocks to
 * BlocksWalk, which collects reads and calls in a Statement until a store into a Blocks field ends
 * it and may yield names with their classes. A class gets its template from kClassTable or, when
 * it inherits the base block's state method, from resolve_class; implements_entity_block then
 * searches its ancestors. Caches and walk state live for one from_archive call. default_properties
 * later turns a template into property values.
 */
#include "resources/block_registry.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/ascii.h"
#include "core/dye.h"
#include "resources/item_registry.h"
#include "resources/resource_id.h"

namespace loam {

using class_file::ClassFile;
using class_file::Instruction;
using class_file::MemberRef;
namespace op = class_file::op;

namespace {

constexpr std::string_view kBlocksClass = "net/voxelmoor/world/level/block/Blocks";
constexpr std::string_view kColorCollectionClass = "net/voxelmoor/world/level/block/ColorCollection";
constexpr std::string_view kCopperCollectionClass = "net/voxelmoor/world/level/block/WeatheringCopperCollection";
constexpr std::string_view kBlockPackage = "net/voxelmoor/world/level/block/";
constexpr std::string_view kBaseBlockClass = "net/voxelmoor/world/level/block/Block";
constexpr std::string_view kEntityBlockInterface = "net/voxelmoor/world/level/block/EntityBlock";
constexpr std::string_view kStateMethod = "createBlockStateDefinition";
constexpr std::string_view kStateMethodDescriptor =
    "(Lnet/voxelmoor/world/level/block/state/StateDefinition$Builder;)V";

// Calls are matched by name and full JVM descriptor, since overloads share a name. In a
// descriptor, L up to a semicolon is a class, F is a float, and the type after the closing
// parenthesis is the return type. A signature that differs in any way is not recognised, and its
// block is then left out.
constexpr std::string_view kItemWithPropertiesDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemWithFactoryDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Ltarn/util/function/Function;"
    "Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kKeyWithFactoryDescriptor =
    "(Lnet/voxelmoor/resources/ResourceKey;Ltarn/util/function/Function;"
    "Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemFromBaseDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemFromBaseWithOneFloatDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;F)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemFromBaseWithTwoFloatsDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;FF)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kColourRegisterDescriptor =
    "(Lnet/voxelmoor/world/level/block/ColorCollection;Lorg/apache/commons/lang3/function/TriFunction;"
    "Ltarn/util/function/BiFunction;Ltarn/util/function/Function;)Lnet/voxelmoor/world/level/block/ColorCollection;";
constexpr std::string_view kColourZipDescriptor =
    "(Lnet/voxelmoor/world/level/block/ColorCollection;Lnet/voxelmoor/world/level/block/ColorCollection;"
    "Ltarn/util/function/BiFunction;)Lnet/voxelmoor/world/level/block/ColorCollection;";
constexpr std::string_view kCopperRegisterDescriptor =
    "(Lnet/voxelmoor/world/level/block/WeatheringCopperCollection;Lorg/apache/commons/lang3/function/TriFunction;"
    "Ltarn/util/function/BiFunction;Ltarn/util/function/BiFunction;Ltarn/util/function/Function;)"
    "Lnet/voxelmoor/world/level/block/WeatheringCopperCollection;";

// Malformed archives are refused before a hierarchy walk gets this deep.
constexpr std::size_t kMaxStateChain = 64;
constexpr std::size_t kMaxEntityChain = 128;
constexpr std::size_t kMinBlockClassName = 31;  // a name must be longer

constexpr const auto& kColours = dye::kDyeColours;

// One store that registers a block per dye colour. The field is the name in Blocks, the suffix
// follows the colour in the block name, and the class lies in the block package.
struct ColourFamily {
  std::string_view field, suffix, block_class;
};
// Field and suffix are listed separately because they differ for some rows, as DYED_CANDLE does
// from candle. The rows with the plain Block class are not in kClassTable, so their template comes
// through resolve_class.
constexpr std::array<ColourFamily, 12> kColourFamilies = {{
    {"BED", "bed", "BedBlock"},
    {"WOOL", "wool", "Block"},
    {"CARPET", "carpet", "WoolCarpetBlock"},
    {"WOOL_SLAB", "wool_slab", "SlabBlock"},
    {"WOOL_STAIRS", "wool_stairs", "StairBlock"},
    {"DYED_CANDLE", "candle", "CandleBlock"},
    {"STAINED_GLASS", "stained_glass", "StainedGlassBlock"},
    {"STAINED_GLASS_PANE", "stained_glass_pane", "StainedGlassPaneBlock"},
    {"DYED_TERRACOTTA", "terracotta", "Block"},
    {"GLAZED_TERRACOTTA", "glazed_terracotta", "GlazedTerracottaBlock"},
    {"CONCRETE_SLAB", "concrete_slab", "SlabBlock"},
    {"CONCRETE_STAIRS", "concrete_stairs", "StairBlock"},
}};

// Like ColourFamily, but with two classes: one for the four stages that weather and one for their
// waxed counterparts.
struct CopperFamily {
  std::string_view field, base, weathering_class, waxed_class;
};
constexpr std::array<CopperFamily, 3> kCopperFamilies = {{
    {"COPPER_DOOR", "copper_door", "WeatheringCopperDoorBlock", "DoorBlock"},
    {"COPPER_BARS", "copper_bars", "WeatheringCopperBarsBlock", "IronBarsBlock"},
    {"CUT_COPPER_SLAB", "cut_copper_slab", "WeatheringCopperSlabBlock", "SlabBlock"},
}};
// Pairs of waxed prefix and stage prefix, joined in that order in front of the base name. An empty
// first part also tells end_statement to use the weathering class.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCopperPrefixes = {{
    {"", ""},
    {"", "exposed_"},
    {"", "weathered_"},
    {"", "oxidized_"},
    {"waxed_", ""},
    {"waxed_", "exposed_"},
    {"waxed_", "weathered_"},
    {"waxed_", "oxidized_"},
}};

// Block classes (below the block package) of the fixed class table, by template.
struct ClassRow {
  std::string_view name;
  // Index into kTemplateDefaults, which must keep its order for these numbers to stay right.
  std::uint8_t state_template;
};
// Matched by exact short name, so a subclass does not inherit its parent's row: a class absent
// here gets a template only if resolve_class finds that no state method overrides the base one.
// Several classes may share a number, as the door and its weathering variant share 42.
constexpr std::array<ClassRow, 71> kClassTable = {{
    {"CarpetBlock", 0},
    {"WoolCarpetBlock", 0},
    {"SpawnerBlock", 0},
    {"SnowyBlock", 1},
    {"GrassBlock", 1},
    {"MyceliumBlock", 1},
    {"SnowLayerBlock", 2},
    {"BrushableBlock", 3},
    {"RedStoneOreBlock", 4},
    {"PotentSulfurBlock", 5},
    {"SulfurSpikeBlock", 6},
    {"LiquidBlock", 7},
    {"HayBlock", 8},
    {"RotatedPillarBlock", 8},
    {"TallFlowerBlock", 9},
    {"DoublePlantBlock", 9},
    {"TallSeagrassBlock", 9},
    {"BeetrootBlock", 10},
    {"SweetBerryBushBlock", 10},
    {"CropBlock", 11},
    {"CarrotBlock", 11},
    {"PotatoBlock", 11},
    {"FarmlandBlock", 12},
    {"CactusBlock", 13},
    {"SugarCaneBlock", 13},
    {"KelpBlock", 14},
    {"SaplingBlock", 15},
    {"LeavesBlock", 16},
    {"TintedParticleLeavesBlock", 16},
    {"UntintedParticleLeavesBlock", 16},
    {"AmethystClusterBlock", 17},
    {"GlowLichenBlock", 18},
    {"HugeMushroomBlock", 19},
    {"LeafLitterBlock", 20},
    {"CaveVinesPlantBlock", 21},
    {"CaveVinesBlock", 22},
    {"SmallDripleafBlock", 23},
    {"BigDripleafBlock", 24},
    {"BigDripleafStemBlock", 25},
    {"HangingRootsBlock", 26},
    {"VineBlock", 27},
    {"BeehiveBlock", 28},
    {"ChestBlock", 29},
    {"TrappedChestBlock", 29},
    {"JigsawBlock", 30},
    {"BarrierBlock", 31},
    {"LanternBlock", 32},
    {"CandleBlock", 33},
    {"LadderBlock", 34},
    {"BedBlock", 35},
    {"RailBlock", 36},
    {"PoweredRailBlock", 37},
    {"DetectorRailBlock", 37},
    {"ChainBlock", 38},
    {"WeatheringCopperChainBlock", 38},
    {"FenceBlock", 39},
    {"IronBarsBlock", 39},
    {"StainedGlassPaneBlock", 39},
    {"WeatheringCopperBarsBlock", 39},
    {"WallBlock", 40},
    {"FenceGateBlock", 41},
    {"DoorBlock", 42},
    {"WeatheringCopperDoorBlock", 42},
    {"TrapDoorBlock", 43},
    {"WeatheringCopperTrapDoorBlock", 43},
    {"SlabBlock", 44},
    {"WeatheringCopperSlabBlock", 44},
    {"StairBlock", 45},
    {"WallTorchBlock", 46},
    {"CarvedPumpkinBlock", 46},
    {"GlazedTerracottaBlock", 46},
}};

using PropertyList = std::initializer_list<std::pair<std::string_view, std::string_view>>;
// Position in this array is the template number. SlabBlock has 44, which gives type bottom and
// waterlogged false. Some templates have equal defaults, such as 10 and 11 with age 0, yet stay
// separate numbers, so merging them would shift the rows after them and change what a number tells
// callers. Template 0 has no properties.
const std::array<PropertyList, kStateTemplateCount> kTemplateDefaults = {{
    {},
    {{"snowy", "false"}},
    {{"layers", "1"}},
    {{"dusted", "0"}},
    {{"lit", "false"}},
    {{"potent_sulfur_state", "dry"}},
    {{"thickness", "tip"}, {"vertical_direction", "up"}, {"waterlogged", "false"}},
    {{"level", "0"}},
    {{"axis", "y"}},
    {{"half", "lower"}},
    {{"age", "0"}},
    {{"age", "0"}},
    {{"moisture", "0"}},
    {{"age", "0"}},
    {{"age", "0"}},
    {{"stage", "0"}},
    {{"distance", "7"}, {"persistent", "false"}, {"waterlogged", "false"}},
    {{"facing", "up"}, {"waterlogged", "false"}},
    {{"down", "false"},
     {"east", "false"},
     {"north", "false"},
     {"south", "false"},
     {"up", "false"},
     {"waterlogged", "false"},
     {"west", "false"}},
    {{"down", "true"}, {"east", "true"}, {"north", "true"}, {"south", "true"}, {"up", "true"}, {"west", "true"}},
    {{"facing", "north"}, {"segment_amount", "1"}},
    {{"berries", "false"}},
    {{"age", "0"}, {"berries", "false"}},
    {{"facing", "north"}, {"half", "lower"}, {"waterlogged", "false"}},
    {{"facing", "north"}, {"tilt", "none"}, {"waterlogged", "false"}},
    {{"facing", "north"}, {"waterlogged", "false"}},
    {{"waterlogged", "false"}},
    {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"up", "false"}, {"west", "false"}},
    {{"facing", "north"}, {"honey_level", "0"}},
    {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}},
    {{"orientation", "north_up"}},
    {{"waterlogged", "false"}},
    {{"hanging", "false"}, {"waterlogged", "false"}},
    {{"candles", "1"}, {"lit", "false"}, {"waterlogged", "false"}},
    {{"facing", "north"}, {"waterlogged", "false"}},
    {{"facing", "north"}, {"occupied", "false"}, {"part", "foot"}},
    {{"shape", "north_south"}, {"waterlogged", "false"}},
    {{"powered", "false"}, {"shape", "north_south"}, {"waterlogged", "false"}},
    {{"axis", "y"}, {"waterlogged", "false"}},
    {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"waterlogged", "false"}, {"west", "false"}},
    {{"east", "none"},
     {"north", "none"},
     {"south", "none"},
     {"up", "true"},
     {"waterlogged", "false"},
     {"west", "none"}},
    {{"facing", "north"}, {"in_wall", "false"}, {"open", "false"}, {"powered", "false"}},
    {{"facing", "north"}, {"half", "lower"}, {"hinge", "left"}, {"open", "false"}, {"powered", "false"}},
    {{"facing", "north"}, {"half", "bottom"}, {"open", "false"}, {"powered", "false"}, {"waterlogged", "false"}},
    {{"type", "bottom"}, {"waterlogged", "false"}},
    {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}},
    {{"facing", "north"}},
}};

// Covers the characters expected in an internal class name, with slashes between packages and
// dollar signs for nested classes. Names pass this test before they become archive entry paths.
bool is_class_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '/' || c == '_';
}

std::string in_block_package(std::string_view name) { return fmt::format("{}{}", kBlockPackage, name); }

// One statement of the Blocks initialiser: everything up to a store into a Blocks field.
struct Statement {
  // Plain is a register call without a factory, which makes a base Block; Factory takes its class
  // from factory_classes. None means that no single-block registration was seen.
  enum class Form : std::uint8_t { None, Plain, Factory };

  // A set, so reading the same field twice in a statement still counts as one candidate.
  std::set<std::pair<std::string, std::string>> candidates;  // (owner, field) of reference reads
  // Classes built by factory lambdas, or implied by helpers such as registerSlab. A block is
  // registered from them only if exactly one remains at the end.
  std::set<std::string> factory_classes;
  Form form = Form::None;
  // Set by the calls that register a whole colour or copper collection; end_statement then expands
  // the field through its family table.
  bool colour = false;
  bool copper = false;

  // Must reset every field, or a flag or candidate from one block would leak into the next
  // statement.
  void clear() {
    candidates.clear();
    factory_classes.clear();
    form = Form::None;
    colour = copper = false;
  }

  // The single candidate, when it is a BlockItemIds read of `field`.
  bool only_block_item(std::string_view field) const {
    return candidates.size() == 1 && candidates.begin()->first == item_registry::kBlockItemIdsClass &&
           candidates.begin()->second == field;
  }
};

// A small state machine over the initialiser's instructions. Feed them in code order: operands are
// read before the call that uses them, and the store comes last. The class file and both maps are
// held by reference and must outlive the walk.
class BlocksWalk {
 public:
  BlocksWalk(const ClassFile& blocks, const ReferenceMap& block_items, const ReferenceMap& block_keys)
      : blocks_(blocks), block_items_(block_items), block_keys_(block_keys) {}

  Result<void> step(const Instruction& instruction);
  std::map<std::string, std::string>& registrations() { return registrations_; }

 private:
  Result<MemberRef> member(const Instruction& instruction) const {
    if (!instruction.operand) return fail("missing class reference");
    return class_file::member_ref(blocks_, *instruction.operand);
  }
  // Accepts one registration call per statement. A second one leaves no way to tell which call the
  // stored field belongs to, so the load fails instead of picking one.
  Result<void> registration_call(Statement::Form form) {
    if (statement_.form != Statement::Form::None) return fail("ambiguous block registration");
    statement_.form = form;
    return {};
  }
  Result<void> end_statement(std::string_view field);
  Result<void> single(std::string_view field);

  const ClassFile& blocks_;
  const ReferenceMap& block_items_;
  const ReferenceMap& block_keys_;
  Statement statement_;
  std::map<std::string, std::string> registrations_;  // block name to class
};

// Handles the four opcodes that matter and passes over the others. For a field STONE set by the
// plain register call, getstatic adds the reference as a candidate, invokestatic sets Form::Plain,
// and putstatic ends the statement and records the base block class under the referenced name.
Result<void> BlocksWalk::step(const Instruction& instruction) {
  switch (instruction.opcode) {
    case op::kGetstatic: {
      const MemberRef field = LOAM_TRY(member(instruction));
      // Only reads from the two ID classes count. A read of another block from Blocks, as when a
      // slab is based on an existing block, adds no second candidate.
      if (field.owner == item_registry::kBlockIdsClass || field.owner == item_registry::kBlockItemIdsClass) {
        statement_.candidates.emplace(std::string(field.owner), std::string(field.name));
      }
      return {};
    }
    case op::kInvokedynamic: {
      // The ID is the first argument and Java evaluates arguments from left to right, so a lambda
      // seen before any ID cannot be the factory of this registration.
      if (statement_.candidates.empty()) return {};
      if (!instruction.operand) return fail("missing invokedynamic reference");
      // Lambdas that do not build a block give an empty result and are ignored, so property
      // callbacks in the same statement do no harm.
      if (auto factory = LOAM_TRY(class_file::block_factory_lambda(blocks_, *instruction.operand))) {
        statement_.factory_classes.insert(std::move(*factory));
      }
      return {};
    }
    case op::kInvokestatic: {
      const MemberRef call = LOAM_TRY(member(instruction));
      if (call.owner == kBlocksClass) {
        std::string_view factory_class;
        if (call.name == "register" && call.descriptor == kItemWithPropertiesDescriptor)
          return registration_call(Statement::Form::Plain);
        if (call.name == "register" &&
            (call.descriptor == kItemWithFactoryDescriptor || call.descriptor == kKeyWithFactoryDescriptor)) {
          return registration_call(Statement::Form::Factory);
        }
        // These helpers take a base block and no factory argument, so the class is implied by the
        // helper's name. It goes in as though a factory had named it, which lets single treat both
        // cases alike.
        if (call.name == "registerWall" && call.descriptor == kItemFromBaseDescriptor) {
          factory_class = "WallBlock";
        } else if (call.name == "registerSlab" && (call.descriptor == kItemFromBaseDescriptor ||
                                                   call.descriptor == kItemFromBaseWithOneFloatDescriptor ||
                                                   call.descriptor == kItemFromBaseWithTwoFloatsDescriptor)) {
          factory_class = "SlabBlock";
        } else if ((call.name == "registerStair" || call.name == "registerLegacyStair") &&
                   call.descriptor == kItemFromBaseDescriptor) {
          factory_class = "StairBlock";
        } else {
          return {};
        }
        // Runs before the class is added, so a statement that already had a registration fails
        // here.
        LOAM_TRY(registration_call(Statement::Form::Factory));
        statement_.factory_classes.insert(in_block_package(factory_class));
      } else if (call.owner == kColorCollectionClass) {
        if ((call.name == "registerBlocks" && call.descriptor == kColourRegisterDescriptor) ||
            (call.name == "zipMap" && call.descriptor == kColourZipDescriptor)) {
          statement_.colour = true;
        }
      } else if (call.owner == kCopperCollectionClass) {
        if (call.name == "registerBlocks" && call.descriptor == kCopperRegisterDescriptor) statement_.copper = true;
      }
      return {};
    }
    case op::kPutstatic: {
      const MemberRef field = LOAM_TRY(member(instruction));
      // A store into another class does not end the statement; what was gathered so far is kept
      // for the next Blocks field.
      if (field.owner != kBlocksClass) return {};
      // The statement is cleared only after it has been evaluated, since end_statement reads what
      // it gathered.
      LOAM_TRY(end_statement(field.name));
      statement_.clear();
      return {};
    }
    default: return {};
  }
}

// Turns the gathered statement into registrations. A collection call counts only when no single
// registration happened and the one reference has the same name as the field. A field absent from
// the family tables falls through to single, which adds nothing for Form::None.
Result<void> BlocksWalk::end_statement(std::string_view field) {
  const bool no_form = statement_.form == Statement::Form::None;
  if (statement_.copper && no_form && statement_.only_block_item(field)) {
    const auto family = std::ranges::find(kCopperFamilies, field, &CopperFamily::field);
    if (family != kCopperFamilies.end()) {
      // COPPER_DOOR yields eight names, from voxelmoor:copper_door with WeatheringCopperDoorBlock
      // to voxelmoor:waxed_oxidized_copper_door with DoorBlock.
      for (const auto& [waxed, weathering] : kCopperPrefixes) {
        std::string name = fmt::format("voxelmoor:{}{}{}", waxed, weathering, family->base);
        const std::string_view block_class = waxed.empty() ? family->weathering_class : family->waxed_class;
        // emplace keeps an existing entry and reports it, so a name registered twice is an error
        // and never a silent replacement.
        if (!registrations_.emplace(std::move(name), in_block_package(block_class)).second) {
          return fail("duplicate copper slab registration");
        }
      }
      return {};
    }
  }
  if (statement_.colour && no_form && statement_.only_block_item(field)) {
    const auto family = std::ranges::find(kColourFamilies, field, &ColourFamily::field);
    if (family != kColourFamilies.end()) {
      for (std::string_view colour : kColours) {
        std::string name = fmt::format("voxelmoor:{}_{}", colour, family->suffix);
        if (!registrations_.emplace(std::move(name), in_block_package(family->block_class)).second) {
          return fail("duplicate block registration");
        }
      }
      return {};
    }
  }
  return single(field);
}

// Registers one block, or quietly nothing when the statement is not a clear registration. Errors
// are kept for contradictions: an unknown reference, a foreign namespace or a name registered
// twice.
Result<void> BlocksWalk::single(std::string_view field) {
  std::string block_class;
  switch (statement_.form) {
    case Statement::Form::None: return {};
    case Statement::Form::Plain: block_class = std::string(kBaseBlockClass); break;
    case Statement::Form::Factory:
      // With no class or several, the block's class is uncertain, and leaving the block out is
      // preferred to a wrong entry.
      if (statement_.factory_classes.size() != 1) return {};
      block_class = *statement_.factory_classes.begin();
      break;
  }
  if (statement_.candidates.size() != 1) return {};
  const auto& [owner, reference] = *statement_.candidates.begin();
  // The two ID classes have separate field maps, and the candidate's owner tells which one holds
  // the name.
  const ReferenceMap& map = owner == item_registry::kBlockItemIdsClass ? block_items_ : block_keys_;
  const auto found = map.find(reference);
  if (found == map.end()) return fail(fmt::format("missing block reference {}", reference));
  const std::string& text = found->second;
  // The reference must belong to this field, either by the same field name or by text that equals
  // the field in lower case. A field FOO that reads BAR is accepted if BAR stands for foo and
  // passed over if it stands for bar.
  if (reference != field && text != ascii_lower(field)) return {};
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  if (id.ns != kDefaultNamespace) return fail("unexpected block reference namespace");
  if (!registrations_.emplace(id.to_string(), std::move(block_class)).second) {
    return fail("duplicate block registration");
  }
  return {};
}

}  // namespace

Result<ClassFile> BlockRegistry::read_class(const ClientArchive& archive, std::string_view name) {
  return item_registry::read_class(archive, name);
}

// Any malformed class met on the way fails the whole load, so a returned registry is never a
// partial one caused by an error. Blocks whose state definition is not understood are still listed
// in entity_blocks, as Undetermined, but have no template.
Result<BlockRegistry> BlockRegistry::from_archive(const ClientArchive& archive) {
  const auto block_items = LOAM_TRY(
      item_registry::block_item_reference_fields(LOAM_TRY(read_class(archive, item_registry::kBlockItemIdsClass))));
  const auto block_keys =
      LOAM_TRY(item_registry::block_key_fields(LOAM_TRY(read_class(archive, item_registry::kBlockIdsClass))));
  const ClassFile blocks = LOAM_TRY(read_class(archive, kBlocksClass));
  const auto code = LOAM_TRY(class_file::decode_initializer(blocks));

  BlocksWalk walk(blocks, block_items, block_keys);
  // Order matters, as the walk ties reads and calls to the next store.
  for (const Instruction& instruction : code) LOAM_TRY(walk.step(instruction));

  BlockRegistry registry;
  // Shared by all blocks, so common ancestors are read and parsed once. The in-progress sets are
  // made anew for each walk, because they describe only the current path.
  StateDefinitionCache state_cache;
  EntityCache entity_cache;
  for (const auto& [name, block_class] : walk.registrations()) {
    // The table is asked first, so a listed class needs no walk up its superclasses for its state
    // method.
    std::optional<StateTemplate> state_template = template_of_class(block_class);
    if (!state_template) {
      InProgress in_progress;
      // A true answer means that the state definition is the base block's own, which is template 0
      // with no properties. False leaves the template empty.
      if (LOAM_TRY(resolve_class(block_class, archive, state_cache, in_progress))) state_template = StateTemplate{0};
    }
    EntityBlockStatus status = EntityBlockStatus::Undetermined;
    if (state_template) {
      InProgress in_progress;
      status = LOAM_TRY(implements_entity_block(block_class, archive, entity_cache, in_progress));
      registry.templates.emplace(name, *state_template);
    }
    registry.entity_blocks.emplace(name, status);
  }
  // Two ordinary blocks serve as a check on the walk. If call signatures changed, registrations
  // would simply go unrecognised, and without this test an empty registry would pass as a good
  // one.
  if (!registry.templates.contains("voxelmoor:stone") || !registry.templates.contains("voxelmoor:dirt")) {
    return fail("block registration format is unsupported");
  }
  return registry;
}

// Tells whether a class uses the base block's state method unchanged. It climbs the superclasses
// until one declares the method: reaching Block first gives true, an override on the way gives
// false. A class that extends Block directly and declares no such method is therefore true, and so
// is its own subclass without one.
Result<bool> BlockRegistry::resolve_class(std::string_view class_name, const ClientArchive& archive,
                                          StateDefinitionCache& cache, InProgress& in_progress) {
  if (const auto cached = cache.find(class_name); cached != cache.end()) return cached->second;
  if (class_name.size() <= kMinBlockClassName || !class_name.starts_with(kBlockPackage) ||
      !std::ranges::all_of(class_name, is_class_name_char)) {
    return fail("invalid block class name");
  }
  // The set holds the classes on the current path, so a failed insertion means that a class is its
  // own ancestor. The size test stops overlong chains with the same error.
  if (!in_progress.emplace(class_name).second || in_progress.size() > kMaxStateChain) {
    return fail("cyclic block inheritance");
  }
  auto bytes = LOAM_TRY(archive.read_entry(fmt::format("{}.class", class_name)));
  if (!bytes) return fail(fmt::format("missing block class {}", class_name));
  const ClassFile file = LOAM_TRY(class_file::parse_for_registry(*bytes));
  // Makes sure that the answer cached under this name describes the class of that name.
  if (file.name != class_name) return fail("block class name does not match its path");

  bool answer = false;
  const bool defines = class_file::has_method(file, kStateMethod, kStateMethodDescriptor);
  // The base block has to declare the method itself. It ends the climb, so no class above it is
  // looked up.
  if (class_name == kBaseBlockClass) {
    if (!defines) return fail("base block state method is missing");
    answer = true;
  } else if (!defines) {
    if (!file.super_name) return fail("missing block superclass");
    answer = LOAM_TRY(resolve_class(*file.super_name, archive, cache, in_progress));
  }
  // Done before caching so that the set again holds only the callers still waiting for an answer.
  in_progress.erase(in_progress.find(class_name));
  cache.emplace(std::string(class_name), answer);
  return answer;
}

// Searches superclass and interfaces for EntityBlock with three outcomes. A class missing from the
// archive is Undetermined here, whereas resolve_class treats it as an error, because ancestors may
// come from libraries outside the archive.
Result<EntityBlockStatus> BlockRegistry::implements_entity_block(std::string_view class_name,
                                                                 const ClientArchive& archive, EntityCache& cache,
                                                                 InProgress& in_progress) {
  if (class_name == kEntityBlockInterface) return EntityBlockStatus::Yes;
  // Platform classes cannot implement a game interface, so they end the search without being read.
  if (class_name.starts_with("tarn/") || class_name.starts_with("tarnx/")) return EntityBlockStatus::No;
  if (const auto cached = cache.find(class_name); cached != cache.end()) return cached->second;
  // Removing a class once it is answered lets two branches reach the same interface without that
  // counting as a cycle; only a class still on the current path does.
  if (!std::ranges::all_of(class_name, is_class_name_char) || !in_progress.emplace(class_name).second ||
      in_progress.size() > kMaxEntityChain) {
    return fail("invalid or cyclic class inheritance");
  }
  EntityBlockStatus answer = EntityBlockStatus::No;
  auto bytes = LOAM_TRY(archive.read_entry(fmt::format("{}.class", class_name)));
  if (!bytes) {
    answer = EntityBlockStatus::Undetermined;
  } else {
    const ClassFile file = LOAM_TRY(class_file::parse_for_registry(*bytes));
    if (file.name != class_name) return fail("class name does not match its path");
    std::vector<std::string_view> ancestors;
    if (file.super_name) ancestors.push_back(*file.super_name);
    ancestors.insert(ancestors.end(), file.interfaces.begin(), file.interfaces.end());
    // Yes from any ancestor settles the matter and skips the remaining ones. Undetermined is
    // remembered but can still be overruled: an unreadable superclass followed by a matching
    // interface gives Yes. No is the result only when every ancestor answered No.
    for (std::string_view ancestor : ancestors) {
      const EntityBlockStatus status = LOAM_TRY(implements_entity_block(ancestor, archive, cache, in_progress));
      if (status == EntityBlockStatus::Yes) {
        answer = EntityBlockStatus::Yes;
        break;
      }
      if (status == EntityBlockStatus::Undetermined) answer = EntityBlockStatus::Undetermined;
    }
  }
  in_progress.erase(in_progress.find(class_name));
  cache.emplace(std::string(class_name), answer);
  return answer;
}

// Strips the package and compares the rest whole, so a class in a subpackage keeps its extra path
// and matches no row.
std::optional<StateTemplate> BlockRegistry::template_of_class(std::string_view class_name) {
  if (!class_name.starts_with(kBlockPackage)) return std::nullopt;
  const std::string_view short_name = class_name.substr(kBlockPackage.size());
  const auto found = std::ranges::find(kClassTable, short_name, &ClassRow::name);
  if (found == kClassTable.end()) return std::nullopt;
  return StateTemplate{found->state_template};
}

DefaultProperties BlockRegistry::default_properties(StateTemplate state_template) {
  DefaultProperties properties;
  const auto index = static_cast<std::size_t>(state_template);
  // A number beyond the table gives an empty set, which looks the same as template 0.
  if (index >= kTemplateDefaults.size()) return properties;
  for (const auto& [name, value] : kTemplateDefaults[index]) properties.emplace(name, value);
  return properties;
}

// Pairs each block with its default properties, in the name order of the map.
std::vector<std::pair<std::string, DefaultProperties>> BlockRegistry::default_states(
    const std::map<std::string, StateTemplate>& templates) {
  std::vector<std::pair<std::string, DefaultProperties>> states;
  states.reserve(templates.size());
  for (const auto& [name, state_template] : templates) states.emplace_back(name, default_properties(state_template));
  return states;
}

}  // namespace loam
