/*
 * Collects the ids of the world_clock documents into a set, after reading each one and confirming
 * that it parses to a JSON object. The first absent, unreadable or invalid document fails the
 * whole load, so a caller gets no partial set.
 */
#include "gamedata/environment/world_clocks.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"

namespace loam::world_clocks {

Result<void> parse(std::span<const std::uint8_t> bytes) {
  const nlohmann::json document = LOAM_TRY(data_document::parse(bytes));
  if (!document.is_object()) return fail("world clock must be an object");
  return {};
}

Result<std::set<ResourceId>> load(const GameResources& resources) {
  std::set<ResourceId> clocks;
  for (ResourceId& id : LOAM_TRY(resources.list_data("world_clock"))) {
    const std::string path = fmt::format("data/{}/world_clock/{}.json", id.ns, id.path);
    auto bytes = LOAM_TRY(resources.read_data(path));
    if (!bytes) return fail(fmt::format("missing world clock {}", path));
    LOAM_TRY(with_context(parse(*bytes), [&] { return fmt::format("invalid world clock {}", path); }));
    // The id is moved last because path is built from it; the error messages above use that path.
    clocks.insert(std::move(id));
  }
  return clocks;
}

}  // namespace loam::world_clocks
