#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "session/blocks/growth/rain.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/blocks/movement/plain_space.h"
#include "session/blocks/records/pose.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/item_tick.h"
#include "session/entities/movement.h"
#include "session/entities/orb_tick.h"
#include "session/residency/game_mode.h"
#include "world/fluid_entity.h"

namespace loam {

struct LoadedGame;
struct RestoreSlots;

// The item and orb ticks' view of a saved game: movement through the collision shape cache, fluids
// from the per-state tables, block names of full chunks and the game's rain and item rules.
class SavedEntityWorld final : public EntityWorld {
 public:
  SavedEntityWorld(LoadedGame& game, Rain raining);

  DVec3 move_box(const Aabb& box, const DVec3& motion, bool on_ground) override;
  bool box_is_free(const Aabb& box) override;
  std::optional<IVec3> find_supporting_block(const DVec3& position, double half_width, const DVec3& offset) override;
  EntityFluids fluids(const Aabb& box, double eye_y) override;
  std::optional<std::vector<std::uint8_t>> fluid_contacts(const Aabb& box, const DVec3& movement,
                                                          const DVec3& requested) override;
  std::optional<EntityBlock> block_at(const IVec3& position) override;
  std::optional<bool> suppresses_bounce(const EntityBlock& block) override;
  std::optional<std::vector<BubbleContact>> bubble_columns(const Aabb& box, const DVec3& movement,
                                                           const DVec3& requested) override;
  void note_bubble_column_contact() override;
  Rain rain_exposure(const DVec3& position, double height) override;
  Result<Resistance> damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                       std::string_view damage_type) override;
  void trace_movement(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) override;
  Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                               Lcg48Random& random) override;
  bool add_experience(std::int32_t points) override;
  bool sweep_is_plain(const Aabb& box, const DVec3& motion) override;
  // location
  void bubble_column_surface_effect(const IVec3& absolute) override;
  // Room for the plain-space answers of `count` entities, so the tick's table is made once.
  void expect_entities(std::size_t count);
  // Each fluid query is followed by a free-box test of the same box, as in the orb tick: the fluid
  // query then reads the cells of both in one walk.
  void expect_free_box_tests() { free_box_follows_ = true; }

 private:
  // Whether the box's path surely meets no bubble column, as the column query's own first look
  // would find.
  bool clearly_no_bubble_column(const Aabb& box, const DVec3& movement);
  // Walks the cells of the free-box test of `box`, keeping its answer; true when it found the box
  // free and every cell dry or unloaded.
  bool free_walk_shows_dry(BlockCursor& cursor, const Aabb& box);
  // The tick's cursor, emptied first when the world changed since it was last used; every query asks
  // for it, so the test is inline.
  BlockCursor& cursor() {
    if (*change_epoch_ != epochs_[0] || *resident_epoch_ != epochs_[1] || &cursor_.world() != world_->get() ||
        kinds_registry_ != (*world_)->block_states.instance()) {
      refresh();
    }
    return cursor_;
  }
  void refresh();
  std::uint8_t state_kind(BlockStateId id) {
    if (id < state_kinds_.size() && state_kinds_[id] != 0) return state_kinds_[id];
    return learn_state_kind(id);
  }
  std::uint8_t learn_state_kind(BlockStateId id);

  LoadedGame& game_;
  // The game's world and change epochs, as `cursor` reads them.
  const Shared<LoadedWorld>* world_;
  const std::uint64_t* change_epoch_;
  const std::uint64_t* resident_epoch_;
  MovementQueryContext movement_;
  FluidQueryContext fluids_;
  Rain raining_;
  PlainSpaceCache plain_;  // one tick's pass
  // Per block state id of `kinds_registry_`, what the first looks ask of a cell that holds it: 0 not
  // yet seen, else kKnownState with kDryState and kNoColumnState as they hold.
  std::vector<std::uint8_t> state_kinds_;
  std::uint64_t kinds_registry_ = 0;
  // The swept box and movement of the last column query whose cells were all loaded and dry, as the
  // fluid contact's first look of the same move would find them.
  struct DrySweep {
    Aabb box;
    DVec3 movement{};
    std::int64_t cells = 0;
    bool known = false;
    bool matches(const Aabb& box, const DVec3& movement) const;
  };
  DrySweep dry_sweep_;
  // The answer of the free-box test of `box`, read on the way by the fluid query.
  struct FreeBox {
    Aabb box;
    movement::CellBounds cells;  // those walked
    bool free = false;
    bool known = false;
    bool matches(const Aabb& box) const;
  };
  FreeBox free_box_;
  bool free_box_follows_ = false;
  BlockCursor cursor_;
  std::array<std::uint64_t, 2> epochs_;  // the world's change and residency epochs the cursor reads
};

namespace entity_ticks {

// The player as the item and orb ticks read it, in either world.
struct EntityTickPlayer {
  IVec3 origin;
  DVec3 position{};  // relative to the origin
  Pose pose = Pose::Standing;
  GameMode item_mode = GameMode::Survival;  // spectator while dead
  GameMode orb_mode = GameMode::Survival;
  bool orb_pickup = true;
  Shared<PlayerInventory>* inventory = nullptr;
  Lcg48Random* random = nullptr;  // mending's draws
  bool fast_lava = false;
};

ItemTickInputs item_inputs(const EntityTickPlayer& player);
OrbTickInputs orb_inputs(const EntityTickPlayer& player);

// One world's item and orb stores with the worlds their ticks read, one for each since each keeps the
// answers of its own pass.
struct EntityTickWorlds {
  ItemStore& items;
  EntityWorld& item_world;
  OrbStore& orbs;
  EntityWorld& orb_world;
  // The demo's item and orb rules in place of the saved world's.
  bool demo_rules = false;
};

// Dropped items, then the recipes that the stacks they gave unlock (`recipes` given only in a living
// player's tick), then experience orbs.
void run(const EntityTickPlayer& player, const EntityTickWorlds& worlds,
         const std::optional<Shared<RecipeSet>>* recipes);

// The saved game's player record for the ticks; `items_alive` and `orbs_alive` false while the player
// is dead (mode 3, no orb pickup).
EntityTickPlayer saved_player(LoadedGame& game, bool items_alive, bool orbs_alive);
// The saved game's item and orb ticks after the player moved, with the recipe unlock between them.
void run_saved(LoadedGame& game, bool orbs_alive, Rain raining);
// Either of them alone.
void tick_items(LoadedGame& game, bool alive, Rain raining);
void tick_orbs(LoadedGame& game, bool alive, Rain raining);

}  // namespace entity_ticks

Result<void> tick_experience_orbs(LoadedGame& game, bool alive);
// Whether it rains on the dropped items and orbs, as the game's weather
// gives it.
Rain entity_rain_state(const RestoreSlots& restores);

}  // namespace loam
