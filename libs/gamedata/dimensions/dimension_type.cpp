/*
 * Finds the default clock that a dimension type declares, either in the document a type id names
 * or in a value given inline; both routes end in parse_default_clock and so follow the same rules.
 */
#include "gamedata/dimensions/dimension_type.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"

namespace loam::dimension_type {

Result<std::optional<ResourceId>> default_clock_of(const GameResources& resources, std::string_view id_text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(id_text));
  const std::string path = fmt::format("data/{}/dimension_type/{}.json", id.ns, id.path);
  auto bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) return fail(fmt::format("missing dimension type {}", path));
  const auto parsed = LOAM_TRY(
      with_context(resources.parse_data(*bytes), [&] { return fmt::format("invalid dimension type {}", path); }));
  // This refers into parsed, which has to stay alive until the clock has been read.
  const nlohmann::json& document = *parsed;
  if (!document.is_object()) return fail(fmt::format("dimension type {} must be an object", path));
  return parse_default_clock(document);
}

Result<std::optional<ResourceId>> parse_default_clock(const nlohmann::json& value) {
  if (!value.is_object()) return fail("dimension type must be an object");
  const nlohmann::json* clock = data_document::member(value, "default_clock");
  // A missing clock is a success with an empty optional, while a clock that is not a string or
  // does not parse is an error.
  if (clock == nullptr) return std::optional<ResourceId>{};
  if (!clock->is_string()) return fail("default_clock must be a resource identifier");
  return std::optional(LOAM_TRY(ResourceId::parse(clock->get_ref<const std::string&>())));
}

}  // namespace loam::dimension_type
