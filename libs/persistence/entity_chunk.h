#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"

namespace loam {

// A checked entity-chunk document; the entities stay as NBT for the entity code.
struct EntityChunk {
  Shared<NbtRoot> root;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

struct PoiRecord {
  TarnString type;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int32_t free_tickets = 0;

  friend bool operator==(const PoiRecord&, const PoiRecord&) = default;
};

struct PoiSection {
  std::vector<PoiRecord> records;
  bool valid = false;
};

struct PoiChunk {
  Shared<NbtRoot> root;
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::map<std::int32_t, PoiSection> sections;
};

namespace entity_chunk {

Result<EntityChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z);
// The elements of the Entities list; empty when it is missing or not a list.
std::span<const NbtTag> entities_list(const EntityChunk& chunk);

}  // namespace entity_chunk

namespace poi_chunk {

Result<PoiChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z);

}  // namespace poi_chunk
}  // namespace loam
