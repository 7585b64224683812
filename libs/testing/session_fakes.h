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
