/*
 * Builds what the respawn logic needs from a dimension type document, the timelines it lists and
 * the biome documents. load_for_dimension turns a type id into a document and passes it to load,
 * which collects the dimension's rules, the fixed-time flag, the sky light, the respawn tracks and
 * the biome rules into one RespawnEnvironment. The sky light comes from parse, which can also be
 * called alone. A failure ends the load, except that an error from parse only leaves the sky light
 * empty.
 */
#include "gamedata/dimensions/dimension_timelines.h"

#include <fmt/format.h>

#include <array>

#include "gamedata/dimensions/biome_documents.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/environment/timelines.h"

namespace loam::dimension_timelines {
namespace {

constexpr std::string_view kSkyLightLevel = "gameplay/sky_light_level";
constexpr std::array<std::string_view, 3> kRespawnAttributes{"gameplay/respawn_anchor_works",
                                                             "gameplay/straw_bed_rule", "gameplay/bed_rule"};

constexpr biome_documents::DocumentMessages kMessages{.missing = "missing environment definition {}",
                                                      .invalid = "invalid environment definition {}"};

// The table holds bare paths, so the namespace is tested separately; the same path under another
// namespace does not count.
bool is_respawn_attribute(const ResourceId& id) {
  return id.ns == kDefaultNamespace && std::ranges::find(kRespawnAttributes, id.path) != kRespawnAttributes.end();
}

// A document without attributes yields default rules, not an error, so a biome that sets none
// still gets its entry in biome_rules.
Result<RespawnRules> rules_of(const nlohmann::json& document) {
  const nlohmann::json* attributes = data_document::member(document, "attributes");
  if (attributes == nullptr) return RespawnRules{};
  return respawn_rules::parse_attributes(*attributes);
}

}  // namespace

Result<SkyLightLevel> parse(const GameResources& resources, const nlohmann::json& dimension_type) {
  if (!dimension_type.is_object()) return fail("dimension type must be an object");
  SkyLightLevel level;
  level.base = LOAM_TRY(sky_light::read_base_level(data_document::member(dimension_type, "attributes")));
  const TimelineList list = LOAM_TRY(timelines::parse_dimension_list(resources, dimension_type));
  // The first callback clears this flag, so the duplicate check covers one timeline at a time, and
  // several timelines may each add a sky light track.
  bool seen = false;
  LOAM_TRY(timelines::visit_tracks(
      list, "invalid timeline tracks", [&](const nlohmann::json&) { seen = false; },
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string&,
          const nlohmann::json& track) -> Result<void> {
        if (id.ns != kDefaultNamespace || id.path != kSkyLightLevel) return {};
        // Parsed ids are compared, not key text, so two spellings that parse to the same id are
        // duplicates.
        if (seen) return fail("duplicate sky light track");
        seen = true;
        return sky_light::parse_track(timeline, track, level.tracks);
      }));
  return level;
}

Result<RespawnEnvironment> load(const GameResources& resources, const nlohmann::json& dimension_type) {
  if (!dimension_type.is_object()) return fail("dimension type must be an object");
  RespawnEnvironment environment;
  environment.dimension_rules = LOAM_TRY(rules_of(dimension_type));
  if (const nlohmann::json* fixed = data_document::member(dimension_type, "has_fixed_time")) {
    if (!fixed->is_boolean()) return fail("invalid fixed-time flag");
    environment.fixed_time = fixed->get<bool>();
  }
  if (!environment.fixed_time) {
    // A broken sky light track only leaves the level out; the rest of the environment still loads.
    Result<SkyLightLevel> level = parse(resources, dimension_type);
    if (level) environment.sky_light = std::move(*level);
  }
  // The list is parsed again here because parse keeps its own. A list that cannot be parsed
  // therefore still fails the load, even though the error from parse was dropped above.
  const TimelineList list = LOAM_TRY(timelines::parse_dimension_list(resources, dimension_type));
  LOAM_TRY(timelines::visit_distinct_tracks(
      list, "invalid active timeline tracks",
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string& key,
          const nlohmann::json& track) -> Result<void> {
        if (!is_respawn_attribute(id)) return {};
        RespawnTrack parsed = LOAM_TRY(respawn_rules::parse_track(timeline, track, key));
        environment.respawn_tracks.push_back(std::move(parsed));
        return {};
      }));
  LOAM_TRY(biome_documents::for_each_biome(
      resources, kMessages,
      [&](const ResourceId& id, const std::string& path, const nlohmann::json& biome) -> Result<void> {
        if (!biome.is_object()) return fail(fmt::format("environment definition {} is not an object", path));
        RespawnRules rules =
            LOAM_TRY(with_context(rules_of(biome), [&] { return fmt::format("invalid attributes in {}", path); }));
        // emplace leaves an existing entry alone and reports false, so a repeated id stops the
        // load and neither document silently wins.
        if (!environment.biome_rules.emplace(id, std::move(rules)).second) return fail("duplicate biome identifier");
        return {};
      }));
  // Biomes without attributes are entries too, so an empty map means that the walk delivered no
  // biome at all.
  if (environment.biome_rules.empty()) return fail("biome registry is empty");
  return environment;
}

Result<RespawnEnvironment> load_for_dimension(const GameResources& resources, std::string_view type_id) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(type_id));
  const std::string path = biome_documents::dimension_type_path(id);
  const auto document = LOAM_TRY(biome_documents::read_shared(resources, path, kMessages));
  return with_context(load(resources, *document), [&] { return fmt::format("invalid environment in {}", path); });
}

}  // namespace loam::dimension_timelines
