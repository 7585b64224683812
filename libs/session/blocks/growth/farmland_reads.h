#pragma once

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/rain.h"

namespace loam {

// What the farmland moisture step reads: the blocks, and the game's rain query with its weather,
// whose `base` each block sets to the one above it.
struct FarmlandReads {
  BlockReads reads;
  RainQuery rain;
};

}  // namespace loam
