/*
 * Turns a broken block's loot into item entities in the ItemStore, spills container contents and
 * lifts items out of changed blocks. Loot takes two paths: roll_block_loot_with_tool returns drops
 * and compounds in the form drop_block_loot spawns from, while roll_and_drop_block_loot and
 * drop_block_loot_for_change both end in roll_and_spawn, which rolls on the store's drop_random.
 * The number and order of random draws matter, so some draws come before the checks that create
 * nothing.
 */
#include "session/entities/block_loot_drops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/saturating.h"
#include "session/blocks/records/block_entities.h"
#include "session/items/component_patch.h"
#include "session/items/item_defaults.h"
#include "session/items/item_readers.h"
#include "world/block_mining.h"
#include "world/movement.h"
#include "world/plain_blocks.h"

namespace loam::items {
namespace {

constexpr double kScatterMotion = 0.11485000171139836;

std::int32_t count_of(std::uint32_t count) {
  // Counts above 2147483647 are held at that value; a plain cast would turn 4294967295 into -1.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// One line on standard error: the unsequenced rolls never fail to their caller.
void report(std::string_view prefix, std::string_view block_id, const Error& error) {
  const std::string line = std::string(prefix) + std::string(block_id) + ": " + error.to_string() + "\n";
  std::fputs(line.c_str(), stderr);
}

// Rolled drops as the spawner takes them: the maximum is worked out there.
std::vector<BlockLootStack> spawn_entries(std::span<const LootDrop> drops) {
  std::vector<BlockLootStack> entries;
  for (const LootDrop& drop : drops) {
    if (drop.count == 0) continue;
    entries.push_back(
        BlockLootStack{ItemStack{drop.item.to_string(), NbtTag{NbtCompound{}}, std::nullopt, count_of(drop.count)},
                       drop.copy_custom_name});
  }
  return entries;
}

void roll_and_spawn(ItemStore& core, const IVec3& block, std::string_view block_id, const ToolContext& tool,
                    const BlockLootTables& tables, const std::optional<NbtTag>& custom_name) {
  RandomSourceOf<Lcg48Random> source(core.drop_random);
  Result<std::vector<LootDrop>> drops = block_loot::roll_table_of_block(tables, block_id, tool, &source);
  if (!drops) {
    report("unsupported loot for ", block_id, drops.error());
    return;
  }
  const std::vector<BlockLootStack> entries = spawn_entries(*drops);
  spawn_item_entities(core, block, IVec3{0, 0, 0}, false, entries, custom_name);
}

// The difference of two draws, the first drawn first.
double scatter_motion(Lcg48Random& random) {
  // Two statements fix the draw order: the operands of a single subtraction may be evaluated
  // either way round, which would flip the sign. Draws of 0.75 and 0.25 give half of
  // kScatterMotion.
  const double first = random.next_double();
  const double second = random.next_double();
  return (first - second) * kScatterMotion;
}

double offset_draw(std::int32_t d, Lcg48Random& random) {
  // An axis the face points along takes no draw: d = 1 gives 0.625 and d = -1 gives -0.625. A zero
  // axis takes one draw and lands between -0.25 and 0.25.
  return d != 0 ? d * 0.625 : random.next_double() * 0.5 - 0.25;
}

}  // namespace

Result<ToolContext> tool_context(const ItemStack* tool) {
  ToolContext context;
  if (!tool) return context;
  context.item = tool->id;
  context.count = static_cast<std::uint32_t>(std::max(tool->count, 0));
  for (const ItemEnchantment& e : LOAM_TRY(enchantments::read_item_enchantments(*tool)))
    context.enchantments.push_back(ToolEnchantment{e.id, static_cast<std::int32_t>(e.level)});
  return context;
}

void drop_block_loot(ItemStore& core, const IVec3& block, const std::optional<DropFace>& face,
                     std::span<const LootDrop> drops, const std::vector<NbtTag>* compounds, bool drops_on,
                     Lcg48Random& random) {
  if (compounds && compounds->size() < drops.size()) fatal("loot compounds cover every drop");
  for (std::size_t i = 0; i < drops.size(); ++i) {
    const LootDrop& drop = drops[i];
    const std::string id = drop.item.ns + ":" + drop.item.path;
    NbtTag compound{NbtCompound{}};
    std::optional<std::uint32_t> max;
    if (compounds) {
      compound = (*compounds)[i];
      // Runs before the zero-count skip, so a refused compound is fatal even for a drop that
      // yields nothing. The limit found here replaces the item's default.
      const PatchCheck check = item_prototype(id, compound);
      if (!check.accepted) fatal("preflighted loot item");
      max = check.max_stack_size;
    } else {
      max = item_defaults::default_max_stack_size(id);
      // With neither a default nor a plain block, max stays empty: the drop is then split at
      // kMaxStackSizeLimit and its stacks are built unresolved.
      if (!max && plain_blocks::is_plain_block_id(id)) max = 64;
    }
    if (drop.count == 0) continue;
    const std::uint32_t limit = max ? *max : kMaxStackSizeLimit;
    std::uint32_t remaining = drop.count;
    while (remaining > 0) {
      // Each round makes one stack with its own draws: a count of 150 with a limit of 64 gives 64,
      // 64 and 22.
      const std::uint32_t size = std::min(remaining, limit);
      remaining -= size;
      const IVec3 d = face ? face->direction : IVec3{0, 0, 0};
      const double ox = offset_draw(d.x, random);
      const double oy = offset_draw(d.y, random);
      const double oz = offset_draw(d.z, random);
      DVec3 motion{};
      // Only axes the face does not point along take a draw. For an upward face (0, 1, 0) the y
      // motion is fixed at 0.1 + 0.1 = 0.2, so a stack uses four draws: x and z offsets, then x
      // and z motions.
      if (face) {
        motion[0] = d.x != 0 ? d.x * 0.1 : random.next_double() * 0.2 - 0.1;
        motion[1] = d.y != 0 ? d.y * 0.1 + 0.1 : random.next_double() * 0.1;
        motion[2] = d.z != 0 ? d.z * 0.1 : random.next_double() * 0.2 - 0.1;
      }
      if (!drops_on) continue;
      const std::int32_t count = count_of(size);
      std::optional<ItemStack> stack =
          max ? ItemStack::make(id, count, *max, compound) : ItemStack::new_unresolved(id, count, compound);
      if (!stack || (max && (*max < 1 || *max > kMaxStackSizeLimit))) fatal("validated loot item");
      // The 0.125 is half the item box's height of 0.25, so the box rather than its base centres
      // on the offset. For an upward face y becomes block.y + 0.5 + 0.625 - 0.125 = block.y + 1,
      // the block's top.
      const DVec3 position{block.x + 0.5 + ox, block.y + 0.5 + oy - 0.125, block.z + 0.5 + oz};
      ItemEntity& item = append_spawned(core, position, std::move(*stack), motion, kBlockLootPickupDelay);
      if (!face) {
        // Without a face the entity's own random throws it, not the world's.
        const double mx = item.random.next_double() * 0.2 - 0.1;
        const double mz = item.random.next_double() * 0.2 - 0.1;
        item.motion = {mx, 0.2, mz};
      }
    }
  }
}

Result<void> check_block_loot(std::string_view block_id, const NbtTag& components, const BlockLootTables* tables) {
  if (!tables) return fail("block loot table unavailable");
  const std::vector<LootDrop> drops = LOAM_TRY(block_loot::possible_drops(*tables, block_id));
  const std::vector<NbtTag> compounds = LOAM_TRY(block_entity_components(drops, components));
  // The spawner trusts every compound the preflight passed: a data pack's table that the item
  // prototype refuses is reported here instead of stopping the program there.
  for (std::size_t i = 0; i < drops.size() && i < compounds.size(); ++i) {
    if (!item_prototype(drops[i].item.to_string(), compounds[i]).accepted) {
      return fail("unsupported block loot item");
    }
  }
  return {};
}

Result<RolledBlockLoot> roll_block_loot_with_tool(std::string_view block_id,
                                                  const std::optional<LootBlockState>& origin, const ItemStack* tool,
                                                  std::optional<bool> roll_flag, const NbtTag& components,
                                                  const BlockLootTables* tables, RandomSource& random) {
  if (!tables) return fail("block loot table unavailable");
  const ToolContext context = LOAM_TRY(tool_context(tool));
  const ResourceId id = LOAM_TRY(ResourceId::parse(block_id));
  // Tested before the roll, so an unsupported table fails without a draw from random. A failure in
  // the compounds below comes after the draws are spent.
  if (!block_loot::test_entries_with_components(*tables, id, context)) return fail("unsupported block loot table");
  RolledBlockLoot rolled;
  rolled.drops = LOAM_TRY(block_loot::roll_with_state(*tables, block_id, context, &random, roll_flag, origin));
  rolled.compounds = LOAM_TRY(block_entity_components(rolled.drops, components));
  return rolled;
}

void roll_and_drop_block_loot(ItemStore& core, const IVec3& block, std::string_view block_id, const ItemStack* tool,
                              GameMode game_mode, bool drops_on, const BlockLootTables* tables,
                              const std::optional<NbtTag>& custom_name, const std::optional<ToolEvaluation>& rule) {
  const std::optional<BlockMiningClass> mining_class = block_mining::block_mining_class(block_id);
  if (!mining_class || game_mode == GameMode::Creative || !drops_on) return;
  // A rule from the caller replaces the one worked out from the mining class and tool, and its
  // correct_for_drops then decides whether anything is rolled.
  const std::optional<ToolEvaluation> used = rule ? rule : tools::mining_speed(*mining_class, tool);
  if (!tables || !used || !used->correct_for_drops) return;
  Result<ToolContext> context = tool_context(tool);
  if (!context) {
    report("unsupported loot enchantments for ", block_id, context.error());
    return;
  }
  roll_and_spawn(core, block, block_id, *context, *tables, custom_name);
}

void drop_block_loot_for_change(ItemStore& core, const IVec3& block, std::string_view block_id, bool drops_on,
                                const BlockLootTables* tables) {
  if (!drops_on || !tables) return;
  roll_and_spawn(core, block, block_id, ToolContext{}, *tables, std::nullopt);
}

void scatter_container_contents(ItemStore& core, const IVec3& block, std::span<const std::optional<ItemStack>> entries,
                                Lcg48Random& random) {
  for (const std::optional<ItemStack>& entry : entries) {
    // Drawn before the empty check, so even an empty slot uses three draws; skipping it earlier
    // would shift the values of every later slot. All fragments of one slot start from this point.
    const double px = block.x + random.next_double() * 0.75 + 0.125;
    const double py = block.y + random.next_double() * 0.75;
    const double pz = block.z + random.next_double() * 0.75 + 0.125;
    if (!entry || entry->count <= 0) continue;
    std::int32_t remaining = entry->count;
    while (remaining > 0) {
      // Takes 10 to 30 items, or what is left: for 64, draws of 20, 4 and 15 give 30, 14 and the
      // last 20.
      const std::int32_t size = std::min(remaining, random.next_bounded(21).value_or(0) + 10);
      remaining -= size;
      const double mx = scatter_motion(random);
      // The 0.2 outweighs the largest downward scatter of about 0.115, so fragments start upwards.
      const double my = scatter_motion(random) + 0.2;
      const double mz = scatter_motion(random);
      if (size <= 0) fatal("positive fragment");
      ItemStack stack = *entry;
      stack.count = size;
      ItemEntity& item = append_spawned(core, DVec3{px, py, pz}, std::move(stack), DVec3{mx, my, mz}, 0);
      // Advances the entity's own random by two draws, as many as the faceless throw in
      // drop_block_loot takes; the values are dropped because the motion is already set.
      for (int step = 0; step < 2; ++step) (void)item.random.next_double();
    }
  }
}

void push_small_entities_up(ItemStore& core, const IVec3& block) {
  for (ItemEntity& item : core.items) {
    if (core.resident_chunks && !is_resident(core.resident_chunks, item.position)) continue;
    const DVec3& p = item.position;
    const Aabb box{{p[0] - 0.125, p[1], p[2] - 0.125}, {p[0] + 0.125, p[1] + 0.25, p[2] + 0.125}};
    const std::optional<double> lift = movement::push_up_out_of_block(box, block);
    if (!lift) continue;
    const auto section = [](double y) {
      // Flooring puts y = -1 in section -1, which the 20-bit mask turns into 1048575; y = 15.9
      // lies in section 0 and y = 16 in section 1.
      return static_cast<std::uint32_t>(saturating_floor<std::int64_t>(y / 16.0)) & 0xFFFFF;
    };
    const std::uint32_t before = section(item.position[1]);
    item.position[1] += *lift;
    item.previous_position = item.position;
    // A new stamp is taken only when the lift changes the section, as from 15.9 to 16; otherwise
    // the item's stamp and the store's counter stay as they are.
    if (section(item.position[1]) != before) item.section_stamp = core.next_section_stamp++;
  }
}

}  // namespace loam::items
