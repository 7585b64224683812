#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/block_tick_kinds.h"
#include "testing/world_fixture.h"

// Games over small fixture worlds, for the world phases of the tick.
namespace loam::testing {

// Chunks 0..n-1 along x and z, build height [0, 64).
inline WorldSpec small_world(std::int32_t chunks = 1) {
  WorldSpec spec;
  spec.min_chunk = {0, 0};
  // Both corners are inclusive, so a count of 1 gives chunk (0, 0) alone and a count of 3 gives 0
  // to 2 on each axis.
  spec.max_chunk = {chunks - 1, chunks - 1};
  spec.min_y = 0;
  spec.max_y = 64;
  return spec;
}

// Puts a tick straight into its kind's queue and payload set, due on the tick clock.
inline TickKey queue_block_tick(LoadedGame& game, BlockTickKind kind, const BlockTickPayload& p, TickClock due,
                                std::int32_t priority = 0, std::optional<std::int64_t> order = std::nullopt) {
  TickQueues& q = game.scheduled.queues;
  // The braces evaluate left to right. `value_or` evaluates its argument first, so `next_sub_tick`
  // moves on even when the caller gives an order of its own.
  const TickKey key{due, priority, order.value_or(q.next_sub_tick++), q.insertion_counter++};
  // Queue and payload set are filled together, so the two agree on what is waiting.
  const auto put = [&](auto& queue, auto payload) {
    queue.queue.emplace(key, payload);
    queue.payloads.insert(payload);
  };
  // Each kind keeps just part of the payload: the variant, the id or the bare position. The rest
  // of `p` is ignored.
  switch (kind) {
    case BlockTickKind::Air: put(q.air, VariantTickPayload{p.position, p.variant}); break;
    case BlockTickKind::FallingBlock: put(q.falling_block, VariantTickPayload{p.position, p.variant}); break;
    case BlockTickKind::Button: put(q.button, NamedTickPayload{p.id, p.position}); break;
    case BlockTickKind::FarmlandOrPath: put(q.farmland_path, VariantTickPayload{p.position, p.variant}); break;
    case BlockTickKind::RedstoneLamp: put(q.redstone_lamp, p.position); break;
    case BlockTickKind::FrostedIce: put(q.frosted_ice, p.position); break;
    case BlockTickKind::WaterOrBubbleColumn: put(q.water_column, VariantTickPayload{p.position, p.variant}); break;
    case BlockTickKind::SculkSensor: put(q.sculk_sensor, VariantTickPayload{p.position, p.variant}); break;
    case BlockTickKind::Leaves: put(q.leaves, NamedTickPayload{p.id, p.position}); break;
  }
  return key;
}

inline std::string name_at(const LoadedGame& game, const IVec3& p) {
  const BlockState* s = game.world.world->state(BlockReads(game).block_at(p));
  return s ? s->name : "?";
}

inline BlockState state_at(const LoadedGame& game, const IVec3& p) {
  const BlockState* s = game.world.world->state(BlockReads(game).block_at(p));
  // An unknown state comes back default-constructed, so callers need no null check.
  return s ? *s : BlockState{};
}

}  // namespace loam::testing
