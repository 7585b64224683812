/*
 * Reads a boolean attribute of a dimension type as a base value plus at most one timeline track.
 * The `load` functions fetch the type's document and hand it to the matching `parse`, which takes
 * the base from the document and then searches the dimension's timelines. Water evaporation uses
 * the same path, but first goes through the biomes and refuses any that set the attribute
 * themselves.
 */
#include "gamedata/dimensions/dimension_attributes.h"

#include <fmt/format.h>

#include "gamedata/dimensions/biome_documents.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/environment/timelines.h"

namespace loam {
namespace {

constexpr biome_documents::DocumentMessages kTypeMessages{.missing = "missing dimension type {}",
                                                          .invalid = "invalid dimension type {}"};
constexpr biome_documents::DocumentMessages kBiomeMessages{.missing = "missing biome {}",
                                                           .invalid = "invalid biome {}"};

}  // namespace

namespace dimension_type {

// Failures to read or parse are reported with the dimension type messages; the object check comes
// on top, so callers can look up members directly.
Result<json_record::ValueCache::Value> read_document(const GameResources& resources, std::string_view type_id) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(type_id));
  const std::string path = biome_documents::dimension_type_path(id);
  auto document = LOAM_TRY(biome_documents::read_shared(resources, path, kTypeMessages));
  if (!document->is_object()) return fail(fmt::format("dimension type {} is not an object", path));
  return document;
}

}  // namespace dimension_type

namespace dimension_attributes {

// Without an "attributes" member the base keeps the default of `BooleanAttribute`, and the
// timelines are still searched.
Result<BooleanAttribute> parse(const GameResources& resources, const nlohmann::json& dimension_type,
                               std::string_view path) {
  if (!dimension_type.is_object()) return fail("dimension type must be an object");
  BooleanAttribute attribute;
  if (const nlohmann::json* attributes = data_document::member(dimension_type, "attributes")) {
    attribute.base = LOAM_TRY(
        with_context(environment::read_bool_attribute(*attributes, path), std::string_view("invalid dimension attributes")));
  }
  const TimelineList list = LOAM_TRY(timelines::parse_dimension_list(resources, dimension_type));
  LOAM_TRY(timelines::visit_tracks(
      list, "invalid timeline tracks", [](const nlohmann::json&) {},
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string&,
          const nlohmann::json& track) -> Result<void> {
        // Tracks of other attributes are passed over without being parsed, so their contents
        // cannot fail this call.
        if (id.ns != kDefaultNamespace || id.path != path) return {};
        // The list is shared by the visits to all timelines, so a second match is refused even
        // when it comes from a different timeline than the first.
        if (!attribute.tracks.empty()) return fail(fmt::format("duplicate environment attribute {}", path));
        BoolTrack parsed = LOAM_TRY(environment::parse_bool_track(timeline, track));
        attribute.tracks.push_back(std::move(parsed));
        return {};
      }));
  return attribute;
}

Result<BooleanAttribute> load(const GameResources& resources, std::string_view type_id, std::string_view path) {
  // The local keeps hold of the document while `parse` works on a plain reference to it.
  const auto document = LOAM_TRY(dimension_type::read_document(resources, type_id));
  return parse(resources, *document, path);
}

}  // namespace dimension_attributes

namespace biome_water_evaporation {

// The biome check runs first, so a biome that sets the attribute is reported even if the dimension
// type is faulty too.
Result<BooleanAttribute> parse(const GameResources& resources, const nlohmann::json& dimension_type) {
  bool any = false;
  LOAM_TRY(biome_documents::for_each_biome(
      resources, kBiomeMessages, [&](const ResourceId&, const std::string&, const nlohmann::json& biome) {
        // Set before the refusal check and for every biome visited, so it records that the
        // registry has entries, not that they passed.
        any = true;
        return biome_documents::refuse_biome_attributes(biome, "water evaporation varies by biome",
                                                        [](const ResourceId& id) {
                                                          return id.ns == kDefaultNamespace && id.path == kPath;
                                                        });
      }));
  // With no biomes the loop above would succeed without having checked anything, so an empty
  // registry is an error of its own.
  if (!any) return fail("biome registry is empty");
  return dimension_attributes::parse(resources, dimension_type, kPath);
}

Result<BooleanAttribute> load(const GameResources& resources, std::string_view type_id) {
  const auto document = LOAM_TRY(dimension_type::read_document(resources, type_id));
  return parse(resources, *document);
}

}  // namespace biome_water_evaporation
}  // namespace loam
