/*
 * Builds a map from biome id to climate by listing the biome documents, then reading and parsing
 * each in turn. A failed listing ends the load, while a failure inside one biome stays in its own
 * `Result` and is dropped.
 */
#include "gamedata/dimensions/biome_list.h"

#include <fmt/format.h>

namespace loam::biome_list {
namespace {

Result<BiomeClimate> read_biome(const GameResources& resources, const std::string& text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  const std::optional<Bytes> bytes =
      LOAM_TRY(resources.read_data(fmt::format("data/{}/worldgen/biome/{}.json", id.ns, id.path)));
  if (!bytes) return fail("missing biome");
  return biome_json::read_precipitation(
      *LOAM_TRY(with_context(resources.parse_data(*bytes), biome_json::kInvalidBiomeJson)));
}

}  // namespace

Result<PrecipitationBiomes> load(const GameResources& resources) {
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("worldgen/biome"));
  PrecipitationBiomes biomes;
  for (const ResourceId& id : listed) {
    std::string text = id.to_string();
    Result<BiomeClimate> climate = read_biome(resources, text);
    // The key can be moved here because `read_biome` has already finished with `text`.
    if (climate) biomes.emplace(std::move(text), *climate);
  }
  return biomes;
}

}  // namespace loam::biome_list
