#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/position.h"

namespace loam {

// Snapshots of the entries of a per-chunk map that hold anything, in key order; each snapshot copies
// the entry, so shared lists gain a reference rather than a copy.
template <typename Entry>
std::vector<std::pair<std::pair<ChunkPos, std::uint8_t>, Entry>> collect_chunk_snapshots(
    const std::map<std::pair<ChunkPos, std::uint8_t>, Entry>& map) {
  std::vector<std::pair<std::pair<ChunkPos, std::uint8_t>, Entry>> out;
  for (const auto& [key, entry] : map) {
    if (entry.holds_anything()) out.emplace_back(key, entry);
  }
  return out;
}

}  // namespace loam
