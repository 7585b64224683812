#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/game/demo/session.h"
#include "testing/breaking_state.h"

namespace loam::testing {

// Demo rules that record what the Session asks and answer from scripted values.
class RecordingDemoRules final : public DemoRules {
 public:
  std::vector<std::int32_t> orb_amounts;
  std::vector<std::pair<IVec3, std::string>> loot_drops;
  std::uint32_t item_ticks = 0;
  std::optional<std::uint32_t> finish_mining_on_tick;  // the breaking tick that finishes the block
  std::uint32_t mining_ticks = 0;
  std::optional<FallDamage> fall;
  std::function<void(Session&)> on_item_tick;

  void spawn_experience_orbs(Session&, const DVec3&, std::int32_t amount) override { orb_amounts.push_back(amount); }
  void drop_block_loot(Session&, const IVec3& position, std::string_view block_id,
                       const std::optional<ItemStack>&) override {
    loot_drops.emplace_back(position, std::string(block_id));
  }
  void tick_item_entities(Session& session) override {
    ++item_ticks;
    if (on_item_tick) on_item_tick(session);
  }
  MiningStep start_mining(Session& session, const std::optional<BreakTarget>& target) override {
    if (target) session.mining = loam::testing::breaking_at(target->position, 0.0f);
    mining_ticks = 0;
    return {};
  }
  MiningStep tick_mining(Session& session, const std::optional<BreakTarget>& target) override {
    if (!target || !session.mining.breaking()) return {};
    ++mining_ticks;
    session.mining.progress = static_cast<float>(mining_ticks) / 3.0f;
    if (finish_mining_on_tick && mining_ticks == *finish_mining_on_tick) {
      session.mining.held.reset();
      return MiningStep{session.mining.target->position};
    }
    return {};
  }
  Result<FallDamage> fall_damage(Session& session) override {
    if (!fall || session.survival.fall_distance <= 0.0) return FallDamage{};
    session.survival.health -= fall->damage;
    FallDamage answer = *fall;
    answer.hit = DemoHurt{fall->damage, true, true};
    return answer;
  }
  std::optional<std::string> fall_sound_for_block(std::string_view) override { return "block.grass.fall"; }
};

inline FrameDuration millis(std::uint64_t ms) { return {ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1'000'000}; }

// A demo session whose rules the test keeps a handle on.
inline std::pair<Session, RecordingDemoRules*> recorded_session() {
  Session session = Session::new_demo();
  auto rules = std::make_unique<RecordingDemoRules>();
  RecordingDemoRules* handle = rules.get();
  session.rules = std::move(rules);
  return {std::move(session), handle};
}

inline void run_ticks(Session& session, int n) {
  for (int i = 0; i < n; ++i) session.tick();
}

}  // namespace loam::testing
