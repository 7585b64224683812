/*
 * Builds the two preset lists from their tags, each expanded against the registry of presets found
 * in the data, with fallbacks where a tag gives nothing.
 */
#include "gamedata/dimensions/world_presets.h"

#include "gamedata/tags/tags.h"

namespace loam::world_presets {

Result<WorldPresets> load(const GameResources& resources) {
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("worldgen/world_preset"));
  const TagIdSet registry(listed.begin(), listed.end());
  if (registry.empty()) return fail("world preset registry is empty");
  PresetTagCache cache;
  // The cache is shared by both expansions, while in_progress starts empty for each tag.
  auto expand = [&](std::string_view tag) -> Result<std::optional<std::vector<ResourceId>>> {
    TagIdSet in_progress;
    return tags::expand_world_preset_tag(resources, *ResourceId::parse(tag), registry, cache, in_progress);
  };
  WorldPresets presets;
  auto normal = LOAM_TRY(expand("voxelmoor:normal"));
  if (normal && !normal->empty()) {
    presets.normal = std::move(*normal);
  } else {
    presets.normal.assign(registry.begin(), registry.end());
  }
  // Runs after normal is settled, because normal is the fallback here.
  auto extended = LOAM_TRY(expand("voxelmoor:extended"));
  presets.extended = extended && !extended->empty() ? std::move(*extended) : presets.normal;
  return presets;
}

}  // namespace loam::world_presets
