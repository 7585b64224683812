#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace loam {

inline constexpr std::int32_t kFallingBlockDelay = 2;
inline constexpr std::int32_t kLeavesDelay = 1;
inline constexpr std::int32_t kSoilDelay = 1;
inline constexpr std::int32_t kRedstoneLampDelay = 4;

// Indexed by the falling kind byte.
inline constexpr std::array<std::string_view, 3> kFallingBlockNames = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                                       "voxelmoor:gravel"};

struct BlockChangeState;
struct EndedFallingBlock;

namespace block_ticks {

// Keeps an ended fall's record when it has a UUID, or when it has a state and came to rest where it
// stood.
void file_ended_falling_block(BlockChangeState& changes, EndedFallingBlock record);

}  // namespace block_ticks

}  // namespace loam
