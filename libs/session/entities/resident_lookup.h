#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/position.h"
#include "session/entities/items.h"

namespace loam::items {

// `is_resident` for the many lookups of one pass: a set that fits a small rectangle is held as a
// bitmap over it. It refers to the set, which must stay unchanged while the lookup is used.
class ResidentLookup {
 public:
  explicit ResidentLookup(const std::optional<std::set<ChunkPos>>& resident);

  bool contains(const DVec3& p) const {
    if (!present_) return true;
    const std::optional<ChunkPos> chunk = resident_chunk_of(p);
    if (!chunk) return false;
    if (set_ != nullptr) return set_->contains(*chunk);
    const std::int64_t x = std::int64_t{chunk->x} - x0_, z = std::int64_t{chunk->z} - z0_;
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return false;
    return bits_[static_cast<std::size_t>(z * width_ + x)] != 0;
  }

 private:
  // Above this many chunks in the rectangle the set itself answers.
  static constexpr std::int64_t kMaxBitmap = std::int64_t{1} << 16;

  bool present_ = false;  // without a set everything is resident
  const std::set<ChunkPos>* set_ = nullptr;
  std::int32_t x0_ = 0, z0_ = 0;
  std::int64_t width_ = 0, depth_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace loam::items
