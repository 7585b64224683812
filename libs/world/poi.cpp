/*
 * Maps a block state to its point-of-interest kind and tells when a block change alters that kind.
 * kind_change runs kind_of on the old and the new state; kind_of decides beds by their `part`
 * property and hands other blocks to a switch over the traits' PoiBlock value. Nothing is kept
 * between calls, and the names view string literals, so a returned kind may outlive the state it
 * came from.
 */
#include "world/poi.h"

#include "world/block_traits.h"

namespace loam::poi {
namespace {

constexpr PoiKind job(std::string_view name) { return {name, 1, 1}; }
constexpr PoiKind unticketed(std::string_view name) { return {name, 0, 1}; }

// Without a default label, a compiler that warns about unhandled enumerators can point out a newly
// added PoiBlock; at run time such a value ends in none.
std::optional<PoiKind> listed_kind(PoiBlock block) {
  switch (block) {
    case PoiBlock::None: return std::nullopt;
    case PoiBlock::Armorer: return job("voxelmoor:armorer");
    case PoiBlock::Butcher: return job("voxelmoor:butcher");
    case PoiBlock::Cartographer: return job("voxelmoor:cartographer");
    case PoiBlock::Cleric: return job("voxelmoor:cleric");
    case PoiBlock::Farmer: return job("voxelmoor:farmer");
    case PoiBlock::Fisherman: return job("voxelmoor:fisherman");
    case PoiBlock::Fletcher: return job("voxelmoor:fletcher");
    case PoiBlock::Leatherworker: return job("voxelmoor:leatherworker");
    case PoiBlock::Librarian: return job("voxelmoor:librarian");
    case PoiBlock::Mason: return job("voxelmoor:mason");
    case PoiBlock::Shepherd: return job("voxelmoor:shepherd");
    case PoiBlock::Toolsmith: return job("voxelmoor:toolsmith");
    case PoiBlock::Weaponsmith: return job("voxelmoor:weaponsmith");
    case PoiBlock::Meeting: return PoiKind{"voxelmoor:meeting", 32, 6};
    case PoiBlock::BeeNest: return unticketed("voxelmoor:bee_nest");
    case PoiBlock::Beehive: return unticketed("voxelmoor:beehive");
    case PoiBlock::NetherPortal: return unticketed("voxelmoor:nether_portal");
    case PoiBlock::Lodestone: return unticketed("voxelmoor:lodestone");
    case PoiBlock::LightningRod: return unticketed("voxelmoor:lightning_rod");
    case PoiBlock::TestInstance: return unticketed("voxelmoor:test_instance");
  }
  return std::nullopt;
}

}  // namespace

std::optional<PoiKind> kind_of(const BlockState& state, const BlockTraits& traits) {
  if (!traits.game_namespace) return std::nullopt;
  if (traits.is(DyedFamily::Bed)) {
    // Just the head half counts, so a two-block bed gives one home; a foot, or a state without
    // `part`, gives none.
    const auto part = state.properties.find("part");
    if (part != state.properties.end() && part->second == "head") return job("voxelmoor:home");
    return std::nullopt;
  }
  return listed_kind(traits.poi);
}

std::optional<PoiChange> kind_change(const BlockState& old_state, const BlockTraits& old_traits,
                                     const BlockState& new_state, const BlockTraits& new_traits) {
  std::optional<PoiKind> old_kind = kind_of(old_state, old_traits);
  std::optional<PoiKind> new_kind = kind_of(new_state, new_traits);
  // Compares the name and both numbers, and two empty kinds are equal. Bee nest to beehive is a
  // change although their numbers match.
  if (old_kind == new_kind) return std::nullopt;
  return PoiChange{old_kind, new_kind};
}

}  // namespace loam::poi
