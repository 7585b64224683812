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

#include "session/game/services.h"
#include "session/items/damage_resistance.h"
#include "session/items/durability.h"
#include "session/items/mining_state.h"

namespace loam::testing {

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
