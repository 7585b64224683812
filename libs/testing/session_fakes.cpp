#include "testing/session_fakes.h"

namespace loam::testing {

FluidTickOutcome FakeFluidRules::tick_fluid(LoadedGame& game, const FluidEnvironment& environment,
                                            const IVec3& relative) {
  ticked.emplace_back(relative, environment);
  return on_tick ? on_tick(game, relative) : FluidTickOutcome{};
}

Result<void> FakeEntityRules::tick_experience_orbs(LoadedGame&, bool alive, std::uint8_t rain) {
  orb_ticks.emplace_back(alive, rain);
  return {};
}

void FakeEntityRules::tick_item_entities(LoadedGame& game) {
  ++item_ticks;
  if (on_item_tick) on_item_tick(game);
}

bool FakeEntityRules::drop_item(LoadedGame&, ItemStack stack, const DVec3& position) {
  dropped.emplace_back(std::move(stack), position);
  return drop_succeeds;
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

void FakeEntityRules::tick_items_while_dead(LoadedGame& game, std::uint8_t raining) {
  dead_item_ticks.push_back(raining);
  tick_item_entities(game);
}

bool FakeEntityRules::scan_blocks(const LoadedGame&, const std::array<double, 6>& box) {
  scanned.push_back(box);
  return scan ? scan(box) : true;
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

void FakeLootServices::drop_block_loot(LoadedGame&, const IVec3& position, std::optional<IVec3> face,
                                       std::vector<ItemStack> stacks) {
  drops.push_back(Drop{position, face, std::move(stacks)});
}
void FakeLootServices::roll_and_drop_block_loot(LoadedGame&, const IVec3& position, std::string_view block_name,
                                                const std::optional<ItemStack>&,
                                                const std::optional<ToolEvaluation>& evaluation) {
  unrolled.push_back(UnrolledDrop{position, std::string(block_name), evaluation});
}
Result<bool> FakeLootServices::evaluate_interaction_loot(const BlockLootTables&, const ResourceId&,
                                                         const ToolContext&) {
  return interaction_passes;
}
Result<std::optional<ResourceId>> FakeLootServices::interaction_loot_table_for(const BlockLootTables&,
                                                                               const ResourceId&) {
  return interaction_sequence;
}
Result<std::optional<TransformOutcome>> FakeLootServices::transform_block(const LoadedGame&, const BlockTransformer&,
                                                                          const BlockState&, std::string_view face,
                                                                          const IVec3&) {
  transform_faces.emplace_back(face);
  return transform;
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
