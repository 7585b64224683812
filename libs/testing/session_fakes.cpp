#include "testing/session_fakes.h"

namespace loam::testing {

void FakeBlockRules::emit_game_event(LoadedGame&, std::string_view event, const DVec3& position,
                                     const std::optional<EntityUuid>& source) {
  game_events.push_back({std::string(event), position, source});
}

std::uint8_t FakeBlockRules::interaction_kind(const LoadedGame& game, BlockStateId state) {
  const BlockState* s = game.world.world->state(state);
  if (s) {
    if (const auto it = interaction_kinds.find(s->name); it != interaction_kinds.end()) return it->second;
  }
  return default_kind;
}

bool FakeBlockRules::cell_free_of_entities(const LoadedGame&, const IVec3&) { return cells_free; }

bool FakeBlockRules::place_block(LoadedGame&, const IVec3& position, BlockState state) {
  placed.push_back({position, std::move(state)});
  return place_succeeds;
}

Result<std::optional<ItemStack>> FakeBlockRules::banner_pick_stack(const LoadedGame&, std::string item_id,
                                                                   const IVec3& position) {
  banner_requests.emplace_back(std::move(item_id), position);
  return banner_stack;
}

std::optional<BlockChange> FakeBlockRules::plan_block_change(const LoadedGame& game, const IVec3& relative,
                                                             BlockStateId state, bool, bool) {
  const IVec3 at{game.world.origin.x + relative.x, game.world.origin.y + relative.y, game.world.origin.z + relative.z};
  if (unplannable.contains(relative) || !game.chunk_full_at(at.x, at.z) || at.y < game.world.min_y ||
      at.y >= game.world.top || game.block_at(at) == state)
    return std::nullopt;
  planned.emplace_back(relative, state);
  BlockChange change;
  change.new_state = *game.world.world->state(state);
  change.x = at.x;
  change.y = at.y;
  change.z = at.z;
  change.old_id = game.block_at(at);
  return change;
}

void FakeBlockRules::commit_block_change(LoadedGame& game, const IVec3& relative, BlockStateId state, bool,
                                         BlockChange change) {
  committed.emplace_back(relative, state);
  // The fake's plans carry no section bookkeeping, so its commit is the bare write.
  if (game.world_mut().set_block_state(change.x, change.y, change.z, state)) ++game.world.change_epoch;
}

Result<BlockLootRoll> FakeBlockRules::roll_block_loot(LoadedGame& game, BlockStateId state,
                                                      const std::optional<ItemStack>&, bool) {
  rolled.push_back(state);
  if (!loot_staged) return std::unexpected(Error::msg("block loot table unavailable"));
  if (const Lcg48Random* next = std::get_if<Lcg48Random>(&*loot_staged)) {
    const Lcg48Random before = game.randoms.world_random;
    game.randoms.world_random = *next;
    return BlockLootRoll{{}, before};
  }
  auto& captured = game.setup.random_sequences;
  if (!captured || !*captured) return std::unexpected(Error::msg("world random sequences unavailable"));
  const SequenceChange& next = std::get<SequenceChange>(*loot_staged);
  RandomSequences& sequences = (*captured)->first;
  Result<SequenceChange> before = sequences.find(next.id.namespace_ + ":" + next.id.path);
  if (!before) return std::unexpected(before.error());
  sequences.apply_entry(next);
  return BlockLootRoll{{}, std::move(*before)};
}

void FakeBlockRules::schedule_block_tick_of_kind(LoadedGame&, const IVec3& relative, std::uint8_t kind) {
  kind_ticks.emplace_back(relative, kind);
}

FluidTickOutcome FakeFluidRules::tick_fluid(LoadedGame& game, const FluidEnvironment& environment,
                                            const IVec3& relative) {
  ticked.emplace_back(relative, environment);
  return on_tick ? on_tick(game, relative) : FluidTickOutcome{};
}

std::optional<CropInfo> FakeBlockRules::crop_kind_and_age(const BlockState& state) {
  const auto it = crops.find(state.name);
  return it == crops.end() ? std::nullopt : std::optional{it->second};
}

bool FakeBlockRules::neighbour_drop_loot(const LoadedGame&, BlockStateId state) {
  drop_asks.push_back(state);
  return drops_loot.contains(state);
}

std::optional<std::string> FakeBlockRules::stair_shape_name(const LoadedGame&, const StairsFacingHalf&,
                                                            const IVec3& relative) {
  stair_shape_asks.push_back(relative);
  return stair_shape;
}

Result<bool> FakeBlockRules::set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  block_sets.emplace_back(relative, state);
  if (set_block_error) return std::unexpected(Error::msg(*set_block_error));
  return BlockRules::set_block_with_updates(game, relative, state);
}

bool FakeBlockRules::connection_state_update(LoadedGame&, const IVec3& relative, BlockStateId state,
                                             const IVec3& direction, BlockStateId neighbour) {
  connection_updates.push_back({relative, state, direction, neighbour});
  return false;
}

// Player actions.

bool FakeBlockRules::use(std::string name, std::uint8_t hand) {
  if (hand == kOffhandHand) name += "@offhand";
  uses.push_back(name);
  const auto it = use_answers.find(name);
  return it != use_answers.end() && it->second;
}

PlaceAnswer FakeBlockRules::link(std::string_view name, PlaceAnswer previous) {
  if (previous.placed()) return previous;
  uses.emplace_back(name);
  const auto it = place_answers.find(std::string(name));
  return it != place_answers.end() ? it->second : PlaceAnswer{};
}

void FakeBlockRules::finish_closed_container(LoadedGame&) { ++finished_containers; }

std::uint8_t FakeBlockRules::redstone_ore_lit_state(const LoadedGame& game, BlockStateId state) {
  const BlockState* s = game.world.world->state(state);
  return s && redstone_ores.contains(s->name) ? 0 : 2;
}

bool FakeBlockRules::light_redstone_ore_on_use(LoadedGame&, const IVec3& position, std::uint8_t) {
  lit_ores.push_back(position);
  uses.emplace_back("light_redstone_ore");
  return true;
}

std::optional<MiningTarget> FakeBlockRules::mining_progress(LoadedGame&) {
  ++mining_casts;
  return mining_target;
}

void FakeBlockRules::player_break_block(LoadedGame&, const IVec3& position) { broken.push_back(position); }
bool FakeBlockRules::press_button(LoadedGame&, const IVec3&) { return use("press_button", kMainHand); }
bool FakeBlockRules::toggle_lever(LoadedGame&, const IVec3&) { return use("toggle_lever", kMainHand); }
bool FakeBlockRules::open_chest(LoadedGame&, const IVec3&) { return use("open_chest", kMainHand); }
bool FakeBlockRules::use_on_cauldron(LoadedGame&, std::uint8_t hand, std::uint8_t, const IVec3&) {
  return use("use_on_cauldron", hand);
}
bool FakeBlockRules::use_item_on_block(LoadedGame&, std::uint8_t hand, std::uint8_t, const RayHit&) {
  return use("use_item_on_block", hand);
}
std::uint8_t FakeBlockRules::use_compass_on_lodestone(LoadedGame&, const IVec3&) {
  uses.emplace_back("use_compass_on_lodestone");
  return compass_hand;
}
bool FakeBlockRules::use_on_dirt(LoadedGame&, std::uint8_t hand, std::uint8_t, const RayHit&) {
  return use("use_on_dirt", hand);
}
bool FakeBlockRules::use_glass_bottle(LoadedGame&, std::uint8_t hand, std::uint8_t) {
  return use("use_glass_bottle", hand);
}
bool FakeBlockRules::use_bucket(LoadedGame&, std::uint8_t hand, std::uint8_t) { return use("use_bucket", hand); }
bool FakeBlockRules::pour_water_bucket(LoadedGame&, std::uint8_t hand, std::uint8_t) {
  return use("pour_water_bucket", hand);
}
bool FakeBlockRules::apply_use_transformation(LoadedGame&, const IVec3&, const IVec3&) {
  return use("apply_use_transformation", kMainHand);
}
PlaceAnswer FakeBlockRules::place_lever(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_lever", p); }
PlaceAnswer FakeBlockRules::place_ladder(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_ladder", p); }
PlaceAnswer FakeBlockRules::place_redstone_lamp(LoadedGame&, PlaceAnswer p, const RayHit&) {
  return link("place_redstone_lamp", p);
}
PlaceAnswer FakeBlockRules::place_snow_layer(LoadedGame&, PlaceAnswer p, const RayHit&) {
  return link("place_snow_layer", p);
}
PlaceAnswer FakeBlockRules::place_honey_or_tinted_glass(LoadedGame&, PlaceAnswer p, const RayHit&) {
  return link("place_honey_or_tinted_glass", p);
}
PlaceAnswer FakeBlockRules::place_chest(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_chest", p); }
PlaceAnswer FakeBlockRules::place_banner(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_banner", p); }
PlaceAnswer FakeBlockRules::place_fence(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_fence", p); }
PlaceAnswer FakeBlockRules::place_slab(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_slab", p); }
PlaceAnswer FakeBlockRules::place_stairs(LoadedGame&, PlaceAnswer p, const RayHit&) { return link("place_stairs", p); }

std::optional<BlockKind> FakeBlockRules::placed_block_kind(const LoadedGame&, const IVec3&, BlockKind kind) {
  return placed_kind_known ? std::optional{kind} : std::nullopt;
}

std::optional<BlockState> FakeBlockRules::placement_state(const LoadedGame&, const IVec3&, BlockKind kind) {
  if (placement_answer) return placement_answer;
  const std::optional<std::string_view> name = kind.name();
  if (!name) return std::nullopt;
  return BlockState{std::string(*name), {}};
}

std::optional<ItemStack> FakeBlockRules::pick_stack_for_block(const LoadedGame&, const BlockState&) {
  return pick_stack;
}

bool FakeBlockRules::set_block_with_updates(LoadedGame&, const IVec3& position, const BlockState& state, std::uint8_t) {
  block_updates.emplace_back(position, state);
  return block_updates_succeed;
}

MiningState breaking_at(const IVec3& position, float progress) {
  MiningState state;
  state.held = HeldAtStart{};
  BreakTarget target;
  target.position = position;
  state.target = target;
  state.progress = progress;
  state.active = true;
  return state;
}

}  // namespace loam::testing
