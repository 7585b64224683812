#include "gui/equipment_models.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "resources/json_record.h"

namespace loam {

namespace {

// The canonical text of an identifier member, none when it is not a string or does not parse.
std::optional<std::string> canonical_id(const nlohmann::json& document, std::string_view key) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_string()) return std::nullopt;
  auto id = ResourceId::parse(found->get_ref<const std::string&>());
  if (!id) return std::nullopt;
  return id->to_string();
}

// Calls `take(key, document)` for every listed document of `directory` that parses as a JSON object.
template <typename Take>
Result<void> for_each_document(const GameResources& resources, std::string_view directory, Take&& take) {
  const auto ids = LOAM_TRY(resources.list_data(directory));
  for (const ResourceId& id : ids) {
    const auto bytes = LOAM_TRY(resources.read_data(fmt::format("data/{}/{}/{}.json", id.ns, directory, id.path)));
    if (!bytes) continue;
    auto document = json_record::parse_value(*bytes);
    if (!document || !document->is_object()) continue;
    take(fmt::format("{}:{}", id.ns, id.path), *document);
  }
  return {};
}

}  // namespace

Result<TrimRegistry> load_trim_definitions(const GameResources& resources) {
  TrimRegistry registry;
  LOAM_TRY(for_each_document(resources, "trim_material", [&](std::string key, const nlohmann::json& document) {
    if (auto palette = canonical_id(document, "palette_id")) registry.materials[std::move(key)] = std::move(*palette);
  }));
  LOAM_TRY(for_each_document(resources, "trim_pattern", [&](std::string key, const nlohmann::json& document) {
    auto asset = canonical_id(document, "asset_id");
    if (!asset) return;
    const auto decal = document.find("decal");
    registry.patterns[std::move(key)] =
        TrimPattern{std::move(*asset), decal != document.end() && decal->is_boolean() && decal->get<bool>()};
  }));
  return registry;
}

}  // namespace loam
