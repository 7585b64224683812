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

// Scripted block rules: answers come from the maps and flags below, every call is recorded.
class FakeBlockRules final : public BlockRules {
 public:
  struct GameEvent {
    std::string event;
    DVec3 position{};
    std::optional<EntityUuid> source;
  };
  struct Placed {
    IVec3 position;
    BlockState state;
  };

  std::vector<GameEvent> game_events;
  std::map<std::string, std::uint8_t> interaction_kinds;  // by block name; others answer `default_kind`
  std::uint8_t default_kind = kInteractionSolid;
  bool cells_free = true;
  bool place_succeeds = true;
  std::vector<Placed> placed;
  std::optional<ItemStack> banner_stack;
  std::vector<std::pair<std::string, IVec3>> banner_requests;

  void emit_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                       const std::optional<EntityUuid>& source) override;
  std::uint8_t interaction_kind(const LoadedGame& game, BlockStateId state) override;
  bool cell_free_of_entities(const LoadedGame& game, const IVec3& position) override;
  bool place_block(LoadedGame& game, const IVec3& position, BlockState state) override;
  Result<std::optional<ItemStack>> banner_pick_stack(const LoadedGame& game, std::string item_id,
                                                     const IVec3& position) override;

  // Scheduled ticks. A plan is made for any position (origin-relative) in a full chunk, except the
  // ones listed; a commit is the bare write. Rolls succeed with `loot_staged` when it is set.
  std::set<IVec3> unplannable;
  std::vector<std::pair<IVec3, BlockStateId>> planned;
  std::vector<std::pair<IVec3, BlockStateId>> committed;
  std::optional<StagedRandom> loot_staged;
  std::vector<BlockStateId> rolled;
  std::vector<std::pair<IVec3, std::uint8_t>> kind_ticks;

  std::optional<BlockChange> plan_block_change(const LoadedGame& game, const IVec3& relative, BlockStateId state,
                                               bool with_updates, bool replace_banner) override;
  void commit_block_change(LoadedGame& game, const IVec3& relative, BlockStateId state, bool with_updates,
                           BlockChange change) override;
  // A roll moves the game's random to `loot_staged` and stages what it replaced.
  Result<BlockLootRoll> roll_block_loot(LoadedGame& game, BlockStateId state, const std::optional<ItemStack>& tool,
                                        bool player) override;
  void schedule_block_tick_of_kind(LoadedGame& game, const IVec3& relative, std::uint8_t kind) override;

  // Tick-side helpers: crops by block name, and the states that drop loot when a neighbour removes them.
  std::map<std::string, CropInfo> crops;
  std::set<BlockStateId> drops_loot;
  std::vector<BlockStateId> drop_asks;

  std::optional<CropInfo> crop_kind_and_age(const BlockState& state) override;
  bool neighbour_drop_loot(const LoadedGame& game, BlockStateId state) override;
  // Player actions. Every use operation and place link appends its name to `uses` ("@offhand"
  // added for the offhand) and answers from its table, false or not placed when absent; a place
  // link passes a placed answer on without recording.
  std::vector<std::string> uses;
  std::map<std::string, bool> use_answers;
  std::map<std::string, PlaceAnswer> place_answers;
  std::uint8_t compass_hand = kNoHandAnswer;
  std::set<std::string> redstone_ores;  // block names that read as unlit redstone ore
  std::vector<IVec3> lit_ores;
  std::optional<MiningTarget> mining_target;
  std::uint32_t mining_casts = 0;
  std::vector<IVec3> broken;
  bool placed_kind_known = true;               // false: no kind can be placed
  std::optional<BlockState> placement_answer;  // none: the kind's name without properties
  std::optional<ItemStack> pick_stack;
  bool block_updates_succeed = true;
  std::vector<std::pair<IVec3, BlockState>> block_updates;
  std::uint32_t finished_containers = 0;

  void finish_closed_container(LoadedGame& game) override;
  std::uint8_t redstone_ore_lit_state(const LoadedGame& game, BlockStateId state) override;
  bool light_redstone_ore_on_use(LoadedGame& game, const IVec3& position, std::uint8_t mode) override;
  std::optional<MiningTarget> mining_progress(LoadedGame& game) override;
  void player_break_block(LoadedGame& game, const IVec3& position) override;
  bool press_button(LoadedGame& game, const IVec3& position) override;
  bool toggle_lever(LoadedGame& game, const IVec3& position) override;
  bool open_chest(LoadedGame& game, const IVec3& position) override;
  bool use_on_cauldron(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const IVec3& position) override;
  bool use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) override;
  std::uint8_t use_compass_on_lodestone(LoadedGame& game, const IVec3& position) override;
  bool use_on_dirt(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) override;
  bool use_glass_bottle(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) override;
  bool use_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) override;
  bool pour_water_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) override;
  bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face) override;
  PlaceAnswer place_lever(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_ladder(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_redstone_lamp(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_snow_layer(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_honey_or_tinted_glass(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_chest(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_banner(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_fence(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_slab(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  PlaceAnswer place_stairs(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) override;
  std::optional<BlockKind> placed_block_kind(const LoadedGame& game, const IVec3& position, BlockKind kind) override;
  std::optional<BlockState> placement_state(const LoadedGame& game, const IVec3& position, BlockKind kind) override;
  std::optional<ItemStack> pick_stack_for_block(const LoadedGame& game, const BlockState& state) override;
  bool set_block_with_updates(LoadedGame& game, const IVec3& position, const BlockState& state,
                              std::uint8_t flags) override;

 private:
  bool use(std::string name, std::uint8_t hand);
  PlaceAnswer link(std::string_view name, PlaceAnswer previous);

 public:
  // Chunk residency.
  struct ConnectionUpdate {
    IVec3 relative;
    BlockStateId state = 0;
    IVec3 direction;
    BlockStateId neighbour = 0;
  };
  std::optional<std::string> stair_shape;  // the answer of every shape query
  std::vector<IVec3> stair_shape_asks;
  std::vector<ConnectionUpdate> connection_updates;
  std::vector<std::pair<IVec3, BlockStateId>> block_sets;  // then written as the default does
  std::optional<std::string> set_block_error;

  std::optional<std::string> stair_shape_name(const LoadedGame& game, const StairsFacingHalf& facing_half,
                                              const IVec3& relative) override;
  Result<bool> set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) override;
  bool connection_state_update(LoadedGame& game, const IVec3& relative, BlockStateId state, const IVec3& direction,
                               BlockStateId neighbour) override;
  // Block placement: placements classify as `interaction_kind` scripts, with `kInteractionSolid`
  // placing beside the block; entity room as `cells_free`.
  std::uint8_t placement_interaction_kind(const LoadedGame& game, BlockStateId state) override {
    const std::uint8_t kind = interaction_kind(game, state);
    return kind == kInteractionSolid ? 0 : kind;
  }
  bool placement_unobstructed(const LoadedGame&, const IVec3&, double) override { return cells_free; }
};

class FakeFluidRules final : public FluidRules {
 public:
  // Scheduled ticks: every fluid tick is recorded with its environment; `on_tick` answers it.
  std::vector<std::pair<IVec3, FluidEnvironment>> ticked;
  std::function<FluidTickOutcome(LoadedGame&, const IVec3&)> on_tick;

  FluidTickOutcome tick_fluid(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative) override;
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
