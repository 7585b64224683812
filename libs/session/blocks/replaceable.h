#pragma once

#include <cstdint>
#include <string_view>

#include "world/block_state.h"

namespace loam {

// Answers of the replacement rules: 1 yes, 0 no, 2 undecided.
inline constexpr std::uint8_t kAnswerNo = 0;
inline constexpr std::uint8_t kAnswerYes = 1;
inline constexpr std::uint8_t kUndecided = 2;

// Whether a placed block may simply replace a block of this name; names outside the fixed rules are
// undecided rather than guessed.
std::uint8_t replaceable_by_name(std::string_view name);
// `replaceable_by_name` with fire and single snow layers; properties matter only for snow.
std::uint8_t is_replaceable_state(const BlockState& state);

}  // namespace loam
