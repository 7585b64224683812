#pragma once

#include <map>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "session/items/inventory_screens.h"

namespace loam {

struct LidOpenness {
  float previous = 0.0f;
  float openness = 0.0f;
  friend bool operator==(const LidOpenness&, const LidOpenness&) = default;
};

struct ChestLidEntry {
  IVec3 position;
  LidOpenness lid;
  friend bool operator==(const ChestLidEntry&, const ChestLidEntry&) = default;
};

// The openness of every chest lid that is not fully shut. Readers hold the published list, which is
// replaced, never edited, so a snapshot keeps what it saw.
struct ChestLids {
  Shared<std::vector<ChestLidEntry>> published = Shared<std::vector<ChestLidEntry>>::make();
  std::map<IVec3, LidOpenness> lids;
};

namespace chest_lids {

inline constexpr float kLidStep = 0.1f;

void tick(ChestLids& lids, const InventoryScreen& screen);

}  // namespace chest_lids

}  // namespace loam
