#pragma once

// The demo world's geometry: every block a full cube (or 15/16 high for the low blocks) textured
// from fixed tiles of the demo atlas, and the little spinning cubes of dropped items that have no
// item model, textured from the dropped item atlas.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "render/chunks/chunk_mesher.h"
#include "world/block_world.h"

namespace loam::mesh {

// The demo terrain atlas is a grid of 8 x 14 tiles; the dropped item atlas 8 x 12.
inline constexpr std::uint32_t kAtlasColumns = 8;
inline constexpr std::uint32_t kTerrainAtlasRows = 14;
inline constexpr std::uint32_t kItemAtlasRows = 12;
inline constexpr std::uint32_t kMissingItemCell = 90;

// Faces in the order every mesher here emits them.
enum class Face : std::uint8_t { Up, Down, East, West, South, North };
inline constexpr std::size_t kFaceCount = 6;

// Directional brightness per face, in face order.
inline constexpr std::array<float, kFaceCount> kFaceShades = {1.0f, 0.55f, 0.75f, 0.75f, 0.85f, 0.85f};

// The whole world as one vertex list, six vertices per visible face, sections in ascending order.
std::vector<ChunkVertex> mesh_section_simple(const BlockWorld& world);
// The same over a shared section map, as a published view holds it.
std::vector<ChunkVertex> mesh_section_simple(const BlockWorld::SectionMap& sections);

// The demo atlas tile of `kind`'s face; none for kinds that draw nothing.
std::optional<std::uint32_t> block_tile(BlockKind kind, Face face);

// The texture turn of a block at `position` (0..3), before the kind decides what to make of it.
std::uint32_t texture_rotation(const IVec3& position);

// One dropped item drawn as a block: what the renderer reads of the game's dropped item snapshot.
struct DroppedItemBlock {
  std::string_view id;  // "voxelmoor:dirt"
  std::array<double, 3> position{};
  std::uint32_t age = 0;  // ticks
};

// The dropped item atlas cell of `id`'s face; kMissingItemCell for ids no table knows.
std::uint32_t item_cell(std::string_view id, Face face);

// 36 vertices per item, relative to `origin`, skipping the items whose `has_model` entry is set. A
// given `has_model` holds exactly one entry per item (the caller checks). `time`: seconds since the
// dropped item renderer started.
std::vector<ChunkVertex> dropped_item_block_mesh(std::span<const DroppedItemBlock> items,
                                                 std::optional<std::span<const bool>> has_model, const IVec3& origin,
                                                 float time);

}  // namespace loam::mesh
