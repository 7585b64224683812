#include "session/entities/falling_block.h"

#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "platform/fs.h"

namespace loam {
namespace {

std::int32_t floor_saturated(double v) {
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
    const ChunkPos chunk{floor_saturated(block.position[0]) >> 4, floor_saturated(block.position[2]) >> 4};
    if (!world.chunks.contains(chunk)) continue;
    views.push_back({block.previous_position, block.position, block.kind});
  }
  return Shared<std::vector<FallingBlockView>>::make(std::move(views));
}

}  // namespace loam
