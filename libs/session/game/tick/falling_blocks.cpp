/*
 * Advances falling sand, red sand and gravel by one tick and turns landed ones back into blocks.
 * The run function takes the list out of the game, passes each block through step with one shared
 * collision memo, then writes back the survivors followed by blocks added meanwhile. Before moving
 * anything, step asks ready whether the swept cells can be simulated; afterwards a block on the
 * ground is placed, dropped or removed, while one in the air can end only by age. Each ending goes
 * through retire_falling_block, which files a record before the block leaves the list.
 */
#include "session/game/tick/falling_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_ticks.h"
#include "session/blocks/changes/replaceable.h"
#include "session/blocks/fluids/bubble_column_staging.h"
#include "session/blocks/growth/entity_rain.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/movement.h"
#include "session/game/player/player_travel.h"
#include "session/game/state/loaded_game.h"
#include "session/game/tick/block_tick_kinds.h"
#include "session/game/world/block_rule_calls.h"
#include "world/block_traits.h"

namespace loam::falling_blocks {
namespace {

// An empty result means the name rules do not decide, and replaceable then falls back to the
// collision shape.
std::optional<bool> falling_block_replaces(const BlockTraits& traits) {
  const OptionalBool answer = replaceable_by_name(traits);
  if (!has_value(answer)) return std::nullopt;
  return answer == OptionalBool::True;
}

// Without the fall rules a block rests on anything that has collision boxes.
FallingLanding falling_block_landing(const LoadedGame& game, const IVec3& below) {
  // An unreadable chunk below counts as Free, so step keeps the block on its list instead of
  // placing it on support it cannot check.
  if (!BlockReads(game).chunk_full_at(below.x, below.z)) return FallingLanding::Free;
  const BlockStateId id = BlockReads(game).block_at(below);
  // Only a known, empty shape is free. An id past the table or without a shape falls through to
  // Place and counts as support.
  if (id < game.states.collision_shapes.size() && game.states.collision_shapes[id] &&
      game.states.collision_shapes[id]->empty())
    return FallingLanding::Free;
  return FallingLanding::Place;
}

void retire_falling_block(LoadedGame& game, const FallingBlock& block) {
  static constexpr std::array<std::string_view, 3> kNames = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                             "voxelmoor:gravel"};
  EndedFallingBlock record;
  if (block.saved) record.saved_data = *(*block.saved)->saved;
  record.position = block.position;
  record.previous_position = block.previous_position;
  // The kind is used directly as an index, so its enumerator order must match the order of these
  // names.
  record.state = BlockState{std::string(kNames[static_cast<std::size_t>(block.kind)]), {}};
  if (block.start) {
    record.first_flag = block.start->first_flag ? 1 : 0;
    record.second_flag = block.start->second_flag ? 1 : 0;
  }
  block_ticks::file_ended_falling_block(game.changes, std::move(record));
}

constexpr std::array<std::string_view, 3> kKindNames = {"voxelmoor:sand", "voxelmoor:red_sand", "voxelmoor:gravel"};

// Whether every cell the block may sweep this tick can be simulated: a block waiting at an unloaded
// border keeps its state, fall time included.
bool ready(const LoadedGame& game, const FallingBlock& block) {
  // A copy, so that a block which has to wait keeps its real motion.
  std::array<double, 3> motion = block.motion;
  // Gravity is counted in advance, so even a motionless block checks 0.04 further down.
  if (!block.no_gravity) motion[1] -= 0.04;
  const std::array<double, 3> low_offset{-kHalfWidth, 0.0, -kHalfWidth};
  const std::array<double, 3> high_offset{kHalfWidth, kHeight, kHalfWidth};
  std::array<std::int64_t, 3> lo{}, hi{};
  for (std::size_t i = 0; i < 3; ++i) {
    // The box is stretched only towards the motion. With x 10.5 and motion 0.3 it runs from about
    // 10.01 to 11.29, which gives cells 10 and 11.
    const double a = block.position[i] + low_offset[i] + std::min(motion[i], 0.0) - 1e-6;
    const double b = block.position[i] + high_offset[i] + std::max(motion[i], 0.0) + 1e-6;
    lo[i] = saturating_floor(a);
    hi[i] = saturating_floor(b);
  }
  // The row beneath the sweep must be readable too, since a shape there can touch the box from
  // below.
  lo[1] -= 1;
  std::int64_t count = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int64_t span = hi[i] - lo[i] + 1;
    // A sweep of more than 4096 cells is not scanned and counts as ready, so its size alone never
    // makes a block wait. Testing each span before multiplying also keeps the count from
    // overflowing.
    if (span < 1 || span > kReadinessCells) return true;
    count *= span;
    if (count > kReadinessCells) return true;
  }
  for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
    for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
      if (!BlockReads(game).chunk_full_at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z))) return false;
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
        const IVec3 cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
        const BlockStateId id = BlockReads(game).block_at(cell);
        // A state without a known shape cannot be collided with, so the block waits.
        if (id >= game.states.collision_shapes.size() || !game.states.collision_shapes[id]) return false;
        if (game.states.fluids[id].fluid == FluidState::Fluid::None) continue;
        const BlockState* state = game.world.world->state(id);
        if (!state) return false;
        const BlockTraits traits = game.world.world->traits(id);
        // A cell holding fluid passes only as a fluid block proper or a bubble column; any other
        // block that contains fluid makes the falling block wait.
        if (!traits.has(BlockFlag::FluidBlock) && !bubble_column_drag(*state, traits)) return false;
      }
    }
  }
  return true;
}

void push_surface_bubbles(DriverState& driver, EventQueues& queues, GameRandoms& randoms, const IVec3& block) {
  bubble_column_surface_effects(queues.bubble_surfaces, randoms.world_random, driver.ticks_completed, block);
}

// The first rule that applies answers: fire, then snow, then the name rules, and the collision
// shape last.
bool replaceable(const LoadedGame& game, BlockStateId id) {
  const BlockState* state = game.world.world->state(id);
  if (!state) return false;
  const BlockTraits traits = game.world.world->traits(id);
  if (traits.has(BlockFlag::Fire)) return true;
  if (traits.is(NamedBlock::Snow)) {
    const auto it = state->properties.find("layers");
    // Only a single layer gives way. Snow with more layers, or without the property, makes the
    // landing block drop as an item.
    return it != state->properties.end() && it->second == "1";
  }
  if (const std::optional<bool> by_name = falling_block_replaces(traits)) return *by_name;
  // A missing shape counts as replaceable here, the opposite of falling_block_landing, where it
  // counts as support.
  return id >= game.states.collision_shapes.size() || !game.states.collision_shapes[id] ||
         game.states.collision_shapes[id]->empty();
}

// Whether the box (world coordinates) touches a block's collision shape, faces included: a block
// resting on the ground or sliding down a wall touches it. Unloaded and not yet full chunks touch
// it, as they are solid to every mover. The memo keeps which cells hold no box at all, so the blocks
// of one tick read such a cell once. A box over more than 4096 cells touches nothing.
bool box_touches_blocks(const LoadedGame& game, const Aabb& world_box, CollisionMemo& memo) {
  // Cells are looked up relative to the world origin. With origin x 992, a box edge at 1000.01
  // becomes 8.01.
  const IVec3& o = game.world.origin;
  const Aabb box{{world_box.min[0] - o.x, world_box.min[1] - o.y, world_box.min[2] - o.z},
                 {world_box.max[0] - o.x, world_box.max[1] - o.y, world_box.max[2] - o.z}};
  // A cell touches from one below the box's floor (its top face may meet the box's bottom).
  std::array<std::int64_t, 3> lo{}, hi{};
  std::int64_t count = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    // The extra cell is taken on all three axes: a box starting at x 8.0 also tests cell 7, whose
    // shape may end exactly at 8.0. The subtraction is done in 64 bits and then clamped, so the
    // lowest cell cannot wrap.
    lo[i] = std::max<std::int64_t>(std::int64_t{saturating_floor(box.min[i])} - 1,
                                   std::numeric_limits<std::int32_t>::min());
    hi[i] = saturating_floor(box.max[i]);
    const std::int64_t span = hi[i] - lo[i] + 1;
    if (span < 1 || span > kReadinessCells) return false;
    count *= span;
    if (count > kReadinessCells) return false;
  }
  const MovementQueryContext context = movement_query_context(BlockReads(game));
  const BlockShapeSource source = movement::saved_shape_source(context);
  for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        const IVec3 cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
        // Only cells known to be empty are skipped. The memo holds no shapes, so a cell with boxes
        // is read again for every block.
        if (const auto known = memo.find(cell); known != memo.end() && !known->second) continue;
        const std::span<const ShapeBox> boxes = source.boxes_at(cell);
        memo.insert_or_assign(cell, !boxes.empty());
        const double i = cell.x, j = cell.y, k = cell.z;
        for (const ShapeBox& b : boxes) {
          if (box.max[0] >= b.min_x + i && box.min[0] <= b.max_x + i && box.max[1] >= b.min_y + j &&
              box.min[1] <= b.max_y + j && box.max[2] >= b.min_z + k && box.min[2] <= b.max_z + k)
            return true;
        }
      }
    }
  }
  return false;
}

// The block is retired whether or not an item could be dropped.
void drop_and_retire(LoadedGame& game, const FallingBlock& block) {
  drop_falling_block_item(game.restores, game.items, block);
  retire_falling_block(game, block);
}

// Whether the block keeps falling (stays on the list).
bool step(LoadedGame& game, FallingBlock& block, CollisionMemo& memo) {
  // The block stays on the list untouched and is tried again next tick.
  if (!ready(game, block)) return true;
  // The count stops at the largest value; wrapping to a negative number would put the block back
  // under the age limits.
  if (block.fall_time < std::numeric_limits<std::int32_t>::max()) ++block.fall_time;
  const FallingTravel travel = travel::falling_block_step(BlockReads(game), block);
  for (const auto& [position, flagged] : travel.effect_positions) {
    if (flagged) push_surface_bubbles(game.driver, game.queues, game.randoms, position);
  }
  // A set contact flag is checked against the box at the position after the move and cleared if
  // nothing touches it. An unset flag skips the cell scan.
  if (block.block_contact) {
    const Aabb box{{block.position[0] - kHalfWidth, block.position[1], block.position[2] - kHalfWidth},
                   {block.position[0] + kHalfWidth, block.position[1] + kHeight, block.position[2] + kHalfWidth}};
    block.block_contact = box_touches_blocks(game, box, memo) ? 1 : 0;
    if (block.block_contact && travel.on_ground) {
      block.fall_distance = 0.0;
    } else if (block.block_contact && block.motion[1] < 0.0) {
      // Sliding down along a block adds this tick's downward speed at 32-bit precision, so a
      // motion of -0.5 adds 0.5.
      block.fall_distance += static_cast<double>(static_cast<float>(-block.motion[1]));
    }
  }
  if (travel.on_ground) {
    // Such a block vanishes on landing, leaving neither a block nor an item.
    if (block.cancel_drop) {
      retire_falling_block(game, block);
      return false;
    }
    const IVec3 cell{saturating_floor(block.position[0]), saturating_floor(block.position[1]),
                     saturating_floor(block.position[2])};
    if (!BlockReads(game).chunk_full_at(cell.x, cell.z)) return true;
    if (!replaceable(game, BlockReads(game).block_at(cell))) {
      drop_and_retire(game, block);
      return false;
    }
    // The cell below would overflow the coordinate at the lowest value.
    if (cell.y == std::numeric_limits<std::int32_t>::min()) return true;
    switch (falling_block_landing(game, IVec3{cell.x, cell.y - 1, cell.z})) {
      // A block can be on the ground with nothing under its centre. At x 10.6 its box reaches
      // 11.09 and may rest on cell 11 while the cell below 10 is empty; it then stays a falling
      // block.
      case FallingLanding::Free: return true;
      case FallingLanding::Drop: drop_and_retire(game, block); return false;
      case FallingLanding::Place: break;
    }
    // The write takes a position relative to the origin. If there is none, nothing is written and
    // the block stays on the list.
    const std::optional<IVec3> relative = local_from_world(game.world, cell);
    const BlockStateId id = intern_block_state(
        StateTables(game), BlockState{std::string(kKindNames[static_cast<std::size_t>(block.kind) % 3]), {}});
    const bool set = relative && pipeline::set_with_updates(BlockChangeContext(game).writes(), *relative, id);
    // Placing a block changes cells the memo may call empty, and later blocks in this pass would
    // skip them.
    memo.clear();
    // The block is retired only after a successful write, so a refused one does not lose it.
    if (set) {
      retire_falling_block(game, block);
      return false;
    }
    return true;
  }
  const std::int32_t y = saturating_floor(block.position[1]);
  const bool outside = y <= game.world.min_y || y >= game.world.top;
  // The block drops on its 601st counted tick anywhere, or on its 101st at or below the world's
  // lowest row or at or above its top. Ticks spent waiting in ready are not counted.
  if (block.fall_time > kMaxFallTicks || (block.fall_time > kMaxFallTicksOutside && outside)) {
    drop_and_retire(game, block);
    return false;
  }
  return true;
}

}  // namespace

void run(LoadedGame& game) {
  // The list is emptied first, so blocks that start falling during a step are added to a separate
  // vector and cannot invalidate the references of this loop.
  std::vector<FallingBlock> blocks = std::exchange(game.falling.blocks, {});
  std::vector<FallingBlock> kept;
  kept.reserve(blocks.size());
  CollisionMemo memo;
  for (FallingBlock& block : blocks) {
    if (step(game, block, memo)) kept.push_back(std::move(block));
  }
  // Blocks that started to fall during this phase join after the ones that moved.
  for (FallingBlock& block : game.falling.blocks) kept.push_back(std::move(block));
  game.falling.blocks = std::move(kept);
}

bool drop_falling_block_item(const RestoreSlots& restores, ItemStore& items, const FallingBlock& block) {
  // False tells the caller that no item was left, here because drops are off or this block has
  // none.
  if (restores.entity_drops != 1 || block.drop_item == 0) return false;
  static constexpr std::array<std::string_view, 3> kItems = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                             "voxelmoor:gravel"};
  std::optional<ItemStack> stack =
      ItemStack::make(std::string(kItems[static_cast<std::size_t>(block.kind)]), 1, 64, NbtCompound{});
  if (!stack) return false;
  items::drop_item_at(items, block.position, std::move(*stack));
  return true;
}

}  // namespace loam::falling_blocks
