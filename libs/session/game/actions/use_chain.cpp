/*
 * Runs one press of the use button and the pick-block action against whatever the player's view
 * ray meets. A use takes one snapshot of the hit, the selected slot, the game mode and the hands,
 * then hands it to the steps for a hit block. If those steps don't end the use, or nothing was
 * hit, the steps that need no block follow. Each step reports whether it handled the use, and the
 * first that did stops the rest, so reordering the calls changes what a click does. Ray hits are
 * in local coordinates, which are converted before block reads and can fail to convert.
 */
#include "session/game/actions/use_chain.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/blocks/uses/pick_block.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_presence.h"
#include "session/entities/player_state.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/actions/place_handlers.h"
#include "session/game/player/player_actions.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"
#include "session/game/world/placed_fences.h"
#include "session/game/world/player_placement.h"
#include "session/items/inventory.h"
#include "session/items/item_readers.h"
#include "world/block_mining.h"
#include "world/block_traits.h"
#include "world/button_table.h"
#include "world/plain_blocks.h"

namespace loam::use_chain {
namespace {

// Gives 2 both for a state the world doesn't know and, as on_block reads it, for a block that is
// not redstone ore, so an unknown state is never lit.
std::uint8_t redstone_ore_lit_state(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  return block == nullptr ? 2 : loam::redstone_ore_lit_state(*block, game.world.world->traits(state));
}

// Length in blocks of the rays cast here; pick_block shortens it further for players outside
// creative.
constexpr double kReach = 5.0;

// Held items that may place against the block they use: a use on redstone ore goes on to them when
// the cell on the clicked face takes a placed block.
constexpr std::array<std::string_view, 14> kPassThroughItems = {
    "voxelmoor:snow",           "voxelmoor:lever",          "voxelmoor:chest",         "voxelmoor:ladder",
    "voxelmoor:carrot",         "voxelmoor:potato",         "voxelmoor:lodestone",     "voxelmoor:snow_block",
    "voxelmoor:honey_block",    "voxelmoor:wheat_seeds",    "voxelmoor:redstone_lamp", "voxelmoor:trapped_chest",
    "voxelmoor:redstone_block", "voxelmoor:beetroot_seeds",
};

// What one use knows about the player and the target, filled once by use(). Handlers may change
// the inventory or the world afterwards without these fields following, so later steps that need
// the current target cast the ray again.
struct Use {
  LoadedGame& game;
  RayHit hit;
  std::uint8_t slot = 0;  // the selected main slot
  bool spectator = false;
  bool placing_modes = false;  // survival or creative
  bool holding = false;        // a stack in either hand

  PlayerState& player() { return game.player; }

  // Turns the lodestone handler's answer into a step result: no hand means the use goes on, while
  // a named hand swings, has its equip progress reset and ends the use.
  bool compass_answer(std::optional<ItemSlotKind> hand) {
    if (!hand) return false;
    player_actions::swing_hand(player(), *hand);
    player().hands.reset_equip_progress(*hand);
    return true;
  }
  // Swings the placing hand and takes the placed item; a stack that is used up keeps its hand's
  // equip progress, so the empty hand does not bob.
  void placed(ItemSlotKind hand, std::uint8_t index) {
    // `index` counts only within the chosen kind, and a hand other than the offhand is treated as
    // the main slots.
    player_actions::swing_hand(player(), hand);
    const ItemSlotKind kind = hand == ItemSlotKind::Offhand ? ItemSlotKind::Offhand : ItemSlotKind::Main;
    if (player().game_mode != GameMode::Creative)
      PlayerInventory::make_mut(game.inventory).consume_one_in_hand(kind, index);
    // Must come after the item is consumed: with a survival stack of 2 the slot still holds 1 and
    // the progress resets, with a stack of 1 the slot is empty and it stays. Creative skips the
    // consumption, so there it resets.
    if (game.inventory->slot(kind, index)) player().hands.reset_equip_progress(hand);
  }
  // Takes world coordinates, unlike the hit. A chunk that is not full counts as not replaceable,
  // so no block is read from it.
  bool tests_replaceable(const IVec3& world) const {
    if (!BlockReads(game).chunk_full_at(world.x, world.z)) return false;
    return interaction_kind(BlockReads(game), BlockReads(game).block_at(world)) == PlaceKind::Replaceable;
  }
};

// Stores the animation of both hands, index 0 for the main hand and 1 for the offhand. It runs
// before the handlers, so a stack that the use consumes has still supplied its animation. An empty
// hand, a missing component and an unreadable one give the default animation alike.
void store_interact_animations(LoadedGame& game) {
  const auto read = [](const ItemStack* stack) {
    if (!stack) return AttackAnimation{};
    const NbtTag* value = stack->components.compound_get("voxelmoor:interact_animation");
    if (!value) return AttackAnimation{};
    return items::read_attack_animation(*value).value_or(AttackAnimation{});
  };
  game.player.hands.interact = {read(player_actions::main_hand_stack(*game.inventory)),
                                read(game.inventory->offhand ? &*game.inventory->offhand : nullptr)};
}

// Tells whether the main-hand stack could be placed against redstone ore. Plain blocks, stairs,
// slabs and buttons are recognised by their own tables, and the fixed list adds the remaining ids.
bool pass_through_item(const ItemStack& stack) {
  if (plain_blocks::is_plain_block_id(stack.id)) return true;
  if (block_mining::stairs_kind(stack.id) || block_mining::slab_kind(stack.id) ||
      button_table::button_block_id(stack.id))
    return true;
  for (std::string_view id : kPassThroughItems) {
    if (stack.id == id) return true;
  }
  return false;
}

// The target of a placement: the hit block when a placed block replaces it, else its neighbour on
// the hit face when that one is replaced; none when the hit block is neither. Local coordinates.
std::optional<IVec3> placement_position(Use& u) {
  LoadedGame& game = u.game;
  // Takes local coordinates. A position that can't be converted or lies in a chunk that is not
  // full becomes Unclassified, which fails both tests below and so refuses the placement.
  const auto kind_at = [&](const IVec3& local) -> PlaceKind {
    const std::optional<IVec3> world = world_from_local(game.world, local);
    if (!world || !BlockReads(game).chunk_full_at(world->x, world->z)) return PlaceKind::Unclassified;
    return placement_interaction_kind(BlockReads(game), BlockReads(game).block_at(*world));
  };
  const PlaceKind clicked = kind_at(u.hit.block);
  // Replaceable is tested first, so a block that gives way is itself the target. With a Solid
  // block at (3, 10, 3) clicked on its top face (0, 1, 0), the target is (3, 11, 3), provided that
  // cell is Replaceable.
  if (clicked == PlaceKind::Replaceable) return u.hit.block;
  if (clicked != PlaceKind::Solid) return std::nullopt;
  const std::optional<IVec3> n = checked_add(u.hit.block, u.hit.face);
  if (!n) return std::nullopt;
  if (kind_at(*n) == PlaceKind::Replaceable) return *n;
  return std::nullopt;
}

// Places a plain block from the hand that held_item_is_tool_like chooses. Every check that can
// refuse comes before the world is written, and the item is taken only after the write succeeded,
// so a refused placement costs nothing.
bool generic_placement(Use& u) {
  LoadedGame& game = u.game;
  const HandChoice hand = held_item_is_tool_like(*game.inventory);
  const ItemStack* stack = game.inventory->slot(hand.kind, hand.index);
  if (!stack || stack->count == 0 || !plain_blocks::is_plain_block_id(stack->id)) return false;
  const std::optional<IVec3> target = placement_position(u);
  if (!target) return false;
  const std::optional<std::string_view> name =
      placement::placed_soil_block(BlockReads(game), PushedEntities(game), *target, stack->id);
  if (!name) return false;
  // The height of the box to keep free: low soil is 15/16 of a block high (0.9375), so an entity
  // standing just above that height does not block it.
  const double top = is_low_soil(*name) ? 0.9375 : 1.0;
  // The box where the player stands now, from the position and pose this tick's travel left.
  if (player_box_intersects_cell(player_box_of(game.player), *target, static_cast<float>(top))) return false;
  const std::optional<IVec3> world = world_from_local(game.world, *target);
  if (!world || !placement_unobstructed_at(BlockReads(game), game.falling, *world, top)) return false;
  const std::optional<BlockState> state =
      placement::placement_block_state(BlockReads(game), *target, *name, u.hit.face);
  // The last step that can fail; past it the block is in the world and the item has to be paid
  // for.
  if (!state || !place_block_at_world(StateTables(game), BlockChangeContext(game).writes(), GameEventContext(game),
                                      *world, *state))
    return false;
  u.placed(hand.kind, hand.index);
  return true;
}

// The place chain: each link passes a placed answer on unchanged, else tries its own item.
using PlaceLink = PlaceAnswer (*)(LoadedGame&, PlaceAnswer, const RayHit&);
// These run before snow blocks and lodestones are tried. The array order is the order of
// precedence between the handlers.
constexpr std::array<PlaceLink, 4> kLinksBeforeNamedBlocks = {
    place_handlers::place_lever_or_button, place_handlers::place_ladder, place_handlers::place_redstone_lamp_or_block,
    place_handlers::place_snow_layer};
constexpr std::array<PlaceLink, 6> kLinksAfterNamedBlocks = {
    place_handlers::place_honey_block, place_handlers::place_chest, place_handlers::place_banner, fences::place_fence,
    place_handlers::place_slab,        place_handlers::place_stairs};

// Tries the blocks that have placement rules of their own. Links are called even after one has
// placed, so a link that ignored a placed answer could put down a second block for one click.
bool place_chain(Use& u) {
  LoadedGame& game = u.game;
  PlaceAnswer answer;
  for (const PlaceLink link : kLinksBeforeNamedBlocks) answer = link(game, answer, u.hit);
  for (std::string_view name : {std::string_view("voxelmoor:snow_block"), std::string_view("voxelmoor:lodestone")}) {
    if (answer.placed()) break;
    // The hand is chosen anew for each name, and its index goes into the answer so that the item
    // is later taken from the slot that was tested.
    const HandChoice hand = held_item_is_tool_like(*game.inventory);
    const std::optional<IVec3> world = world_from_local(game.world, u.hit.block);
    if (!world) continue;
    const std::optional<ItemSlotKind> kind =
        place_handlers::place_named_block(game, BlockHit{hand.kind, hand.index, *world, u.hit.face}, name);
    if (kind) answer = PlaceAnswer{kind, hand.index};
  }
  for (const PlaceLink link : kLinksAfterNamedBlocks) answer = link(game, answer, u.hit);
  if (!answer.placed()) return false;
  // The swing and the item's consumption happen here once, for whichever handler placed the block.
  u.placed(*answer.hand, answer.slot);
  return true;
}

// The uses that need no block, main hand first, then the offhand.
void without_block(Use& u) {
  LoadedGame& game = u.game;
  // A spectator skips this and every other handler here except the two calls to
  // item_use_phase::start.
  if (!u.spectator && use_handlers::use_glass_bottle(game, ItemSlotKind::Main, u.slot)) return;
  if (u.placing_modes && (use_handlers::use_bucket(game, ItemSlotKind::Main, u.slot) ||
                          use_handlers::pour_bucket(game, ItemSlotKind::Main, u.slot)))
    return;
  if (item_use_phase::start(ItemUseRecords(game), ItemSlotKind::Main, u.slot)) return;
  if (!u.spectator) {
    // The target is looked up anew for the offhand steps, since on_block may have run and changed
    // blocks before giving the use up.
    const auto ray = [&] {
      return target_block(BlockReads(game), player_actions::eye_position(game.player),
                          player_actions::view_direction(game.player), kReach);
    };
    // Sneaking with a stack in either hand skips the cauldron but not the dirt step below.
    if (!(game.player.actions.sneaking != 0 && u.holding)) {
      const RayHit again = ray();
      if (again.hit() && use_handlers::use_on_cauldron(game, ItemSlotKind::Offhand, 0, again.block)) return;
    }
    if (u.placing_modes) {
      const RayHit again = ray();
      if (again.hit() && use_handlers::use_on_dirt(game, ItemSlotKind::Offhand, 0, again)) return;
    }
    if (use_handlers::use_glass_bottle(game, ItemSlotKind::Offhand, 0)) return;
    if (u.placing_modes && (use_handlers::use_bucket(game, ItemSlotKind::Offhand, 0) ||
                            use_handlers::pour_bucket(game, ItemSlotKind::Offhand, 0)))
      return;
  }
  // The last thing a use can try, so its result has no reader.
  item_use_phase::start(ItemUseRecords(game), ItemSlotKind::Offhand, 0);
}

// True when the use ended; false goes on with the uses that need no block.
bool on_block(Use& u) {
  LoadedGame& game = u.game;
  // This pointer looks into the inventory, so it is read only before the first handler runs; later
  // steps use the `compass` flag taken from it.
  const ItemStack* main = player_actions::main_hand_stack(*game.inventory);
  // Sneaking alone is not enough: with both hands empty, a sneaking player still opens chests and
  // presses buttons.
  const bool secondary = game.player.actions.sneaking != 0 && u.holding;
  const bool compass = main && main->id == "voxelmoor:compass";
  bool crafting_table = false, chest = false, ore = false;
  const std::optional<IVec3> hit_world = world_from_local(game.world, u.hit.block);
  // In a chunk that is not full the three flags stay false, and the block counts as neither table,
  // chest nor ore.
  if (hit_world && BlockReads(game).chunk_full_at(hit_world->x, hit_world->z)) {
    const BlockStateId id = BlockReads(game).block_at(*hit_world);
    const BlockTraits traits = game.world.world->traits(id);
    crafting_table = traits.is(NamedBlock::CraftingTable);
    chest = traits.has(BlockFlag::Chest);
    ore = redstone_ore_lit_state(game, id) != 2 && !secondary;
  }
  bool pass_through = false;
  if (main && pass_through_item(*main)) {
    const IVec3& b = u.hit.block;
    const IVec3& f = u.hit.face;
    const std::optional<IVec3> n = world_from_local(game.world, IVec3{b.x + f.x, b.y + f.y, b.z + f.z});
    // The cell on the clicked face must give way, otherwise the item could not go there and the
    // use ends at the ore.
    pass_through = n && u.tests_replaceable(*n);
  }

  // The ore lights up in either case. Clicking it with a chest in hand and a free cell on that
  // face goes on without a swing, so the chest can be placed; with an item that can't pass
  // through, the hand swings and the use ends.
  if (ore && !u.spectator) {
    use_handlers::set_redstone_ore_lit(BlockChangeContext(game).writes(), u.hit.block, true);
    if (!pass_through) {
      player_actions::swing_hand(game.player, ItemSlotKind::Main);
      return true;
    }
  }
  if (!u.spectator && !secondary) {
    if (use_handlers::press_button(game, u.hit.block) || use_handlers::toggle_lever(game, u.hit.block)) return true;
  }
  // Spectators are left out on purpose of the condition: one who sneaks with an item still gets
  // the chest or the crafting table.
  const bool by_sneaking_player = secondary && !u.spectator;
  if (chest && !by_sneaking_player) {
    // A held attack and its mining progress are dropped before the screen opens. The use ends even
    // when the chest doesn't open, so no block is placed against it by accident; only the swing
    // depends on success.
    game.player.actions.attack_held = 0;
    game.player.mining.reset();
    if (chest_access::open_chest(game, u.hit.block) && !u.spectator)
      player_actions::swing_hand(game.player, ItemSlotKind::Main);
    return true;
  }
  if (crafting_table && !by_sneaking_player) {
    game.player.actions.attack_held = 0;
    game.player.mining.reset();
    if (!hit_world) return true;
    if (PlayerInventory::make_mut(game.inventory).open_crafting_table(*hit_world) && !u.spectator)
      player_actions::swing_hand(game.player, ItemSlotKind::Main);
    return true;
  }

  if (!secondary && !u.spectator && use_handlers::use_on_cauldron(game, ItemSlotKind::Main, u.slot, u.hit.block))
    return true;
  if (u.placing_modes && use_handlers::use_item_on_block(game, ItemSlotKind::Main, u.slot, u.hit)) return true;
  // A compass in the main hand is tried here, ahead of the dirt, bottle and bucket steps.
  if (u.placing_modes && compass && u.compass_answer(use_handlers::use_compass_on_lodestone(game, u.hit.block)))
    return true;
  if (u.placing_modes && use_handlers::use_on_dirt(game, ItemSlotKind::Main, u.slot, u.hit)) return true;
  if (!u.spectator && use_handlers::use_glass_bottle(game, ItemSlotKind::Main, u.slot)) return true;
  if (item_use_phase::start(ItemUseRecords(game), ItemSlotKind::Main, u.slot)) return true;
  // Modes other than survival and creative stop here, before the steps that change or place
  // blocks, and go on to without_block.
  if (!u.placing_modes) return false;
  if (use_handlers::use_bucket(game, ItemSlotKind::Main, u.slot) ||
      use_handlers::pour_bucket(game, ItemSlotKind::Main, u.slot))
    return true;
  if (use_handlers::apply_use_transformation(game, u.hit.block, u.hit.face)) return true;
  // Not tied to a compass in the main hand, unlike the earlier call; the handler's answer names
  // the hand that swings.
  if (u.compass_answer(use_handlers::use_compass_on_lodestone(game, u.hit.block))) return true;
  // Blocks with their own rules come before plain ones, and the offhand's use on the block comes
  // after both.
  if (place_chain(u)) return true;
  if (generic_placement(u)) return true;
  if (use_handlers::use_item_on_block(game, ItemSlotKind::Offhand, 0, u.hit)) return true;
  return false;
}

}  // namespace

void use(LoadedGame& game) {
  PlayerState& p = game.player;
  // An item in use, a block being broken or an open screen each keep a new use from starting, and
  // the cooldown is then left as it was.
  if (!p.active_use.state && !p.mining.breaking() && !has_screen(game.inventory->screen)) {
    p.actions.use_cooldown = 4;
    store_interact_animations(game);
    // The values follow the order of Use's fields; changing one means changing the other.
    Use u{game,
          target_block(BlockReads(game), player_actions::eye_position(game.player),
                       player_actions::view_direction(game.player), kReach),
          game.inventory->selected_slot,
          p.game_mode == GameMode::Spectator,
          game_mode::is_survival_or_creative(p.game_mode),
          player_actions::main_hand_stack(*game.inventory) != nullptr || game.inventory->offhand.has_value()};
    // A missed ray skips on_block, which relies on a real hit.
    if (!u.hit.hit() || !on_block(u)) without_block(u);
  }
  // Runs even when the use was refused above, so the main hand's stored type lasts only for the
  // duration of the handlers. The offhand's is left in place.
  p.hands.interact[0].type = SwingAnimation::NoInteract;
}

void pick_block(LoadedGame& game) {
  if (game.player.game_mode == GameMode::Spectator || has_screen(game.inventory->screen)) return;
  const std::array<double, 3> eye = player_actions::eye_position(game.player);
  const RayHit hit = target_block(BlockReads(game), eye, player_actions::view_direction(game.player), kReach);
  if (!hit.hit()) return;
  const double dx = hit.point[0] - eye[0], dy = hit.point[1] - eye[1], dz = hit.point[2] - eye[2];
  const bool creative = game.player.game_mode == GameMode::Creative;
  // Compares squared distances: 5 blocks in creative (25.0) and 4.5 otherwise (20.25). A hit 4.8
  // blocks away gives 23.04, which a creative player can pick and a survival player can't.
  if (dx * dx + dy * dy + dz * dz > (creative ? 25.0 : 20.25)) return;
  const std::optional<IVec3> world = world_from_local(game.world, hit.block);
  if (!world || !BlockReads(game).chunk_full_at(world->x, world->z)) return;
  const BlockStateId id = BlockReads(game).block_at(*world);
  const BlockState* state = game.world.world->state(id);
  if (!state) return;
  const BlockTraits traits = game.world.world->traits(id);
  std::optional<ItemStack> stack;
  // A banner's stack is built from its position as well as its state, and an error there ends the
  // pick without a message.
  if (std::optional<std::string> banner = collision::banner_props(*state, traits)) {
    Result<std::optional<ItemStack>> picked = banner_pick_stack(game.world, std::move(*banner), *world);
    if (!picked) return;
    stack = std::move(*picked);
  } else {
    stack = loam::pick_block_stack(*state, traits);
  }
  if (!stack) return;
  // The creative flag goes along because the inventory decides what to do with the stack.
  PlayerInventory::make_mut(game.inventory).pick_matching_stack(std::move(*stack), creative);
}

}  // namespace loam::use_chain
