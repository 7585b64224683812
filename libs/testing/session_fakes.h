#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/game/loaded_game.h"
#include "session/game/services.h"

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
};

class FakeFluidRules final : public FluidRules {
 public:
  float height = 0.5f;
  std::vector<IVec3> asked;

  float fluid_height(const LoadedGame& game, const IVec3& position, const FluidState& fluid) override;

  // Chunk residency.
  struct FluidTick {
    IVec3 relative;
    FluidState fluid;
    std::int32_t delay = 0;
  };
  std::vector<FluidTick> fluid_ticks;
  void schedule_fluid_tick(LoadedGame& game, const IVec3& relative, const FluidState& fluid,
                           std::int32_t delay) override;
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
};

class FakeInventoryRules final : public InventoryRules {
 public:
  std::set<std::string> tools;  // item ids that pass the tool check
  bool has_overlay = false;
  std::vector<std::string> calls;  // operation names in call order
  bool moves = true;
  std::vector<std::vector<ResourceId>> recipe_book_updates;

  bool passes_tool_check(const ItemStack& stack) override;
  bool discard_crafting_overlay(PlayerInventory& inventory) override;
  void recompute_crafting_result(PlayerInventory& inventory) override;
  std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, std::uint8_t button) override;
  std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                        bool whole_stack) override;
  bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index) override;
  bool quick_craft(PlayerInventory& inventory) override;
  std::vector<ItemStack> drop_carried(PlayerInventory& inventory, bool whole_stack) override;
  void update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) override;
};

// Puts a new fake into `slot` and returns it; the game keeps ownership.
template <typename Fake, typename Base>
Fake& install_fake(std::unique_ptr<Base>& slot) {
  auto fake = std::make_unique<Fake>();
  Fake& ref = *fake;
  slot = std::move(fake);
  return ref;
}

}  // namespace loam::testing
