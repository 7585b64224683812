#include "session/residency/neighbour_ticks.h"

#include "core/checked_position.h"

namespace loam::neighbour_ticks {

std::optional<IVec3> checked_sum(const IVec3& a, const IVec3& b) { return checked_add(a, b); }

std::optional<std::uint8_t> falling_kind(std::string_view name) {
  if (name.starts_with("voxelmoor:")) name.remove_prefix(10);
  if (name == "sand") return 0;
  if (name == "red_sand") return 1;
  if (name == "gravel") return 2;
  return std::nullopt;
}

}  // namespace loam::neighbour_ticks
