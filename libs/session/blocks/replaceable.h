#pragma once

#include <cstdint>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// Answers of the replacement rules: 1 yes, 0 no, 2 undecided.
inline constexpr std::uint8_t kAnswerNo = 0;
inline constexpr std::uint8_t kAnswerYes = 1;
inline constexpr std::uint8_t kUndecided = 2;

// Whether a placed block may simply replace a block of this name; names outside the fixed rules are
// undecided rather than guessed.
std::uint8_t replaceable_by_name(std::string_view name);
std::uint8_t replaceable_by_name(const BlockTraits& traits);
// `replaceable_by_name` with fire and single snow layers; properties matter only for snow. The form
// with traits is for callers that hold the state's id.
std::uint8_t is_replaceable_state(const BlockState& state);
std::uint8_t is_replaceable_state(const BlockState& state, const BlockTraits& traits);

namespace replaceable {

// 1 a falling block may enter the block at `relative` (origin-relative), 0 not, 2 undecided.
std::uint8_t falling_block_can_enter(const BlockReads& reads, const IVec3& relative);

}  // namespace replaceable

}  // namespace loam
