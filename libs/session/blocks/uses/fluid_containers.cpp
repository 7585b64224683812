/*
 * Answers from a block state and its traits whether the block takes poured water, may be drained,
 * or is washed away. Nothing is stored or changed here. The pour answer checks property values and
 * shapes, while the drain answer goes mostly by family, so a stairs state without an outline
 * refuses the pour and still counts as drainable.
 */
#include "session/blocks/uses/fluid_containers.h"

#include <optional>
#include <string>
#include <string_view>

#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

// The view points into the state's own string, so it must not outlive the state.
std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace

WaterHolder water_holder_kind(const BlockState& state, const BlockTraits& traits) {
  const std::optional<std::string_view> waterlogged = property(state, "waterlogged");
  if (!waterlogged) return WaterHolder::None;
  const bool slab = traits.is_slab_kind();
  const std::optional<std::string_view> type = property(state, "type");
  // Tested before the value of waterlogged, so a double slab reads None even when that value is
  // malformed.
  if (slab && type && *type == "double") return WaterHolder::None;
  if (*waterlogged != "true" && *waterlogged != "false") return WaterHolder::Unsupported;
  if (has_value(collision::fence_family(state, traits)) || collision::ladder_props(state))
    return WaterHolder::Supported;
  if (traits.is_stairs_kind() || traits.has(BlockFlag::Chest))
    return collision::outline_shape(state, traits) ? WaterHolder::Supported : WaterHolder::Unsupported;
  if (slab && type && (*type == "bottom" || *type == "top")) return WaterHolder::Supported;
  return WaterHolder::Unsupported;
}

bool drainable_water_holder(const BlockState& state, const BlockTraits& traits) {
  return traits.is_stairs_kind() || traits.is_slab_kind() || collision::ladder_props(state) ||
         has_value(collision::fence_family(state, traits)) || traits.has(BlockFlag::Chest);
}

std::optional<std::uint8_t> washable_plant(const BlockState& state, const BlockTraits& traits) {
  // A state with properties is refused even when its block is a short plant.
  if (!state.properties.empty() || !traits.is(BlockGroup::ShortPlant)) return std::nullopt;
  if (traits.is(NamedBlock::ShortGrass)) return 0;
  if (traits.is(NamedBlock::Fern)) return 1;
  return 2;
}

}  // namespace loam
