#pragma once

// World-opening readers walk the same documents, each naming its failures in its own words.

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/error.h"
#include "gamedata/documents/data_document.h"
#include "resources/game_resources.h"

namespace loam::biome_documents {

// "{}" stands for the document's path.
struct DocumentMessages {
  std::string_view missing;
  std::string_view invalid;
};

// The document as the readers of the installed data packs share it.
Result<json_record::ValueCache::Value> read_shared(const GameResources& resources, const std::string& path,
                                                   const DocumentMessages& messages);
// A copy of it, for a reader that keeps the document.
Result<nlohmann::json> read_document(const GameResources& resources, const std::string& path,
                                     const DocumentMessages& messages);

std::string biome_path(const ResourceId& id);
std::string dimension_type_path(const ResourceId& id);

// Every biome the data packs list, in listing order: `visit(id, path, document)` returns Result<void>.
template <typename Visit>
Result<void> for_each_biome(const GameResources& resources, const DocumentMessages& messages, Visit&& visit) {
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("worldgen/biome"));
  for (const ResourceId& listed_id : listed) {
    const ResourceId id = LOAM_TRY(ResourceId::parse(listed_id.to_string()));
    const std::string path = biome_path(id);
    const auto document = LOAM_TRY(read_shared(resources, path, messages));
    LOAM_TRY(visit(id, path, *document));
  }
  return {};
}

// Fails with `refused` at the first key of a biome's "attributes" that `is_refused(id)`; other keys are
// only parsed.
template <typename IsRefused>
Result<void> refuse_biome_attributes(const nlohmann::json& biome, std::string_view refused, IsRefused&& is_refused) {
  const nlohmann::json* attributes = data_document::member(biome, "attributes");
  if (attributes == nullptr) return {};
  if (!attributes->is_object()) return fail("invalid biome attributes");
  for (const auto& [key, value] : attributes->items()) {
    const ResourceId id = LOAM_TRY(ResourceId::parse(key));
    if (is_refused(id)) return fail(std::string(refused));
  }
  return {};
}

}  // namespace loam::biome_documents
