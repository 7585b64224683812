#pragma once

// The colours of the block tints: the biome colours blended over the columns around a block, and the
// fixed and white tints of the block tint rules. The chunk mesher asks them for every tinted quad.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/position.h"
#include "gamedata/dimensions/biomes.h"
#include "render/chunks/mesh_materials.h"
#include "world/loaded.h"

namespace loam {

using BiomeColorMap = std::map<std::string, BiomeColors, std::less<>>;

// Colour kinds of the biome blend.
enum class ColorKind : std::uint8_t { Grass = 0, Foliage = 1, DryFoliage = 2, Water = 3 };

// One chunk's columns and rows at the few heights a walk up its sections tints at, indexed
// directly: a mesher tints hundreds of thousands of quads, and hashing every row was its cost.
// Positions outside the chunk use the caches' maps.
struct TintWindow {
  static constexpr std::size_t kLayers = 4;
  struct Cell {
    std::uint32_t stamp = 0;  // the layer's stamp when filled
    bool has_grass = false;
    std::uint32_t grass = 0;
    const BiomeColors* colors = nullptr;
  };
  struct Row {
    std::uint32_t stamp = 0;
    std::array<std::uint32_t, 3> sum{};
  };
  // The blended colour of one column of the chunk, once its rows are summed.
  struct Blend {
    std::uint32_t stamp = 0;
    std::array<float, 3> tint{};
  };
  std::int64_t chunk_x = 0;  // lowest block x and z of the chunk
  std::int64_t chunk_z = 0;
  std::int32_t side = 0;                             // 16 + 2 radius columns
  std::array<std::int32_t, kLayers> layer_y{};       // the height, or its biome cell without a zoom seed
  std::array<std::uint32_t, kLayers> layer_stamp{};  // 0: never used
  std::uint32_t last_stamp = 0;
  std::size_t next_layer = 0;
  // Without a zoom seed a column takes the biome of its 4 x 4 cell: the colours of each cell the
  // window's columns fall in, looked up once a layer.
  struct Quart {
    std::uint32_t stamp = 0;
    const BiomeColors* colors = nullptr;
  };
  std::int64_t first_quart_x = 0;  // the cells of the window's lowest column
  std::int64_t first_quart_z = 0;
  std::int32_t quart_side = 0;
  std::vector<Cell> cells;                         // layer, z, x
  std::vector<Quart> quarts;                       // layer, z, x
  std::vector<Row> rows;                           // layer, kind, z, centre x
  std::vector<Blend> blends;                       // layer, kind, z, x of the chunk
  std::vector<std::array<std::uint32_t, 3>> line;  // one row's columns, while its sums are worked out
};

// The biome lookups and blended rows of one meshing call.
struct TintCaches {
  struct Column {
    const BiomeColors* colors = nullptr;
    std::optional<std::uint32_t> grass;
  };
  struct KeyHash {
    std::size_t operator()(const std::array<std::int32_t, 4>& key) const;
  };
  std::uint8_t radius = 0;                                                                      // 0 to 7
  std::unordered_map<std::array<std::int32_t, 4>, Column, KeyHash> columns;                     // x, y, z, 0
  std::unordered_map<std::array<std::int32_t, 4>, std::array<std::uint32_t, 3>, KeyHash> rows;  // x, y, z, kind

  std::optional<TintWindow> window;
  // The last few biome names looked up and their colours: neighbouring columns mostly share one
  // of a few biomes, and a row that crosses a border goes back and forth between two.
  struct NamedColors {
    const char* name = nullptr;
    std::size_t size = 0;
    const BiomeColors* colors = nullptr;
  };
  static constexpr std::size_t kNamedColors = 4;
  std::array<NamedColors, kNamedColors> named{};
  std::size_t next_named = 0;
  // Without a zoom seed a biome is one per 4 x 4 x 4 cell: the last cell looked up and its colours.
  std::optional<std::array<std::int32_t, 3>> last_cell;
  const BiomeColors* last_cell_colors = nullptr;
};

namespace biome_tint {

inline constexpr std::uint8_t kMaxBlendRadius = 7;

// Red, green and blue in 0..1 of colour kind `kind` at `pos`, averaged over the (2r + 1)^2 columns
// around it at its own y.
std::array<float, 3> biome_tint_at(const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches, IVec3 pos,
                                   ColorKind kind);
// Gives `caches` a dense window over the columns of `chunk` and around it, at the caches' radius,
// in the storage of the window it had before, if any.
void open_tint_window(TintCaches& caches, ChunkPos chunk);
// Readies caches of an earlier call for another world or chunk at blend `radius`: every lookup is
// forgotten, the window's storage kept for the next `open_tint_window`.
void reuse_tint_caches(TintCaches& caches, std::uint8_t radius);
// The blended grass colour at 60 %, for the in-game interface.
std::array<float, 3> shaded_grass_tint(const LoadedWorld& world, const BiomeColorMap& colors, IVec3 pos,
                                       std::uint8_t biome_blend);
// The colour of tint index `tint_index` (0 or more) of a block state at `pos`.
std::array<float, 3> block_tint(const MeshStateInfo& state, std::int32_t tint_index, IVec3 pos,
                                const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches);

}  // namespace biome_tint
}  // namespace loam
