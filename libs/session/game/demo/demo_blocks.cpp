/*
 * Runs what the player does to blocks in the demo world: breaking, picking, using tools and
 * placing. Each action casts a ray from the eye, reads the block hit, changes the world and then
 * settles the inventory, drops, experience and hand animation. A use click passes through a fixed
 * order of claims, and the first one to take it ends the click. Covering a dirt path or farmland
 * queues a check on a shared list, which a later pass works off by turning the soil to dirt.
 * Player, items and orbs are lifted where soil grows into a full block.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/error.h"
#include "gamedata/loot/interaction_loot.h"
#include "session/blocks/records/block_loot.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/entities/block_loot_drops.h"
#include "session/entities/item_drops.h"
#include "session/entities/orbs.h"
#include "session/entities/player_mining.h"
#include "session/entities/player_state.h"
#include "session/game/demo/demo_survival.h"
#include "session/game/demo/session.h"
#include "session/items/block_transformations.h"
#include "session/items/durability.h"
#include "session/items/item_readers.h"
#include "session/items/tools.h"
#include "world/block_mining.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The single-precision 0.3 widened to double is about 0.30000001, slightly more than a double 0.3,
// and the box edges compared below depend on that exact value.
constexpr double kHalfWidth = static_cast<double>(0.3f);
constexpr double kLowBlockTop = 0.9375;

using block_kinds::is_dirt_path;
using block_kinds::is_farmland;
using block_kinds::is_snowy;
using block_kinds::is_wood;

// Takes the step from the block hit to the cell beside it, so (0, 1, 0) gives "up". A zero step
// would fall through to "north"; the tool use is reached only for hits that have an adjacent cell.
std::string_view face_name(const IVec3& normal) {
  if (normal.x < 0) return "west";
  if (normal.x > 0) return "east";
  if (normal.y < 0) return "down";
  if (normal.y > 0) return "up";
  if (normal.z > 0) return "south";
  return "north";
}

std::optional<BlockCheckKind> check_kind_of(BlockKind kind) {
  if (is_dirt_path(kind)) return BlockCheckKind::DirtPath;
  if (is_farmland(kind)) return BlockCheckKind::Farmland;
  return std::nullopt;
}

// None when the block has no mining class or the held stack gives no evaluation. The caller then
// skips tool wear and experience, though the block still breaks.
std::optional<MiningRule> mining_rule(std::string_view block_id, const std::optional<ItemStack>& held) {
  const std::optional<BlockMiningClass> mining_class = block_mining::block_mining_class(block_id);
  if (!mining_class) return std::nullopt;
  const std::optional<ToolEvaluation> rule = tools::mining_speed(*mining_class, held ? &*held : nullptr);
  if (!rule) return std::nullopt;
  return MiningRule{static_cast<std::int32_t>(rule->damage_per_block), rule->correct_for_drops};
}

// A block without an experience bonus counts as 0, while a failed lookup is passed on as an error
// so the caller can tell the two apart.
Result<std::int32_t> block_experience(Session& session, std::string_view block_id,
                                      const std::optional<ItemStack>& held) {
  const ActiveRegistries registries = session.registries();
  // The demo world keeps no ids: its blocks are known by name.
  const std::optional<std::int32_t> bonus = LOAM_TRY(inventory::block_experience_bonus(
      block_traits::classify(block_id), held ? &*held : nullptr, &registries.enchantments(), session.randoms[2]));
  return bonus.value_or(0);
}

// The installed transformation tables decide; a rule's loot is rolled with the tool's enchantments,
// and a roll that fails (or has no loot data to roll from) drops the change.
Result<std::optional<ToolUse>> use_tool(Session& session, const BlockTransformer& rules, const BlockState& block,
                                        const IVec3& position, std::string_view face, const ItemStack& tool) {
  const block_transformers::DemoWorldContext context{&session.world, position};
  const std::optional<TransformationResult> result =
      LOAM_TRY(block_transformers::find_transformation(rules, block, face, context));
  if (!result) return std::optional<ToolUse>{};
  std::vector<ItemStack> loot;
  if (result->loot) {
    if (!session.block_loot) return fail("block loot table unavailable");
    const ToolContext with = LOAM_TRY(tool_context_of(tool));
    const std::vector<LootDrop> drops = LOAM_TRY(interaction_loot::roll(**session.block_loot, *result->loot, with));
    loot = LOAM_TRY(block_loot::drops_to_stacks(drops));
  }
  // A rule that updates from its neighbours wants the cell above its result clear, as the saved world's
  // use reads the same flag.
  return std::optional<ToolUse>{ToolUse{result->state, result->update_from_neighbors,
                                        static_cast<std::int32_t>(result->item_damage_per_use), std::move(loot)}};
}

// The demo world's answers to the attack: its own target, which already rates the held stack, no block
// a punch changes, the fixed break speed and its own block breaking.
struct DemoBreakingWorld {
  using Target = BreakTarget;
  // Borrowed: the attack and the continued breaking each build this adapter on the stack for a
  // single call.
  Session& session;

  std::optional<BreakTarget> mining_target() const { return session.break_target(); }
  void punch(const BreakTarget& /*target*/) {}
  std::optional<BreakTarget> break_target(const std::optional<BreakTarget>& target, const ItemStack* /*held*/) const {
    return target;
  }
  MiningParams mining_params() const { return MiningParams::demo(session.player.on_ground != 0); }
  void break_block(const IVec3& at) { session.break_block(at); }
};

// A press during an item use only holds the button, and no reader asks for the press's result.
constexpr breaking::AttackRules kDemoAttackRules{};

}  // namespace

// The box is relative to the block's own corner, so callers add the position. None for a kind that
// is not present, which has nothing to collide with.
std::optional<Aabb> demo_block_shape(BlockKind kind) {
  if (!kind.is_present()) return std::nullopt;
  const double top = is_dirt_path(kind) || is_farmland(kind) ? kLowBlockTop : 1.0;
  return Aabb{DVec3{0.0, 0.0, 0.0}, DVec3{1.0, top, 1.0}};
}

// The comparisons are strict, so touching is not overlapping. With feet at y = 64.9375, farmland
// at y = 64 reaches exactly 64.9375 and is allowed, while a full block reaches 65 and is refused
// if the sides overlap too.
bool placement_overlaps_player(const std::array<float, 3>& player, Pose pose, const IVec3& position, BlockKind kind) {
  const std::optional<Aabb> shape = demo_block_shape(kind);
  if (!shape) return false;
  const double px = player[0], py = player[1], pz = player[2];
  const double bx = position.x, by = position.y, bz = position.z;
  return px - kHalfWidth < bx + 1.0 && px + kHalfWidth > bx && py < by + shape->max[1] &&
         py + pose_box_height(pose) > by && pz - kHalfWidth < bz + 1.0 && pz + kHalfWidth > bz;
}

std::optional<ItemStack> stack_of_block_kind(BlockKind kind) {
  const std::optional<std::string_view> name = kind.name();
  if (!name) return std::nullopt;
  return ItemStack::make(std::string(*name), 1, 64, NbtTag(NbtCompound{}));
}

std::array<float, 3> Session::eye() const {
  std::array<float, 3> e = position_f();
  e[1] += pose_eye_height(player.pose);
  return e;
}

// False when the world refuses the block, and then nothing is queued. A present block placed at y
// = 65 over farmland at y = 64 queues a check for y = 64; clearing a cell queues none. The lower
// limit test keeps y - 1 from overflowing.
bool Session::set_block_and_schedule(const IVec3& position, BlockKind kind) {
  if (!world.set_block(position, kind)) return false;
  if (kind.is_present() && position.y > std::numeric_limits<std::int32_t>::min()) {
    const IVec3 below{position.x, position.y - 1, position.z};
    if (const auto check = check_kind_of(world.block_at(below))) {
      block_checks.push_back({next_tick_stamp(driver.ticks_completed), below, *check});
    }
  }
  return true;
}

void Session::run_block_checks() {
  // Stopping at the first entry not yet due relies on the queue being in due order. Both places
  // that add to it push at the back with a stamp taken from the tick counter, and a new producer
  // must do the same.
  while (!block_checks.empty() && block_checks.front().due <= driver.ticks_completed) {
    // Copied, because the pop destroys the front entry.
    const ScheduledBlockCheck check = block_checks.front();
    block_checks.pop_front();
    // The world is read again since the block may have changed after the check was queued.
    // Farmland is also spared if the cell above it has been cleared meanwhile; a path needs only
    // to be a path still.
    const BlockKind block = world.block_at(check.position);
    bool applies = false;
    switch (check.kind) {
      case BlockCheckKind::DirtPath: applies = is_dirt_path(block); break;
      case BlockCheckKind::Farmland:
        applies = is_farmland(block) && check.position.y != std::numeric_limits<std::int32_t>::max() &&
                  world.block_at({check.position.x, check.position.y + 1, check.position.z}).is_present();
        break;
      default: fatal("checked scheduled tick");
    }
    if (!applies) continue;
    // Must come before the change: something standing on the low top at 0.9375 would otherwise be
    // 0.0625 deep in the full dirt block.
    push_entities_up(check.position);
    if (!world.set_block(check.position, BlockKind::of(BlockKind::kDirt))) continue;
    if (check.position.y == std::numeric_limits<std::int32_t>::min()) continue;
    const IVec3 below{check.position.x, check.position.y - 1, check.position.z};
    // The new dirt now covers the cell below, so soil there gets a check of its own.
    if (const auto next = check_kind_of(world.block_at(below))) {
      block_checks.push_back({next_tick_stamp(driver.ticks_completed), below, *next});
    }
  }
}

// Gives the kind that will really be placed: soil under a present block becomes dirt. kNone at the
// top of the integer range tells the caller to refuse, as there is no cell above to read. The path
// case moves entities, so this is not a plain query and belongs only in a placement under way.
BlockKind Session::placement_kind(const IVec3& position, BlockKind kind) {
  if (position.y == std::numeric_limits<std::int32_t>::max()) return BlockKind::of(BlockKind::kNone);
  const bool above = world.block_at({position.x, position.y + 1, position.z}).is_present();
  if (above && is_dirt_path(kind)) {
    push_entities_up(position);
    return BlockKind::of(BlockKind::kDirt);
  }
  if (above && is_farmland(kind)) return BlockKind::of(BlockKind::kDirt);
  return kind;
}

void Session::push_entities_up(const IVec3& block) {
  if (!spectator()) {
    const Aabb box{DVec3{player.position[0] - kHalfWidth, player.position[1], player.position[2] - kHalfWidth},
                   DVec3{player.position[0] + kHalfWidth, player.position[1] + pose_box_height(player.pose),
                         player.position[2] + kHalfWidth}};
    if (const std::optional<double> lift = movement::push_up_out_of_block(box, block)) {
      player.position[1] += *lift;
      // Both view positions take the new height, so blending between them shows no slide from the
      // old one.
      player.view.previous_position = player.position;
      player.view.current_position = player.position;
    }
  }
  items::push_small_entities_up(items, block);
  orbs::push_out_of_blocks(orbs, [&](const Aabb& box) { return movement::push_up_out_of_block(box, block); });
}

// The reach is 5 blocks in every game mode. A block without a name or a known mining class still
// yields a target, with its mining class left unset.
std::optional<BreakTarget> Session::break_target() const {
  const std::optional<PickResult> hit = world.pick_block(eye(), player_actions::view_direction(player), 5.0f);
  if (!hit) return std::nullopt;
  BreakTarget target;
  target.position = hit->block;
  if (const std::optional<std::string_view> name = world.block_at(hit->block).name()) {
    target.mining_class = block_mining::block_mining_class(*name);
  }
  // The demo world has no tool rules to read: outside creative mode such items break nothing here.
  const PlayerInventory& inv = *inventory;
  if (inv.selected_slot < kMainSlots && inv.main[inv.selected_slot]) {
    const NbtTag& components = inv.main[inv.selected_slot]->components;
    if (components.compound_get("voxelmoor:tool") != nullptr) target.precomputed = PrecomputedEvaluation::none();
  }
  return target;
}

void Session::break_block(const IVec3& at) {
  // The name must be read before the cell turns to air, since the drops and the experience depend
  // on it.
  const std::optional<std::string_view> id = world.block_at(at).name();
  if (!id) return;
  if (!world.set_block(at, BlockKind::air())) return;
  std::optional<ItemStack> held;
  // A copy, because the wear below may use up the tool, while the loot and experience rolls still
  // need the stack that broke the block.
  if (inventory->selected_slot < kMainSlots) held = inventory->main[inventory->selected_slot];
  if (creative()) return;
  const std::optional<MiningRule> rule = mining_rule(*id, held);
  if (rule && rule->damage_per_block != 0) {
    demo_survival::damage_item_in_slot(*this, ItemSlotKind::Main, inventory->selected_slot, rule->damage_per_block);
  }
  // The demo world always drops, and rolls without random sequences.
  items::roll_and_drop_block_loot(items, at, *id, held ? &*held : nullptr, player.game_mode, true,
                                  block_loot ? &**block_loot : nullptr, std::nullopt, std::nullopt);
  // Experience needs a rule that calls the tool correct, unlike the drops above. With no rule
  // there are no orbs.
  if (!rule || !rule->correct_for_drops) return;
  Result<std::int32_t> experience = block_experience(*this, *id, held);
  // The block is already gone and its loot rolled, so a failure here is only reported and costs
  // just the orbs.
  if (!experience) {
    write_step_error("ore experience for " + std::string(*id) + ": ", experience.error());
    return;
  }
  if (*experience > 0) spawn_experience_orbs(orbs, DVec3{at.x + 0.5, at.y + 0.5, at.z + 0.5}, *experience);
}

// Reaches 5 blocks in creative mode and 4.5 otherwise, and does nothing for a spectator or while a
// screen is open. The creative flag is handed on to the inventory, which does the matching.
void Session::pick_block() {
  if (spectator() || has_screen(inventory->screen)) return;
  const std::optional<PickResult> hit =
      world.pick_block(eye(), player_actions::view_direction(player), creative() ? 5.0f : 4.5f);
  if (!hit) return;
  std::optional<ItemStack> stack = stack_of_block_kind(world.block_at(hit->block));
  if (!stack) return;
  PlayerInventory::make_mut(inventory).pick_matching_stack(std::move(*stack), creative());
}

bool Session::attack() {
  DemoBreakingWorld world{*this};
  return breaking::attack(player, *inventory, world, kDemoAttackRules);
}

void Session::continue_breaking() {
  DemoBreakingWorld world{*this};
  breaking::continue_breaking(player, *inventory, world);
}

// True means the click is taken, even if nothing changed, and stops the caller from going on to
// place a block. A hand without a loaded table, a stack or a matching rule passes to the next
// hand, and false comes only when no hand had an answer.
bool Session::use_tool_on_block(const PickResult& hit) {
  const ToolChoice choice = tool_hands_for_block_use(*inventory, player.actions.sneaking != 0);
  const BlockKind block = world.block_at(hit.block);
  const IVec3 normal{hit.adjacent.x - hit.block.x, hit.adjacent.y - hit.block.y, hit.adjacent.z - hit.block.z};
  for (std::uint8_t i = 0; i < choice.count; ++i) {
    const ToolHand& hand = choice.hands[i];
    const auto tool_index = static_cast<std::size_t>(hand.tool);
    if (tool_index >= block_transformers.size() || !block_transformers[tool_index]) continue;
    const ItemStack* stack = inventory->slot(hand.kind, hand.index);
    if (!stack) continue;
    Result<std::optional<ToolUse>> answer = use_tool(*this, **block_transformers[tool_index],
                                                     block_state_of_kind(block), hit.block, face_name(normal), *stack);
    if (!answer) return true;  // a failed loot roll drops the change
    if (!*answer) continue;
    const ToolUse& use = **answer;
    const std::optional<BlockKind> kind = kind_of_block_state(use.state);
    if (!kind) return true;
    // At the top of the integer range the cell above counts as clear, and testing that first keeps
    // y + 1 from overflowing.
    const bool above_air = hit.block.y == std::numeric_limits<std::int32_t>::max() ||
                           !world.block_at({hit.block.x, hit.block.y + 1, hit.block.z}).is_present();
    // The checks read what the block becomes: a grass-like result must not want air above nor be snowy, and
    // soil (a path or farmland) that wants air above is not made under a block.
    if (is_snowy(*kind)) {
      const auto snowy = use.state.properties.find("snowy");
      if (use.needs_air_above || (snowy != use.state.properties.end() && snowy->second == "true")) return true;
    } else if ((is_dirt_path(*kind) || is_farmland(*kind)) && use.needs_air_above && !above_air) {
      return true;
    }
    set_block_and_schedule(hit.block, *kind);
    std::vector<BlockLootStack> drops;
    for (const ItemStack& drop : use.loot) drops.push_back(BlockLootStack{drop, false});
    if (!drops.empty()) items::spawn_item_entities(items, hit.block, IVec3{}, false, drops, std::nullopt);
    if (!creative()) demo_survival::damage_item_in_slot(*this, hand.kind, hand.index, use.damage);
    player_actions::swing_hand(player, hand.kind);
    // The slot is looked up again because the wear may just have emptied it.
    if (!inventory->slot(hand.kind, hand.index)) player.hands.reset_equip_progress(hand.kind);
    return true;
  }
  return false;
}

void Session::use_or_place() {
  if (player.active_use.state.has_value() || player.mining.breaking() || has_screen(inventory->screen)) return;
  // Set before the use is tried, so a click that achieves nothing also starts the cooldown.
  player.actions.use_cooldown = 4;
  const auto interact_animation = [](const ItemStack* stack) {
    const NbtTag* value = stack ? stack->components.compound_get("voxelmoor:interact_animation") : nullptr;
    return value ? items::read_attack_animation(*value).value_or(AttackAnimation{}) : AttackAnimation{};
  };
  // Both animations are read before the use, which may consume the stack that carries them. A
  // missing or unreadable component gives the default animation. Afterwards only the main hand's
  // entry is switched to NoInteract.
  player.hands.interact = {interact_animation(inventory->slot(ItemSlotKind::Main, inventory->selected_slot)),
                           interact_animation(inventory->offhand ? &*inventory->offhand : nullptr)};
  use_with_hands();
  player.hands.interact[0].type = SwingAnimation::NoInteract;
}

void Session::use_with_hands() {
  // The offhand gets its turn only if the main hand's item did not start a use.
  const auto fallback = [&] {
    if (!start_item_use(ItemSlotKind::Main, inventory->selected_slot)) start_item_use(ItemSlotKind::Offhand, 0);
  };
  const std::optional<PickResult> hit = world.pick_block(eye(), player_actions::view_direction(player), 5.0f);
  if (!hit) return fallback();
  const BlockKind target = world.block_at(hit->block);
  const bool holding =
      inventory->slot(ItemSlotKind::Main, inventory->selected_slot) != nullptr || inventory->offhand.has_value();
  // Byte 0 is compared with a block id only once the wood class is ruled out. Sneaking with
  // something in either hand skips the table so that the item can be used against it; a
  // spectator's sneaking does not count.
  if (target.kind_class() != BlockKind::kWoodClass && target.byte(0) == BlockKind::kCraftingTable &&
      !(!spectator() && player.actions.sneaking != 0 && holding)) {
    player.mining.reset();
    const PlayerInventory& inv = *inventory;
    const bool grid_empty = std::all_of(inv.crafting_grid.begin(), inv.crafting_grid.end(),
                                        [](const auto& cell) { return !cell.has_value(); });
    // The table opens only with nothing carried and an empty grid and result, so no items are in
    // the way. If it cannot open, the click is still taken and ends here.
    if (!has_screen(inv.screen) && !inv.carried && grid_empty && !inv.crafting_result) {
      PlayerInventory& m = PlayerInventory::make_mut(inventory);
      m.open_crafting_table(hit->block);
      ++m.revision;
      if (!spectator()) player_actions::swing_hand(player, ItemSlotKind::Main);
    }
    return;
  }
  // An item that is used on its own (food, drink) takes the click before any block rule.
  if (start_item_use(ItemSlotKind::Main, inventory->selected_slot)) return;
  if (game_mode::is_survival_or_creative(player.game_mode) && hit->has_adjacent && use_tool_on_block(*hit)) return;
  if (player.game_mode != GameMode::Survival && player.game_mode != GameMode::Creative) return fallback();
  // The choice names the slot whose stack is placed, worn down and animated in the rest of the
  // method.
  const HandChoice hand = held_item_is_tool_like(*inventory);
  if (!hit->has_adjacent) return fallback();
  const ItemStack* stack = inventory->slot(hand.kind, hand.index);
  if (!stack) return fallback();
  const std::optional<BlockKind> held = BlockKind::from_name(stack->id);
  if (!held || !held->is_present()) return fallback();
  if (world.block_at(hit->adjacent).is_present()) return fallback();
  BlockKind kind = placement_kind(hit->adjacent, *held);
  // This catches the refusal from placement_kind. The wood class is let through because its byte 0
  // is not read as a block id.
  if (kind.byte(0) == BlockKind::kNone && kind.kind_class() != BlockKind::kWoodClass) return fallback();
  // Tested with the final kind: farmland that becomes dirt under a block is measured as a full
  // cube, not with its lower top.
  if (placement_overlaps_player(position_f(), player.pose, hit->adjacent, kind)) return fallback();
  if (is_wood(kind)) {
    // The axis follows the side clicked. Clicking the east side of a block at x = 3 gives an
    // adjacent cell at x = 4 and so axis 0; a north or south side gives 2, and top or bottom gives
    // 1. The other three bytes of the kind are kept.
    const std::uint8_t axis = hit->adjacent.x != hit->block.x ? 0 : hit->adjacent.z != hit->block.z ? 2 : 1;
    kind = BlockKind::of(kind.byte(0), kind.byte(1), kind.byte(2), axis);
  }
  if (!set_block_and_schedule(hit->adjacent, kind)) return fallback();
  player_actions::swing_hand(player, hand.kind);
  // Consumed only after the world accepted the block, so a refused placement costs nothing.
  // Creative mode keeps the stack.
  if (!creative()) PlayerInventory::make_mut(inventory).consume_one_in_hand(hand.kind, hand.index);
  if (!inventory->slot(hand.kind, hand.index)) player.hands.reset_equip_progress(hand.kind);
}

}  // namespace loam
