#pragma once

#include <map>
#include <set>
#include <string>

#include "core/position.h"
#include "session/residency/nbt_uuid.h"

namespace loam {

// Which chunks had their saved entities imported, per kind, and the chunk each imported UUID came
// from. Both only grow: a chunk that comes back is not imported again.
struct SavedEntityImports {
  std::set<ChunkPos> item_chunks;
  std::set<ChunkPos> orb_chunks;
  std::set<ChunkPos> falling_block_chunks;
  std::map<SavedUuid, ChunkPos> item_uuids;
  std::map<SavedUuid, ChunkPos> orb_uuids;
  std::map<SavedUuid, ChunkPos> falling_block_uuids;
};

namespace entity_import {

// [1, -2, 3, 4]
std::string uuid_text(const SavedUuid& uuid);

}  // namespace entity_import
}  // namespace loam
