/*
 * Resolves the tags behind vibration handling: two game-event tags in one function, three block
 * tags in the other. Both work from ids the caller supplies and return either a complete struct or
 * the first failure, never a partly filled one.
 */
#include "gamedata/blocks/vibration_tags.h"

#include <fmt/format.h>

#include "gamedata/tags/block_tags.h"

namespace loam::vibration_tags {

Result<VibrationGameEventTags> resolve_game_events(const GameResources& resources, const IdTextSet& known_events) {
  MaybeTagCache cache;
  TagIdSet in_progress;
  // Both lookups share `cache` and `in_progress`, which live only for this call.
  auto vibrations =
      LOAM_TRY(tags::require_game_event_tag(resources, known_events, cache, in_progress, "voxelmoor:vibrations"));
  auto sneaking = LOAM_TRY(tags::require_game_event_tag(resources, known_events, cache, in_progress,
                                                        "voxelmoor:ignore_vibrations_sneaking"));
  return VibrationGameEventTags{std::move(vibrations), std::move(sneaking)};
}

Result<VibrationTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  if (block_ids.empty()) return fail("block registry is empty");
  // The order here is a contract: `sets[0]`, `sets[1]` and `sets[2]` below fill `occludes`,
  // `dampens` and `resonators` by position.
  static const std::vector<ResourceId> kTags = block_tags::parse_fixed_ids(
      {"voxelmoor:occludes_vibration_signals", "voxelmoor:dampens_vibrations", "voxelmoor:vibration_resonators"});
  TagCache cache;
  LoadedTags loaded;
  auto sets = LOAM_TRY(block_tags::resolve_in_order(files, block_ids, kTags, cache, loaded, [](const ResourceId& tag) {
    return fmt::format("cannot resolve vibration block tag {}:{}", tag.ns, tag.path);
  }));
  return VibrationTags{block_ids, std::move(sets[0]), std::move(sets[1]), std::move(sets[2])};
}

}  // namespace loam::vibration_tags
