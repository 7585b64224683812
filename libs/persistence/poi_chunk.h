#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"

namespace loam {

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

namespace poi_chunk {

// Checks a point-of-interest document strictly and decodes its records by section.
Result<PoiChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z);

}  // namespace poi_chunk
}  // namespace loam
