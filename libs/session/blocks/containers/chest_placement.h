#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// A block beside the chest's target with the traits of its state id.
struct ChestNeighbour {
  BlockState state;
  BlockTraits traits;
};
// The block at an offset from the chest's target, in a full chunk; none when it cannot be read.
using ChestNeighbourReader = std::function<std::optional<ChestNeighbour>(const IVec3& offset)>;

struct ChestCandidate {
  enum class Kind : std::uint8_t { None, Candidate, Undecided };
  Kind kind = Kind::None;
  IVec3 facing;
};

std::optional<IVec3> chest_facing_vector(const BlockState& state);
ChestCandidate chest_partner_candidate(const ChestNeighbourReader& read, std::string_view block_name,
                                       const IVec3& offset);
std::optional<BlockState> chest_placement_state(std::string_view block_name, const IVec3& look, const IVec3& face,
                                                bool sneaking, bool waterlogged, const ChestNeighbourReader& read);
// Whether `candidate` is the left half that belongs with the right half `right` whose partner
// offset is `offset`. Both halves bear one name, so `traits` (those of `right`) are the candidate's too.
bool is_matching_left_half(const BlockState& right, const BlockTraits& traits, const std::optional<IVec3>& offset,
                           const BlockState& candidate);

}  // namespace loam
