#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "world/block_state.h"

namespace loam::poi {

// A point-of-interest kind the game keeps records of (work stations, beds, bells, hives ...).
struct PoiKind {
  std::string_view name;
  std::uint8_t max_tickets = 1;
  std::uint8_t valid_range = 1;

  friend bool operator==(const PoiKind&, const PoiKind&) = default;
};

// The kinds of a changed block before and after the change; at least one of them is present.
struct PoiChange {
  std::optional<PoiKind> old_kind;
  std::optional<PoiKind> new_kind;

  friend bool operator==(const PoiChange&, const PoiChange&) = default;
};

// Read with the state's traits, by state id.
std::optional<PoiKind> kind_of(const BlockState& state, const BlockTraits& traits);

// None when neither state is a point of interest or both are the same kind.
std::optional<PoiChange> kind_change(const BlockState& old_state, const BlockTraits& old_traits,
                                     const BlockState& new_state, const BlockTraits& new_traits);

}  // namespace loam::poi
