#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/position.h"

namespace loam {

struct BlockChangeState;
struct BlockReads;
struct LoadedGame;
struct ResidencyState;

namespace lodestone_phase {

inline constexpr std::int32_t kHorizontalBound = 30'000'000;

inline constexpr std::uint8_t kNoLodestone = 0;
inline constexpr std::uint8_t kLodestone = 1;
inline constexpr std::uint8_t kUndetermined = 2;

// 1 for a lodestone's point-of-interest type, 0 for another known type, 2 for an unknown name.
std::uint8_t poi_type_for_block(std::string_view type);

// Whether a lodestone stands at a world position, from this tick's staged point-of-interest
// changes, then the loaded point-of-interest sections, then the blocks.
std::uint8_t lodestone_at(const BlockReads& reads, const BlockChangeState& changes, const ResidencyState& residency,
                          const IVec3& position);

// What one scan did: the positions looked up and the compasses rewritten.
struct ScanReport {
  std::size_t lookups = 0;
  std::size_t updates = 0;
};

// Clears the targets of compasses whose lodestone is gone or outside the world.
ScanReport run(LoadedGame& game);

}  // namespace lodestone_phase
}  // namespace loam
