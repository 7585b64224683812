#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/game/loaded_game.h"
#include "session/game/tests/game_test_support.h"
#include "session/residency/block_tick_kinds.h"
#include "testing/world_fixture.h"

// Games over small fixture worlds with scripted rules, for the world phases of the tick.
namespace loam::testing {

// Block rules whose answers tests script, for the tick runner's order and the cascades' failures;
// what is not scripted answers as the game's own rules do.
class ScriptedBlockRules : public BlockRules {
 public:
  std::vector<std::string>
      log;  // button and lamp calls, which show the order ticks ran in; they answer as the game's own
  std::function<bool(const IVec3&)> plan_refused;  // relative positions whose changes cannot be planned
  std::function<Result<void>(std::vector<FrostedIceEntry>&, const IVec3&, std::uint8_t, Lcg48Random&)> ice;
  std::uint32_t ice_calls = 0;
  std::uint32_t plans = 0;
  std::optional<std::uint32_t> fail_plan_number;  // the n-th plan (counting from 1) is refused

  std::optional<BlockChange> plan_block_change(const LoadedGame& game, const IVec3& relative, BlockStateId state,
                                               bool with_updates, bool replace_banner) override {
    ++plans;
    if (fail_plan_number && plans == *fail_plan_number) return std::nullopt;
    if (plan_refused && plan_refused(relative)) return std::nullopt;
    // Anything simulation may touch can be set: the change is the plain write.
    (void)with_updates;
    (void)replace_banner;
    IVec3 at;
    const IVec3& o = game.world.origin;
    if (__builtin_add_overflow(relative.x, o.x, &at.x) || __builtin_add_overflow(relative.y, o.y, &at.y) ||
        __builtin_add_overflow(relative.z, o.z, &at.z))
      return std::nullopt;
    const BlockState* target = game.world.world->state(state);
    if (!target || at.y < game.world.min_y || at.y >= game.world.top || !game.chunk_full_at(at.x, at.z) ||
        !game.world.world->block_state_at(at.x, at.y, at.z))
      return std::nullopt;
    BlockChange change;
    change.new_state = *target;
    change.x = at.x;
    change.y = at.y;
    change.z = at.z;
    change.old_id = game.block_at(at);
    return change;
  }
  // The scripted plans carry no section bookkeeping, so their commit is the bare write.
  void commit_block_change(LoadedGame& game, const IVec3&, BlockStateId state, bool, BlockChange change) override {
    if (game.world_mut().set_block_state(change.x, change.y, change.z, state)) ++game.world.change_epoch;
  }
  bool set_powered(LoadedGame& game, const IVec3& relative, std::string_view button, bool powered) override {
    log.push_back(std::string(button) + "@" + std::to_string(relative.x));
    return BlockRules::set_powered(game, relative, button, powered);
  }
  std::uint8_t lamp_has_power(const LoadedGame& game, const IVec3& relative) override {
    log.push_back("lamp@" + std::to_string(relative.x));
    return BlockRules::lamp_has_power(game, relative);
  }
  Result<void> frosted_ice_tick(LoadedGame& game, std::vector<FrostedIceEntry>& out, const IVec3& relative,
                                std::uint8_t age, Lcg48Random& random) override {
    ++ice_calls;
    if (!ice) return BlockRules::frosted_ice_tick(game, out, relative, age, random);
    return ice(out, relative, age, random);
  }
};

template <typename Fake, typename Base>
Fake& install_scripted(std::unique_ptr<Base>& slot) {
  auto fake = std::make_unique<Fake>();
  Fake& ref = *fake;
  slot = std::move(fake);
  return ref;
}

// Chunks 0..n-1 along x and z, build height [0, 64).
inline WorldSpec small_world(std::int32_t chunks = 1) {
  WorldSpec spec;
  spec.min_chunk = {0, 0};
  spec.max_chunk = {chunks - 1, chunks - 1};
  spec.min_y = 0;
  spec.max_y = 64;
  return spec;
}

// Puts a tick straight into its kind's queue and payload set, due on the tick clock.
inline TickKey queue_block_tick(LoadedGame& game, BlockTickKind kind, const BlockTickPayload& p, TickClock due,
                                std::int32_t priority = 0, std::optional<std::int64_t> order = std::nullopt) {
  TickQueues& q = game.scheduled.queues;
  const TickKey key{due, priority, order.value_or(q.next_sub_tick++), q.insertion_counter++};
  const auto put = [&](auto& queue, auto payload) {
    queue.queue.emplace(key, payload);
    queue.payloads.insert(payload);
  };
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
  const BlockState* s = game.world.world->state(game.block_at(p));
  return s ? s->name : "?";
}

inline BlockState state_at(const LoadedGame& game, const IVec3& p) {
  const BlockState* s = game.world.world->state(game.block_at(p));
  return s ? *s : BlockState{};
}

}  // namespace loam::testing
