/*
 * Resolves the type of each known dimension but the_end and keeps those whose flags let weather
 * fall. load gathers the ids, gets a type source for each from inline_dimension_type and hands it
 * to from_source, whose result decides whether the dimension is kept, skipped or ends the search
 * without an answer.
 */
#include "gamedata/dimensions/weather_topology.h"

#include <algorithm>
#include <set>

#include "gamedata/dimensions/dimension_type.h"

namespace loam {

namespace dimension_type {

Result<DimensionType> from_source(const GameResources& resources, const DimensionTypeSource& source,
                                  const DimensionId& dimension) {
  if (const auto* document = std::get_if<InlineDocument>(&source)) return parse(*document->bytes);
  if (const auto* id = std::get_if<TypeIdentifier>(&source)) return load(resources, id->text);
  return dimension_type_for_id(resources, dimension.to_string());
}

}  // namespace dimension_type

namespace weather_topology {

Result<std::optional<WeatherTopology>> load(const GameResources& resources, const DimensionId& current,
                                            const std::map<DimensionId, SavedDimensionType>* saved) {
  if (saved == nullptr) return std::optional<WeatherTopology>{};
  const DimensionId overworld = LOAM_TRY(DimensionId::parse("voxelmoor:overworld"));
  std::set<DimensionId> known;
  for (const auto& [id, type] : *saved) known.insert(id);
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("dimension"));
  // The set merges saved and pack ids, so a dimension in both is looked at once.
  for (const ResourceId& id : listed) known.insert(LOAM_TRY(DimensionId::parse(id.to_string())));
  if (!known.contains(current) || !known.contains(overworld)) return std::optional<WeatherTopology>{};

  WeatherTopology topology;
  for (const DimensionId& dimension : known) {
    // Skipped before its type is resolved, so a type that cannot be loaded does no harm here.
    if (dimension.namespace_ == "voxelmoor" && dimension.path == "the_end") continue;
    const DimensionTypeSource source = LOAM_TRY(dimension_preset::inline_dimension_type(resources, dimension, saved));
    const DimensionType type = LOAM_TRY(dimension_type::from_source(resources, source, dimension));
    // Comes before the ceiling test, so a missing ceiling flag matters only where there is sky
    // light.
    if (!type.has_skylight) continue;
    if (!type.has_ceiling) return std::optional<WeatherTopology>{};
    if (*type.has_ceiling) continue;
    topology.push_back(dimension);
  }
  const auto first = std::ranges::find(topology, overworld);
  // Moves one element and keeps the rest in order: a, b, overworld, c becomes overworld, a, b, c.
  if (first != topology.end()) std::rotate(topology.begin(), first, first + 1);
  return std::optional(std::move(topology));
}

}  // namespace weather_topology
}  // namespace loam
