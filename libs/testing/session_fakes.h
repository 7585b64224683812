#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/game/loaded_game.h"
#include "session/game/services.h"
#include "session/items/damage_resistance.h"
#include "session/items/durability.h"

namespace loam::testing {

class FakeFluidRules final : public FluidRules {
 public:
  // Scheduled ticks: every fluid tick is recorded with its environment; `on_tick` answers it.
  std::vector<std::pair<IVec3, FluidEnvironment>> ticked;
  std::function<FluidTickOutcome(LoadedGame&, const IVec3&)> on_tick;

  FluidTickOutcome tick_fluid(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative) override;
};

class FakeEntityRules final : public EntityRules {
 public:
  // Run as the tick's step for dropped items; tests append world events or move items here.
  std::function<void(LoadedGame&)> on_item_tick;
  std::uint32_t item_ticks = 0;
  bool drop_succeeds = true;
  std::vector<std::pair<ItemStack, DVec3>> dropped;

  void tick_item_entities(LoadedGame& game) override;
  bool drop_item(LoadedGame& game, ItemStack stack, const DVec3& position) override;

  // Tick-side helpers.
  std::vector<std::pair<bool, std::uint8_t>> orb_ticks;  // alive, rain

  Result<void> tick_experience_orbs(LoadedGame& game, bool alive, std::uint8_t rain) override;
  // Player actions. Unset answers fall back to the defaults.
  std::optional<Result<RespawnCandidate>> candidate;
  std::optional<Result<std::optional<IVec3>>> world_spawn;
  std::vector<std::uint8_t> dead_item_ticks;               // the raining state of each
  std::function<bool(const std::array<double, 6>&)> scan;  // unset: every box is free
  std::vector<std::array<double, 6>> scanned;
  std::uint32_t selections = 0;

  void select_respawn(LoadedGame& game) override;
  Result<RespawnCandidate> respawn_position(const LoadedGame& game) override;
  Result<std::optional<IVec3>> resolve_world_spawn(const LoadedGame& game) override;
  void tick_items_while_dead(LoadedGame& game, std::uint8_t raining) override;
  bool scan_blocks(const LoadedGame& game, const std::array<double, 6>& box) override;
};

class FakeInventoryRules final : public InventoryRules {
 public:
  bool has_overlay = false;
  std::vector<std::string> calls;  // operation names in call order
  bool moves = true;
  std::vector<std::vector<ResourceId>> recipe_book_updates;

  bool discard_crafting_overlay(PlayerInventory& inventory) override;
  void recompute_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes) override;
  std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes,
                                              bool creative) override;
  std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                        bool whole_stack, bool creative) override;
  bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative) override;
  std::vector<ItemStack> quick_craft(PlayerInventory& inventory, const RecipeSet& recipes, bool creative) override;
  std::vector<ItemStack> drop_carried(PlayerInventory& inventory, bool whole_stack) override;
  void update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) override;

  // Player actions. Calls are recorded in `calls` too ("begin_item_use@offhand" for the offhand).
  // Every ray asked for (eye, direction), answered with `ray`.
  RayHit ray;
  std::vector<std::pair<std::array<double, 3>, std::array<float, 3>>> rays;
  BreakStep continue_answer;
  BreakStep tick_answer;
  std::vector<std::optional<MiningTarget>> breaking_targets;
  std::vector<MiningParams> breaking_contexts;
  std::map<std::uint8_t, bool> item_use_answers;  // by hand
  std::uint32_t consume_effect_runs = 0;
  std::vector<std::pair<ItemStack, bool>> thrown;  // with the no-thrower flag
  std::vector<ItemStack> scattered;
  std::optional<Error> drain_error;
  std::vector<ItemStack> picked;

  RayHit target_block(const LoadedGame& game, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                      double reach) override;
  BreakStep continue_breaking(const LoadedGame& game, MiningState& state, const std::optional<MiningTarget>& target,
                              const ItemStack* held, bool creative, const MiningParams& params) override;
  BreakStep tick_breaking(const LoadedGame& game, MiningState& state, const std::optional<MiningTarget>& target,
                          const ItemStack* held, bool creative, const MiningParams& params) override;
  bool begin_item_use(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) override;
  void apply_consume_effects(LoadedGame& game) override;
  void throw_item_from_player(LoadedGame& game, ItemStack stack, bool no_thrower) override;
  void drop_item_scattered(LoadedGame& game, ItemStack stack) override;
  Result<DrainedInventory> drain_for_death(PlayerInventory& inventory, bool keep) override;
  void pick_matching_stack(PlayerInventory& inventory, ItemStack stack, bool creative) override;
};

// items and orbs
// Scripted item services: fixed resistance answers and mending, recording what was asked.
class FakeItemServices final : public ItemServices {
 public:
  Result<std::uint8_t> resistance = kNotResistant;
  std::vector<std::string> resistance_asked;
  std::optional<Result<RepairOutcome>> repair;  // none: the real mending
  std::uint32_t traces = 0;

  Result<std::uint8_t> read_damage_resistant(const LoadedGame& game, const ItemStack& stack,
                                             const EnchantmentRegistry& damage_types,
                                             std::string_view damage_type) override;
  void move_item_entity(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) override;
  Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                               Lcg48Random& random) override;
  // use chain and block breaking
  // The use ray answers `use_ray`. Hand exchanges check the hand's item and swap through the
  // inventory's own exchange (so leftovers and creative duplicates behave as the inventory does),
  // unless `refuse_exchanges`; each is recorded by name. Tool answers come from the maps and fields
  // below; wear is recorded and breaks the stack when `wear_breaks`.
  struct Exchange {
    std::string operation;
    ItemSlotKind kind = ItemSlotKind::Main;
    std::uint8_t index = 0;
    bool creative = false;
  };
  struct Wear {
    ItemSlotKind kind = ItemSlotKind::Main;
    std::uint8_t index = 0;
    std::uint32_t amount = 0;
  };
  RayHit use_ray;
  bool refuse_exchanges = false;
  std::vector<Exchange> exchanges;
  std::optional<LodestoneTracker> bound_tracker;
  std::map<std::string, BlockMiningClass, std::less<>> mining_classes;
  std::optional<ToolEvaluation> evaluation;  // what every evaluation answers
  std::vector<std::string> tool_rule_blocks;
  bool wear_breaks = false;
  std::vector<Wear> wear;

  RayHit target_block_for_use(const LoadedGame& game, const std::array<double, 3>& eye,
                              const std::array<float, 3>& direction, double reach) override;
  ExchangeOutcome fill_bucket_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      std::string_view filled_bucket, bool creative) override;
  bool pour_bucket_result(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative) override;
  ExchangeOutcome fill_glass_bottle_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                            bool creative) override;
  ExchangeOutcome empty_potion_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                       bool creative) override;
  ExchangeOutcome empty_bucket_in_cauldron(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                           bool creative) override;
  ExchangeOutcome wash_banner_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      bool creative) override;
  ExchangeOutcome wash_dyed_item_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index) override;
  ExchangeOutcome bind_compass_to_lodestone(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                            const LodestoneTracker& tracker, bool creative) override;
  std::optional<BlockMiningClass> block_mining_class(std::string_view block_name) override;
  std::optional<ToolEvaluation> mining_speed(const BlockMiningClass& mining_class, const ItemStack* held) override;
  std::optional<ToolEvaluation> mining_evaluation(const BlockMiningClass& mining_class, const ItemStack* held,
                                                  std::uint16_t tag_bits) override;
  std::optional<ToolEvaluation> tool_rule_speed(const BlockMiningClass& mining_class, const ItemStack& held,
                                                std::string_view block_name, const MiningTags& tags) override;
  bool damage_held_item(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount,
                        Lcg48Random& random) override;

  // damage and survival: each hook, when set, answers in place of the real rule.
  std::function<Result<void>(PlayerInventory&, float, std::string_view)> equipment_wear;
  std::optional<Result<std::pair<double, double>>> armor;
  std::function<Result<AttributeInstance>(const AttributeInstance&, std::string_view)> modifiers;
  std::optional<ConsumeEventOutcome> consume_answer;  // none: the real resolution
  std::vector<std::size_t> consumed;                  // the alternative index of each event
  std::vector<float> worn_amounts;

  Result<std::pair<double, double>> armor_and_toughness(const AttributeInstance& armor_attribute,
                                                        const AttributeInstance& toughness,
                                                        const PlayerInventory& inventory,
                                                        const ActiveRegistries& registries) override;
  Result<void> refresh_armor_cache(ArmorCache& cache, const PlayerInventory& inventory) override;
  Result<void> damage_equipment_on_hurt(PlayerInventory& inventory, float amount, std::string_view damage_type,
                                        Lcg48Random& random, const ItemDamageRules& rules) override;
  Result<AttributeInstance> collect_attribute_modifiers(const AttributeInstance& base, const PlayerInventory& inventory,
                                                        const ActiveRegistries& registries,
                                                        std::string_view attribute) override;
  ConsumeEventOutcome consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                             ConsumeParticleSink* particles) override;

 private:
  ExchangeOutcome exchange(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative,
                           std::string operation, std::initializer_list<std::string_view> hand_items, ItemStack result);
};

// use chain and block breaking
// Scripted loot services: drops and the unrolled drop path are recorded, the interaction loot and
// transformation answers are fixed.
class FakeLootServices final : public LootServices {
 public:
  struct Drop {
    IVec3 position;
    std::optional<IVec3> face;
    std::vector<ItemStack> stacks;
  };
  struct UnrolledDrop {
    IVec3 position;
    std::string block;
    std::optional<ToolEvaluation> evaluation;
  };
  std::vector<Drop> drops;
  std::vector<UnrolledDrop> unrolled;
  Result<bool> interaction_passes = true;
  Result<std::optional<ResourceId>> interaction_sequence = std::optional<ResourceId>{};
  Result<std::optional<TransformOutcome>> transform = std::optional<TransformOutcome>{};
  std::vector<std::string> transform_faces;

  void drop_block_loot(LoadedGame& game, const IVec3& position, std::optional<IVec3> face,
                       std::vector<ItemStack> stacks) override;
  void roll_and_drop_block_loot(LoadedGame& game, const IVec3& position, std::string_view block_name,
                                const std::optional<ItemStack>& held,
                                const std::optional<ToolEvaluation>& evaluation) override;
  Result<bool> evaluate_interaction_loot(const BlockLootTables& tables, const ResourceId& table,
                                         const ToolContext& tool) override;
  Result<std::optional<ResourceId>> interaction_loot_table_for(const BlockLootTables& tables,
                                                               const ResourceId& table) override;
  Result<std::optional<TransformOutcome>> transform_block(const LoadedGame& game, const BlockTransformer& table,
                                                          const BlockState& clicked, std::string_view face,
                                                          const IVec3& position) override;
};

// Puts a new fake into `slot` and returns it; the game keeps ownership.
template <typename Fake, typename Base>
Fake& install_fake(std::unique_ptr<Base>& slot) {
  auto fake = std::make_unique<Fake>();
  Fake& ref = *fake;
  slot = std::move(fake);
  return ref;
}

// A breaking state on the block at `position` that has come `progress` of the way.
MiningState breaking_at(const IVec3& position, float progress);

}  // namespace loam::testing
