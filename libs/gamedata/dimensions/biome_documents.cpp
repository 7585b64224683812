/*
 * Reads JSON documents from the data packs on behalf of several readers: read_shared does the
 * lookup and parsing, read_document copies its result, and the path functions turn ids into file
 * paths.
 */
#include "gamedata/dimensions/biome_documents.h"

namespace loam::biome_documents {

Result<json_record::ValueCache::Value> read_shared(const GameResources& resources, const std::string& path,
                                                   const DocumentMessages& messages) {
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  // The messages are known only at run time, so fmt needs fmt::runtime to accept them; a malformed
  // format string would throw here instead of failing to compile.
  if (!bytes) return fail(fmt::format(fmt::runtime(messages.missing), path));
  return with_context(resources.parse_data(*bytes), [&] { return fmt::format(fmt::runtime(messages.invalid), path); });
}

Result<nlohmann::json> read_document(const GameResources& resources, const std::string& path,
                                     const DocumentMessages& messages) {
  return *LOAM_TRY(read_shared(resources, path, messages));
}

std::string biome_path(const ResourceId& id) { return fmt::format("data/{}/worldgen/biome/{}.json", id.ns, id.path); }

std::string dimension_type_path(const ResourceId& id) {
  return fmt::format("data/{}/dimension_type/{}.json", id.ns, id.path);
}

}  // namespace loam::biome_documents
