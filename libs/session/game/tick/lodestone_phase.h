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

// What a position holds for a compass: no lodestone, a lodestone, or not known from what is loaded.
enum class LodestoneAnswer : std::uint8_t { NoLodestone = 0, Lodestone = 1, Undetermined = 2 };

// A lodestone for a lodestone's point-of-interest type, none for another known type, undetermined for
// an unknown name.
LodestoneAnswer poi_type_for_block(std::string_view type);

// Whether a lodestone stands at a world position, from this tick's staged point-of-interest
// changes, then the loaded point-of-interest sections, then the blocks.
LodestoneAnswer lodestone_at(const BlockReads& reads, const BlockChangeState& changes, const ResidencyState& residency,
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
