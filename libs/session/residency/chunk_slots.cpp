#include "session/residency/chunk_slots.h"

#include "persistence/storage.h"

namespace loam {
namespace {

std::uint32_t distance(std::int32_t a, std::int32_t b) {
  return a > b ? static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)
               : static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a);
}

}  // namespace

bool ChunkWindow::holds(ChunkPos chunk) const {
  return distance(chunk.x, centre.x) <= radius && distance(chunk.z, centre.z) <= radius;
}

bool window_holds(const std::optional<ChunkWindow>& window, ChunkPos chunk) { return window && window->holds(chunk); }

Result<void> poi_chunk::validate_for(std::int32_t x, std::int32_t z, const std::optional<PoiSlot>& field) {
  if (!field || !field->is_present()) return {};
  const PoiChunk& document = **field->document;
  if (document.x != x || document.z != z) return fail("POI chunk position mismatch");
  LOAM_TRY(poi_chunk::decode_entry(*document.root, x, z));
  return {};
}

}  // namespace loam
