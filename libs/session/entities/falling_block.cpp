/*
 * Creates the start record of a falling block, builds the client's view list and checks block
 * placement against falling blocks. An entity's position is the bottom centre of its box. The view
 * list is a fresh vector: the store and its snapshot are left as they are.
 */
#include "session/entities/falling_block.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "platform/fs.h"

namespace loam {
namespace {

// The falling-block box: f32 constants widened, as the entity keeps them.
constexpr double kFallingHalfWidth = static_cast<double>(0.49f);
constexpr double kFallingHeight = static_cast<double>(0.98f);
constexpr double kOverlapEpsilon = 1e-7;

std::int32_t floor_saturated(double v) {
  // Converting NaN or an out-of-range double to an integer is undefined in C++, hence the zero and
  // the clamps.
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (f >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

}  // namespace

FallingBlockStart FallingBlock::new_spawn(const IVec3& origin, const DVec3& position) {
  EntityUuid bytes{};
  platform::random_bytes(std::span<std::uint8_t>(bytes));
  // Sets the version and variant bits of the UUID; the other 122 bits stay random.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  FallingBlockStart start;
  start.position = position;
  start.chunks = {chunk_of(origin)};
  start.origin = origin;
  start.identity = bytes;
  return start;
}

void push_falling_block(std::vector<FallingBlock>& list, FallingBlock block) { list.push_back(block); }

Shared<std::vector<FallingBlockView>> falling_block_views(const FallingBlockStore& falling, const LoadedWorld& world) {
  std::vector<FallingBlockView> views;
  for (const FallingBlock& block : falling.blocks) {
    // Flooring before the shift keeps negative positions in the right chunk: x = -0.5 gives block
    // -1 and chunk -1, where truncation would give chunk 0.
    const ChunkPos chunk{floor_saturated(block.position[0]) >> 4, floor_saturated(block.position[2]) >> 4};
    if (!world.chunks.contains(chunk)) continue;
    views.push_back({block.previous_position, block.position, block.kind});
  }
  return Shared<std::vector<FallingBlockView>>::make(std::move(views));
}

namespace placement {

bool placement_unobstructed(const BlockReads& reads, std::span<const FallingBlock> falling, const IVec3& relative,
                            std::span<const ShapeBox> boxes) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  // A position that cannot be made absolute counts as obstructed.
  if (!at) return false;
  const auto overlap = [](double min_a, double max_a, double min_b, double max_b) {
    return std::min(max_a, max_b) - std::max(min_a, min_b) > kOverlapEpsilon;
  };
  for (const FallingBlock& block : falling) {
    // Entries that hold a saved record do not block placement.
    if (block.saved) continue;
    const auto& p = block.position;
    for (const ShapeBox& b : boxes) {
      // The boxes must overlap on all three axes by more than the epsilon, so faces that merely
      // touch do not obstruct. A falling block at x = 0.5 spans 0.01 to 0.99 and leaves a cube
      // placed at x = 1 free.
      if (overlap(p[0] - kFallingHalfWidth, p[0] + kFallingHalfWidth, at->x + static_cast<double>(b.min_x),
                  at->x + static_cast<double>(b.max_x)) &&
          overlap(p[1], p[1] + kFallingHeight, at->y + static_cast<double>(b.min_y),
                  at->y + static_cast<double>(b.max_y)) &&
          overlap(p[2] - kFallingHalfWidth, p[2] + kFallingHalfWidth, at->z + static_cast<double>(b.min_z),
                  at->z + static_cast<double>(b.max_z)))
        return false;
    }
  }
  return true;
}

}  // namespace placement
}  // namespace loam
