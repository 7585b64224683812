#include "world/poi.h"

#include <array>

#include "world/block_traits.h"

namespace loam::poi {
namespace {

constexpr std::string_view kNamespace = "voxelmoor:";

struct Entry {
  std::string_view block;  // path without the namespace
  PoiKind kind;
};

constexpr PoiKind job(std::string_view name) { return {name, 1, 1}; }
constexpr PoiKind unticketed(std::string_view name) { return {name, 0, 1}; }

constexpr std::array kEntries = {
    Entry{"blast_furnace", job("voxelmoor:armorer")},
    Entry{"smoker", job("voxelmoor:butcher")},
    Entry{"cartography_table", job("voxelmoor:cartographer")},
    Entry{"brewing_stand", job("voxelmoor:cleric")},
    Entry{"composter", job("voxelmoor:farmer")},
    Entry{"barrel", job("voxelmoor:fisherman")},
    Entry{"fletching_table", job("voxelmoor:fletcher")},
    Entry{"cauldron", job("voxelmoor:leatherworker")},
    Entry{"water_cauldron", job("voxelmoor:leatherworker")},
    Entry{"lava_cauldron", job("voxelmoor:leatherworker")},
    Entry{"powder_snow_cauldron", job("voxelmoor:leatherworker")},
    Entry{"lectern", job("voxelmoor:librarian")},
    Entry{"stonecutter", job("voxelmoor:mason")},
    Entry{"loom", job("voxelmoor:shepherd")},
    Entry{"smithing_table", job("voxelmoor:toolsmith")},
    Entry{"grindstone", job("voxelmoor:weaponsmith")},
    Entry{"bell", PoiKind{"voxelmoor:meeting", 32, 6}},
    Entry{"bee_nest", unticketed("voxelmoor:bee_nest")},
    Entry{"beehive", unticketed("voxelmoor:beehive")},
    Entry{"nether_portal", unticketed("voxelmoor:nether_portal")},
    Entry{"lodestone", unticketed("voxelmoor:lodestone")},
    Entry{"lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"exposed_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"weathered_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"oxidized_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"waxed_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"waxed_exposed_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"waxed_weathered_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"waxed_oxidized_lightning_rod", unticketed("voxelmoor:lightning_rod")},
    Entry{"test_instance_block", unticketed("voxelmoor:test_instance")},
};

}  // namespace

std::optional<PoiKind> kind_of(const BlockState& state) {
  const std::string_view name = state.name;
  if (!name.starts_with(kNamespace)) return std::nullopt;
  const std::string_view path = name.substr(kNamespace.size());
  if (block_traits::classify(state).is(DyedFamily::Bed)) {
    const auto part = state.properties.find("part");
    if (part != state.properties.end() && part->second == "head") return job("voxelmoor:home");
    return std::nullopt;
  }
  for (const Entry& entry : kEntries) {
    if (entry.block == path) return entry.kind;
  }
  return std::nullopt;
}

std::optional<PoiChange> kind_change(const BlockState& old_state, const BlockState& new_state) {
  std::optional<PoiKind> old_kind = kind_of(old_state);
  std::optional<PoiKind> new_kind = kind_of(new_state);
  if (old_kind == new_kind) return std::nullopt;
  return PoiChange{old_kind, new_kind};
}

}  // namespace loam::poi
