/*
 * Gathers the timeline tracks that change a dimension's sky light colour and factor, and applies
 * them to a base lighting for given clock states. load first refuses biomes that set lightmap
 * attributes, then parses the dimension's timelines into tracks; load_for_dimension finds the
 * dimension type document and hands it to load. evaluate needs no files: it applies the tracks in
 * the order load stored them.
 */
#include "gamedata/dimensions/biome_light.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "gamedata/dimensions/biome_documents.h"
#include "gamedata/environment/timelines.h"

namespace loam::biome_light {
namespace {

constexpr biome_documents::DocumentMessages kMessages{.missing = "missing {}", .invalid = "invalid {}"};

constexpr std::string_view kSkyLightColor = "visual/sky_light_color";
constexpr std::string_view kSkyLightFactor = "visual/sky_light_factor";
constexpr std::array<std::string_view, 3> kUnsupportedTracks{"visual/block_light_tint", "visual/ambient_light_color",
                                                             "visual/night_vision_color"};

// Includes the two names that timelines may set: LightmapTracks has no place for a biome, so even
// those are refused when a biome carries them.
bool is_lightmap_attribute(const ResourceId& id) {
  return id.ns == kDefaultNamespace &&
         (id.path == kSkyLightColor || id.path == kSkyLightFactor ||
          std::ranges::find(kUnsupportedTracks, id.path) != kUnsupportedTracks.end());
}

}  // namespace

Result<LightmapTracks> load(const GameResources& resources, const nlohmann::json& dimension_type) {
  LOAM_TRY(biome_documents::for_each_biome(
      resources, kMessages, [](const ResourceId&, const std::string&, const nlohmann::json& biome) {
        return biome_documents::refuse_biome_attributes(
            biome, "biome-dependent lightmap attributes are not yet supported", is_lightmap_attribute);
      }));
  if (!dimension_type.is_object()) return fail("dimension type must be an object");
  const TimelineList list = LOAM_TRY(timelines::parse_dimension_list(resources, dimension_type));
  LightmapTracks tracks;
  LOAM_TRY(timelines::visit_distinct_tracks(
      list, "invalid timeline tracks",
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string& key,
          const nlohmann::json& track) -> Result<void> {
        // Tracks of other namespaces are passed over, as are unlisted names in the default one;
        // only the names in kUnsupportedTracks are errors.
        if (id.ns != kDefaultNamespace) return {};
        if (id.path == kSkyLightColor || id.path == kSkyLightFactor) {
          TimelineTrack parsed = LOAM_TRY(timeline::parse_track(timeline, track, id.path == kSkyLightFactor));
          tracks.push_back(std::move(parsed));
        } else if (std::ranges::find(kUnsupportedTracks, id.path) != kUnsupportedTracks.end()) {
          return fail(fmt::format("unsupported lightmap timeline {}", key));
        }
        return {};
      }));
  return tracks;
}

Result<LightmapTracks> load_for_dimension(const GameResources& resources, std::string_view type_id) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(type_id));
  const auto document =
      LOAM_TRY(biome_documents::read_shared(resources, biome_documents::dimension_type_path(id), kMessages));
  return load(resources, *document);
}

std::optional<DimensionLighting> evaluate(const LightmapTracks& tracks, const DimensionLighting& base,
                                          const ClockStates& clocks) {
  float factor = base.sky_light_factor;
  RgbColor colour = base.sky_light_color;
  // Tracks build on each other, so their order matters. From a base factor of 1.0, multiplying by
  // 0.5 and then 0.4 gives 0.2, but a replacing track of 0.8 after them discards both and gives
  // 0.8.
  for (const TimelineTrack& track : tracks) {
    const std::optional<std::int64_t> time = timeline::clock_time(clocks, track.clock);
    // One track without a clock time voids the whole result, so a caller does not get lighting
    // with only some tracks applied.
    if (!time) return std::nullopt;
    const Vec3 value = timeline::evaluate(track, *time);
    const bool multiply = track.modifier == TrackModifier::Multiply;
    if (track.float_values) {
      factor = multiply ? factor * value.x : value.x;
    } else if (multiply) {
      colour = {colour.r * value.x, colour.g * value.y, colour.b * value.z};
    } else {
      colour = {value.x, value.y, value.z};
    }
  }
  DimensionLighting result = base;
  // Clamped after the last track, not at each step: 2.0 followed by a multiplier of 0.4 gives 0.8,
  // where clamping early would give 0.4. The colour is passed on unclamped.
  result.sky_light_factor = std::clamp(factor, 0.0f, 1.0f);
  result.sky_light_color = colour;
  return result;
}

}  // namespace loam::biome_light
