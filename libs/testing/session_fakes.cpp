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

bool FakeInventoryRules::discard_crafting_overlay(PlayerInventory&) {
  calls.emplace_back("discard_crafting_overlay");
  return std::exchange(has_overlay, false);
}

void FakeInventoryRules::recompute_crafting_result(PlayerInventory&, const RecipeSet&) {
  calls.emplace_back("recompute_crafting_result");
}

std::vector<ItemStack> FakeInventoryRules::take_crafting_result(PlayerInventory&, const RecipeSet&, bool) {
  calls.emplace_back("take_crafting_result");
  return {};
}

std::vector<ItemStack> FakeInventoryRules::drop_from_slot(PlayerInventory&, ItemSlotKind, std::uint8_t, bool, bool) {
  calls.emplace_back("drop_from_slot");
  return {};
}

bool FakeInventoryRules::quick_move(PlayerInventory&, ItemSlotKind, std::uint8_t, bool) {
  calls.emplace_back("quick_move");
  return moves;
}

std::vector<ItemStack> FakeInventoryRules::quick_craft(PlayerInventory&, const RecipeSet&, bool) {
  calls.emplace_back("quick_craft");
  return {};
}

std::vector<ItemStack> FakeInventoryRules::drop_carried(PlayerInventory&, bool whole_stack) {
  calls.emplace_back(whole_stack ? "drop_carried_whole" : "drop_carried_one");
  return {};
}

void FakeInventoryRules::update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) {
  recipe_book_updates.push_back(recipes);
  InventoryRules::update_recipe_book(inventory, recipes);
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

void FakeEntityRules::select_respawn(LoadedGame& game) {
  ++selections;
  EntityRules::select_respawn(game);
}

Result<RespawnCandidate> FakeEntityRules::respawn_position(const LoadedGame& game) {
  return candidate ? *candidate : EntityRules::respawn_position(game);
}

Result<std::optional<IVec3>> FakeEntityRules::resolve_world_spawn(const LoadedGame& game) {
  return world_spawn ? *world_spawn : EntityRules::resolve_world_spawn(game);
}

RayHit FakeInventoryRules::target_block(const LoadedGame&, const std::array<double, 3>& eye,
                                        const std::array<float, 3>& direction, double) {
  rays.emplace_back(eye, direction);
  return ray;
}

BreakStep FakeInventoryRules::continue_breaking(const LoadedGame&, MiningState&,
                                                const std::optional<MiningTarget>& target, const ItemStack*, bool,
                                                const MiningParams& context) {
  calls.emplace_back("continue_breaking");
  breaking_targets.push_back(target);
  breaking_contexts.push_back(context);
  return continue_answer;
}

BreakStep FakeInventoryRules::tick_breaking(const LoadedGame&, MiningState&, const std::optional<MiningTarget>& target,
                                            const ItemStack*, bool, const MiningParams& context) {
  calls.emplace_back("tick_breaking");
  breaking_targets.push_back(target);
  breaking_contexts.push_back(context);
  return tick_answer;
}

bool FakeInventoryRules::begin_item_use(LoadedGame&, std::uint8_t hand, std::uint8_t) {
  calls.emplace_back(hand == kOffhandHand ? "begin_item_use@offhand" : "begin_item_use");
  const auto it = item_use_answers.find(hand);
  return it != item_use_answers.end() && it->second;
}

void FakeInventoryRules::apply_consume_effects(LoadedGame&) { ++consume_effect_runs; }

void FakeInventoryRules::throw_item_from_player(LoadedGame&, ItemStack stack, bool no_thrower) {
  thrown.emplace_back(std::move(stack), no_thrower);
}

void FakeInventoryRules::drop_item_scattered(LoadedGame&, ItemStack stack) { scattered.push_back(std::move(stack)); }

Result<DrainedInventory> FakeInventoryRules::drain_for_death(PlayerInventory& inventory, bool keep) {
  calls.emplace_back(keep ? "drain_for_death_keep" : "drain_for_death");
  if (drain_error) return std::unexpected(*drain_error);
  return InventoryRules::drain_for_death(inventory, keep);
}

void FakeInventoryRules::pick_matching_stack(PlayerInventory& inventory, ItemStack stack, bool creative) {
  picked.push_back(stack);
  InventoryRules::pick_matching_stack(inventory, std::move(stack), creative);
}

// items and orbs
Result<std::uint8_t> FakeItemServices::read_damage_resistant(const LoadedGame&, const ItemStack&,
                                                             const EnchantmentRegistry&, std::string_view damage_type) {
  resistance_asked.emplace_back(damage_type);
  return resistance;
}

void FakeItemServices::move_item_entity(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) {
  ++traces;
  ItemServices::move_item_entity(item, from, to, plain);
}

Result<RepairOutcome> FakeItemServices::repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                               Lcg48Random& random) {
  if (repair) return *repair;
  return ItemServices::repair_with_experience(inventory, value, random);
}

// use chain and block breaking
RayHit FakeItemServices::target_block_for_use(const LoadedGame&, const std::array<double, 3>&,
                                              const std::array<float, 3>&, double) {
  return use_ray;
}

ExchangeOutcome FakeItemServices::exchange(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                           bool creative, std::string operation,
                                           std::initializer_list<std::string_view> hand_items, ItemStack result) {
  exchanges.push_back(Exchange{std::move(operation), kind, index, creative});
  if (refuse_exchanges) return ExchangeRefused{};
  if (kind == ItemSlotKind::Main && index != inventory.selected_slot) return ExchangeRefused{};
  const ItemStack* hand = inventory.slot(kind, index);
  if (hand == nullptr) return ExchangeRefused{};
  bool matches = false;
  for (std::string_view id : hand_items) matches = matches || hand->id == id;
  if (!matches) return ExchangeRefused{};
  return inventory.exchange_hand_item(kind, index, std::move(result), creative);
}

namespace {

ItemStack plain_item(std::string id, std::uint32_t max, NbtTag components = NbtCompound{}) {
  return *ItemStack::make(std::move(id), 1, max, std::move(components));
}

NbtTag water_potion_contents() {
  NbtCompound contents;
  contents.entries.push_back(NbtEntry{tarn::from_str("potion"), NbtTag(tarn::from_str("voxelmoor:water"))});
  NbtCompound components;
  components.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:potion_contents"), NbtTag(std::move(contents))});
  return NbtTag(std::move(components));
}

}  // namespace

ExchangeOutcome FakeItemServices::fill_bucket_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                      std::string_view filled_bucket, bool creative) {
  return exchange(inventory, kind, index, creative, "fill_bucket", {"voxelmoor:bucket"},
                  plain_item(std::string(filled_bucket), 1));
}
bool FakeItemServices::pour_bucket_result(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                          bool creative) {
  exchanges.push_back(Exchange{"pour_bucket", kind, index, creative});
  if (refuse_exchanges) return false;
  const ItemStack* hand = inventory.slot(kind, index);
  if (hand == nullptr || (hand->id != "voxelmoor:water_bucket" && hand->id != "voxelmoor:lava_bucket")) return false;
  if (!creative) inventory.set_slot(kind, index, plain_item("voxelmoor:bucket", 16));
  return true;
}
ExchangeOutcome FakeItemServices::fill_glass_bottle_in_hand(PlayerInventory& inventory, ItemSlotKind kind,
                                                            std::uint8_t index, bool creative) {
  return exchange(inventory, kind, index, creative, "fill_glass_bottle", {"voxelmoor:glass_bottle"},
                  plain_item("voxelmoor:potion", 1, water_potion_contents()));
}
ExchangeOutcome FakeItemServices::empty_potion_in_hand(PlayerInventory& inventory, ItemSlotKind kind,
                                                       std::uint8_t index, bool creative) {
  return exchange(inventory, kind, index, creative, "empty_potion", {"voxelmoor:potion"},
                  plain_item("voxelmoor:glass_bottle", 64));
}
ExchangeOutcome FakeItemServices::empty_bucket_in_cauldron(PlayerInventory& inventory, ItemSlotKind kind,
                                                           std::uint8_t index, bool creative) {
  return exchange(inventory, kind, index, creative, "empty_bucket_in_cauldron",
                  {"voxelmoor:water_bucket", "voxelmoor:lava_bucket"}, plain_item("voxelmoor:bucket", 16));
}
ExchangeOutcome FakeItemServices::wash_banner_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                      bool creative) {
  const ItemStack* hand = inventory.slot(kind, index);
  ItemStack washed = hand ? *hand : plain_item("voxelmoor:white_banner", 16);
  washed.count = 1;
  return exchange(inventory, kind, index, creative, "wash_banner", {"voxelmoor:white_banner"}, std::move(washed));
}
ExchangeOutcome FakeItemServices::wash_dyed_item_in_hand(PlayerInventory& inventory, ItemSlotKind kind,
                                                         std::uint8_t index) {
  exchanges.push_back(Exchange{"wash_dyed_item", kind, index, false});
  if (refuse_exchanges || inventory.slot(kind, index) == nullptr) return ExchangeRefused{};
  return ExchangeNothingToDrop{};
}
ExchangeOutcome FakeItemServices::bind_compass_to_lodestone(PlayerInventory& inventory, ItemSlotKind kind,
                                                            std::uint8_t index, const LodestoneTracker& tracker,
                                                            bool creative) {
  bound_tracker = tracker;
  return exchange(inventory, kind, index, creative, "bind_compass", {"voxelmoor:compass"},
                  plain_item("voxelmoor:compass", 64));
}
std::optional<BlockMiningClass> FakeItemServices::block_mining_class(std::string_view block_name) {
  const auto it = mining_classes.find(block_name);
  if (it == mining_classes.end()) return std::nullopt;
  return it->second;
}
std::optional<ToolEvaluation> FakeItemServices::mining_speed(const BlockMiningClass&, const ItemStack*) {
  return evaluation;
}
std::optional<ToolEvaluation> FakeItemServices::mining_evaluation(const BlockMiningClass&, const ItemStack*,
                                                                  std::uint16_t) {
  return evaluation;
}
std::optional<ToolEvaluation> FakeItemServices::tool_rule_speed(const BlockMiningClass&, const ItemStack&,
                                                                std::string_view block_name, const MiningTags&) {
  tool_rule_blocks.emplace_back(block_name);
  return evaluation;
}
bool FakeItemServices::damage_held_item(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                        std::uint32_t amount, Lcg48Random&) {
  wear.push_back(Wear{kind, index, amount});
  if (!wear_breaks || inventory.slot(kind, index) == nullptr) return false;
  inventory.set_slot(kind, index, std::nullopt);
  return true;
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

Result<std::pair<double, double>> FakeItemServices::armor_and_toughness(const AttributeInstance& armor_attribute,
                                                                        const AttributeInstance& toughness,
                                                                        const PlayerInventory& inventory,
                                                                        const ActiveRegistries& registries) {
  if (armor) return *armor;
  return ItemServices::armor_and_toughness(armor_attribute, toughness, inventory, registries);
}

// With scripted armour the cache takes the script's values whenever the inventory moved on.
Result<void> FakeItemServices::refresh_armor_cache(ArmorCache& cache, const PlayerInventory& inventory) {
  if (!armor) return ItemServices::refresh_armor_cache(cache, inventory);
  if (cache.cached_revision == inventory.revision) return {};
  cache.cached_revision = inventory.revision;
  if (!*armor) {
    cache.cached_values.reset();
    return std::unexpected(armor->error());
  }
  cache.cached_values = **armor;
  return {};
}

Result<void> FakeItemServices::damage_equipment_on_hurt(PlayerInventory& inventory, float amount,
                                                        std::string_view damage_type, Lcg48Random& random,
                                                        const ItemDamageRules& rules) {
  worn_amounts.push_back(amount);
  if (equipment_wear) return equipment_wear(inventory, amount, damage_type);
  return ItemServices::damage_equipment_on_hurt(inventory, amount, damage_type, random, rules);
}

Result<AttributeInstance> FakeItemServices::collect_attribute_modifiers(const AttributeInstance& base,
                                                                        const PlayerInventory& inventory,
                                                                        const ActiveRegistries& registries,
                                                                        std::string_view attribute) {
  if (modifiers) return modifiers(base, attribute);
  return ItemServices::collect_attribute_modifiers(base, inventory, registries, attribute);
}

ConsumeEventOutcome FakeItemServices::consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                                             ConsumeParticleSink* particles) {
  consumed.push_back(event.index());
  if (consume_answer) return *consume_answer;
  return ItemServices::consume_effect_outcome(event, random, particles);
}

}  // namespace loam::testing
