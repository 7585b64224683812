/*
 * Formats a saved UUID's four components as bracketed text, in stored order.
 */
#include "session/residency/entity_import.h"

#include <fmt/format.h>

namespace loam {

std::string entity_import::uuid_text(const SavedUuid& uuid) {
  return fmt::format("[{}, {}, {}, {}]", uuid[0], uuid[1], uuid[2], uuid[3]);
}

}  // namespace loam
