/*
 * Looks for the marker entry without following links and turns its presence into an error.
 */
#include "persistence/pending_marker.h"

#include "platform/fs.h"

namespace loam::recovery {

Result<void> pending_check(const std::filesystem::path& world_folder) {
  auto attributes = platform::entry_attributes_no_follow(world_folder / kPendingMarkerName);
  // A failed lookup is an error too, so a folder that cannot be inspected does not pass as one
  // without a marker.
  if (!attributes)
    return std::unexpected(std::move(attributes).error().context("cannot inspect the world save recovery record"));
  if (attributes->has_value())
    return std::unexpected(Error::of_kind(ErrorKind::InterruptedWorldSave, std::string(kInterruptedSaveMessage)));
  return {};
}

}  // namespace loam::recovery
