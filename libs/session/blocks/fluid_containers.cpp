/*
 * Holds the block rules for filling, draining and washing away. Each function judges a state on
 * its own, from its name, properties and shape, and changes nothing.
 */
#include "session/blocks/fluid_containers.h"

#include <optional>
#include <string>
#include <string_view>

#include "session/blocks/slabs_stairs.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

// The returned view points into the state's own property text, so it is valid only while that
// state lives unchanged.
std::optional<std::string_view> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::uint8_t water_holder_kind(const BlockState& state) {
  const std::optional<std::string_view> waterlogged = property(state, "waterlogged");
  if (!waterlogged) return kNotWaterHolder;
  const bool slab = slab_kind(state.name) != kNoSlab;
  const std::optional<std::string_view> type = property(state, "type");
  // Comes before the check of the "waterlogged" value, so a double slab is no holder whatever that
  // value says.
  if (slab && type && *type == "double") return kNotWaterHolder;
  if (*waterlogged != "true" && *waterlogged != "false") return kUnsupportedWaterHolder;
  if (has_value(collision::fence_family(state)) || collision::ladder_props(state)) return kWaterHolder;
  // Stairs and chests also need an outline shape; a state for which none can be found is reported
  // as unsupported rather than as no holder.
  if (stairs_kind(state.name) || block_traits::is_chest(state.name))
    return collision::outline_shape(state) ? kWaterHolder : kUnsupportedWaterHolder;
  if (slab && type && (*type == "bottom" || *type == "top")) return kWaterHolder;
  return kUnsupportedWaterHolder;
}

// Looks at the family alone: a dry block or a double slab passes too, so this says nothing about
// water being present.
bool drainable_water_holder(const BlockState& state) {
  return stairs_kind(state.name) || slab_kind(state.name) != kNoSlab || collision::ladder_props(state) ||
         has_value(collision::fence_family(state)) || block_traits::is_chest(state.name);
}

std::optional<std::uint8_t> washable_plant(const BlockState& state) {
  // A plant name with any property attached is not treated as washable.
  if (!state.properties.empty()) return std::nullopt;
  if (block_traits::named_block(state.name) == NamedBlock::ShortGrass) return 0;
  if (block_traits::named_block(state.name) == NamedBlock::Fern) return 1;
  if (block_traits::named_block(state.name) == NamedBlock::DeadBush) return 2;
  return std::nullopt;
}

}  // namespace loam
