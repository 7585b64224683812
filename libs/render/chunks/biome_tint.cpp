/*
 * Works out a block's tint from the colours of the biomes around it, averaged over a square of (2r
 * + 1) by (2r + 1) columns at one height. A request takes one of two routes: through a window of
 * flat arrays laid over one chunk, or through maps keyed by position when the window does not
 * cover it. Both end in the same biome lookup and the same averaging. The working state sits in
 * the caller's TintCaches, which lookups modify, so threads must not use one object at the same
 * time. The radius has to be set before the window is opened, since it sizes the arrays.
 */
#include "render/chunks/biome_tint.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace loam {

// Folds the four numbers in one after another, multiplying between them, so the same values in
// another order generally hash differently. The cast to 32 unsigned bits keeps a negative
// coordinate from filling the upper half of the state with ones.
std::size_t TintCaches::KeyHash::operator()(const std::array<std::int32_t, 4>& key) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const std::int32_t v : key) {
    h ^= static_cast<std::uint32_t>(v);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return static_cast<std::size_t>(h);
}

namespace biome_tint {
namespace {

// Each channel value over 255, divided once: a table gives the very quotients the division does.
constexpr std::array<float, 256> kChannels = [] {
  std::array<float, 256> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(i) / 255.0f;
  return out;
}();

// Takes 0xRRGGBB and ignores the bits above it: 0x3F76E4 gives 63/255, 118/255 and 228/255.
std::array<float, 3> unpack(std::uint32_t rgb) {
  return {kChannels[rgb >> 16 & 0xFF], kChannels[rgb >> 8 & 0xFF], kChannels[rgb & 0xFF]};
}

// Null means that the position has no biome or that its biome has no entry in the map; callers
// then use default colours. The pointer leads into `colors`, and the caches keep it, so that map
// must stay unchanged in place while they are in use.
const BiomeColors* biome_colors_at(const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches,
                                   std::int32_t x, std::int32_t y, std::int32_t z) {
  // Without a zoom seed one answer holds for a whole 4x4x4 cell, so the last cell is remembered.
  // With one, neighbouring blocks of a cell may differ and this shortcut is skipped. The shift
  // rounds down for negatives too: -1 falls in cell -1, not 0.
  if (!world.zoom_seed) {
    const std::array<std::int32_t, 3> cell{x >> 2, y >> 2, z >> 2};
    if (caches.last_cell == cell) return caches.last_cell_colors;
    caches.last_cell = cell;
    // Set before the lookup so that the early return for a missing biome leaves null remembered
    // for this cell, not the colours of the cell before.
    caches.last_cell_colors = nullptr;
  }
  const auto biome = world.biome_at_unclamped(x, y, z);
  if (!biome) return nullptr;
  // Names live in the world's table, so equal pointers are equal names.
  const BiomeColors* found = nullptr;
  // Kept apart from `found` because null is also a remembered answer: a biome without an entry is
  // not searched for again while its slot lasts.
  bool known = false;
  for (const TintCaches::NamedColors& named : caches.named) {
    if (named.name == biome->data() && named.size == biome->size()) {
      found = named.colors;
      known = true;
      break;
    }
  }
  if (!known) {
    const auto entry = colors.find(*biome);
    found = entry != colors.end() ? &entry->second : nullptr;
    // The slots are filled in a ring, so a new biome pushes out the one stored longest ago,
    // however recently that one was used.
    caches.named[caches.next_named] = {biome->data(), biome->size(), found};
    caches.next_named = (caches.next_named + 1) % TintCaches::kNamedColors;
  }
  if (!world.zoom_seed) caches.last_cell_colors = found;
  return found;
}

std::uint32_t kind_color(const BiomeColors* colors, ColorKind kind) {
  switch (kind) {
    case ColorKind::Grass: return 0;  // callers read the modified grass colour
    case ColorKind::Foliage: return colors ? colors->foliage : biome_json::kDefaultFoliage;
    case ColorKind::DryFoliage: return colors ? colors->dry_foliage : biome_json::kDefaultDryFoliage;
    case ColorKind::Water: return colors ? colors->water : 0x3F76E4u;
  }
  return 0xFFFFFF;
}

// A biome's modifier may vary the colour with x and z, so the result is kept per column and not
// per biome.
std::uint32_t grass_color(const BiomeColors* colors, std::int32_t x, std::int32_t z) {
  return colors ? colors->grass_color_modifier.apply(colors->grass, x, z) : biome_json::kDefaultGrass;
}

// The tint kinds share one entry per column, hence the constant 0 in the key. The biome is looked
// up when the entry is created, and the grass colour is worked out only once grass is asked for.
std::uint32_t column_color(const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches, std::int32_t x,
                           std::int32_t y, std::int32_t z, ColorKind kind) {
  auto [it, fresh] = caches.columns.try_emplace(std::array<std::int32_t, 4>{x, y, z, 0});
  TintCaches::Column& column = it->second;
  if (fresh) column.colors = biome_colors_at(world, colors, caches, x, y, z);
  if (kind != ColorKind::Grass) return kind_color(column.colors, kind);
  if (!column.grass) column.grass = grass_color(column.colors, x, z);
  return *column.grass;
}

// Adds through unsigned numbers because signed overflow is undefined: 2147483647 plus 1 gives
// -2147483648, so a blend at the edge of the range goes on at the other end.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void add_rgb(std::array<std::uint32_t, 3>& sum, std::uint32_t rgb) {
  sum[0] += rgb >> 16 & 0xFF, sum[1] += rgb >> 8 & 0xFF, sum[2] += rgb & 0xFF;
}

// Divides in whole numbers and drops the remainder: a channel sum of 1000 over 9 cells gives 111.
// No mean exceeds 255, so the three fit side by side in one word.
template <std::uint32_t kCells>
std::array<float, 3> average_over(const std::array<std::uint32_t, 3>& sum) {
  return unpack((sum[0] / kCells) << 16 | (sum[1] / kCells) << 8 | (sum[2] / kCells));
}

// A division by a constant of each blend radius: the blended rows of every tinted block end here.
std::array<float, 3> average(const std::array<std::uint32_t, 3>& sum, std::int32_t r) {
  switch (r) {
    case 1: return average_over<9>(sum);
    case 2: return average_over<25>(sum);
    case 3: return average_over<49>(sum);
    case 4: return average_over<81>(sum);
    case 5: return average_over<121>(sum);
    case 6: return average_over<169>(sum);
    case 7: return average_over<225>(sum);
    default: break;
  }
  // Reached for a radius without a case above; the result is the same, only with a divisor worked
  // out at run time.
  const auto cells = static_cast<std::uint32_t>((2 * r + 1) * (2 * r + 1));
  return unpack((sum[0] / cells) << 16 | (sum[1] / cells) << 8 | (sum[2] / cells));
}

// Every stamp the window's cells hold back to 0, below any stamp a layer is given.
void forget_stamps(TintWindow& window) {
  for (TintWindow::Cell& cell : window.cells) cell.stamp = 0;
  for (TintWindow::Quart& quart : window.quarts) quart.stamp = 0;
  for (TintWindow::Row& row : window.rows) row.stamp = 0;
  for (TintWindow::Blend& blend : window.blends) blend.stamp = 0;
  // A layer stamp of 0 marks an empty slot, so the heights held so far are no longer found either.
  window.layer_stamp.fill(0);
  window.last_stamp = 0;
}

// The window's layer for height `y`, reusing the oldest slot for a new height.
std::size_t window_layer(TintWindow& window, std::int32_t y) {
  for (std::size_t i = 0; i < TintWindow::kLayers; ++i)
    if (window.layer_stamp[i] != 0 && window.layer_y[i] == y) return i;
  // A stamp that wrapped round would make cells of long ago look filled.
  if (window.last_stamp == std::numeric_limits<std::uint32_t>::max()) forget_stamps(window);
  // The slots are handed out in turn. The fresh stamp below disowns everything the slot's cells,
  // rows and blends held for its former height, without touching them.
  const std::size_t slot = window.next_layer;
  window.next_layer = (slot + 1) % TintWindow::kLayers;
  window.layer_y[slot] = y;
  window.layer_stamp[slot] = ++window.last_stamp;
  return slot;
}

// The same answer as the maps give, for a position of the window's chunk whose columns all lie in
// the 32-bit range.
std::array<float, 3> windowed_tint(const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches, IVec3 pos,
                                   ColorKind kind) {
  // Needs in_window to have accepted the position: the indices below are not checked again.
  TintWindow& w = *caches.window;
  const std::int32_t r = caches.radius;
  // Without a zoom seed the four heights of a biome cell see the same columns.
  const std::size_t layer = window_layer(w, world.zoom_seed ? pos.y : pos.y >> 2);
  const std::uint32_t stamp = w.layer_stamp[layer];
  const auto side = static_cast<std::size_t>(w.side);
  TintWindow::Cell* cells = &w.cells[layer * side * side];
  const auto quart_side = static_cast<std::size_t>(w.quart_side);
  TintWindow::Quart* quarts = &w.quarts[layer * quart_side * quart_side];
  // The window has a margin of r columns on each side, so a block of the chunk lands between r and
  // r + 15. With r = 2, local x 5 becomes 7 and its blend covers window columns 5 to 9.
  const std::int32_t lx = static_cast<std::int32_t>(pos.x - w.chunk_x) + r;  // in the window
  const std::int32_t lz = static_cast<std::int32_t>(pos.z - w.chunk_z) + r;
  // Colour of one column in window coordinates, filled on first use. A cell whose stamp differs
  // from the layer's belongs to an earlier height or chunk and is worked out anew.
  const auto column = [&](std::int32_t cx, std::int32_t cz) -> std::uint32_t {
    TintWindow::Cell& cell = cells[static_cast<std::size_t>(cz) * side + static_cast<std::size_t>(cx)];
    const std::int32_t x = static_cast<std::int32_t>(w.chunk_x + cx - r);
    const std::int32_t z = static_cast<std::int32_t>(w.chunk_z + cz - r);
    if (cell.stamp != stamp) {
      cell.stamp = stamp;
      cell.has_grass = false;
      if (world.zoom_seed) {
        cell.colors = biome_colors_at(world, colors, caches, x, pos.y, z);
      } else {
        // Counts biome cells from the window's first one. With the chunk at 0 and r = 2 the first
        // is -2 >> 2 = -1, so x = 5 has index 1 - (-1) = 2.
        const auto qx = static_cast<std::size_t>((x >> 2) - w.first_quart_x);
        const auto qz = static_cast<std::size_t>((z >> 2) - w.first_quart_z);
        TintWindow::Quart& quart = quarts[qz * quart_side + qx];
        // Up to sixteen columns share this entry, so they cost one biome lookup between them.
        if (quart.stamp != stamp) {
          quart.stamp = stamp;
          quart.colors = biome_colors_at(world, colors, caches, x, pos.y, z);
        }
        cell.colors = quart.colors;
      }
    }
    if (kind != ColorKind::Grass) return kind_color(cell.colors, kind);
    if (!cell.has_grass) {
      cell.grass = grass_color(cell.colors, x, z);
      cell.has_grass = true;
    }
    return cell.grass;
  };
  // Must return before the rows and blends are touched, as open_tint_window does not size them for
  // radius 0.
  if (r == 0) return unpack(column(lx, lz));
  // Each layer has four planes, one per tint kind, so the kind's numeric value must stay below 4.
  const std::size_t plane = layer * 4 + static_cast<std::size_t>(kind);
  TintWindow::Blend* blends = &w.blends[plane * 256];
  TintWindow::Blend& blend = blends[static_cast<std::size_t>(lz - r) * 16 + static_cast<std::size_t>(lx - r)];
  if (blend.stamp == stamp) return blend.tint;
  // A row's sums for every centre at once, each the sum of the one before with a column in and one out.
  TintWindow::Row* rows = &w.rows[plane * side * 16];
  // Overwrites the shared `w.line` with one row's colours, then stores the row's sum for each of
  // the 16 centres.
  const auto fill_row = [&](std::size_t cz) {
    TintWindow::Row* line = &rows[cz * 16];
    for (std::size_t cx = 0; cx < side; ++cx) {
      w.line[cx] = {0, 0, 0};
      add_rgb(w.line[cx], column(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)));
    }
    std::array<std::uint32_t, 3> run{0, 0, 0};
    for (std::int32_t cx = 0; cx < 2 * r + 1; ++cx)
      for (std::size_t k = 0; k < 3; ++k) run[k] += w.line[static_cast<std::size_t>(cx)][k];
    // Centre c covers columns c to c + 2r: with r = 2, going to centre 3 adds column 7 and drops
    // column 2. The difference may be below zero, but unsigned arithmetic wraps and the running
    // sum still comes out right.
    for (std::int32_t centre = 0; centre < 16; ++centre) {
      if (centre > 0)
        for (std::size_t k = 0; k < 3; ++k)
          run[k] +=
              w.line[static_cast<std::size_t>(centre + 2 * r)][k] - w.line[static_cast<std::size_t>(centre - 1)][k];
      line[centre].stamp = stamp;
      line[centre].sum = run;
    }
  };
  if (r < 4) {
    // A narrow blend sums its few rows for this column alone.
    std::array<std::uint32_t, 3> sum{0, 0, 0};
    for (std::int32_t cz = lz - r; cz <= lz + r; ++cz) {
      const TintWindow::Row& row = rows[static_cast<std::size_t>(cz) * 16 + static_cast<std::size_t>(lx - r)];
      // `row` refers into the array that fill_row writes, so its sum is current afterwards. The
      // other 15 centres of the row are filled as well, ready for neighbouring blocks.
      if (row.stamp != stamp) fill_row(static_cast<std::size_t>(cz));
      for (std::size_t k = 0; k < 3; ++k) sum[k] += row.sum[k];
    }
    blend.stamp = stamp;
    blend.tint = average(sum, r);
    return blend.tint;
  }
  // A wide one works out the whole layer's blends at once, down each column of centres as along the rows.
  for (std::size_t cz = 0; cz < side; ++cz)
    if (rows[cz * 16].stamp != stamp) fill_row(cz);
  // Relies on all rows being filled by the loop above, where checking the first entry is enough
  // because fill_row stamps a row as a whole.
  for (std::size_t centre = 0; centre < 16; ++centre) {
    std::array<std::uint32_t, 3> run{0, 0, 0};
    for (std::int32_t cz = 0; cz < 2 * r + 1; ++cz)
      for (std::size_t k = 0; k < 3; ++k) run[k] += rows[static_cast<std::size_t>(cz) * 16 + centre].sum[k];
    for (std::int32_t out = 0; out < 16; ++out) {
      if (out > 0)
        for (std::size_t k = 0; k < 3; ++k)
          run[k] += rows[static_cast<std::size_t>(out + 2 * r) * 16 + centre].sum[k] -
                    rows[static_cast<std::size_t>(out - 1) * 16 + centre].sum[k];
      // Same indexing as `blend` above, so the entry asked for is among the 256 written here and
      // can be returned at the end.
      TintWindow::Blend& cell = blends[static_cast<std::size_t>(out) * 16 + centre];
      cell.stamp = stamp;
      cell.tint = average(run, r);
    }
  }
  return blend.tint;
}

// The windowed path does not wrap coordinates, so a chunk whose margin leaves the 32-bit range
// goes to the maps: at chunk_x 2147483632 any radius above 0 does. The last test turns down a
// window opened for another radius, whose arrays have other dimensions. Height is not limited, as
// layers are assigned on demand.
bool in_window(const TintCaches& caches, IVec3 pos) {
  if (!caches.window) return false;
  const TintWindow& w = *caches.window;
  const std::int64_t r = caches.radius;
  return pos.x >= w.chunk_x && pos.x < w.chunk_x + 16 && pos.z >= w.chunk_z && pos.z < w.chunk_z + 16 &&
         w.chunk_x - r >= std::numeric_limits<std::int32_t>::min() &&
         w.chunk_x + 15 + r <= std::numeric_limits<std::int32_t>::max() &&
         w.chunk_z - r >= std::numeric_limits<std::int32_t>::min() &&
         w.chunk_z + 15 + r <= std::numeric_limits<std::int32_t>::max() && w.side == 16 + 2 * r;
}

}  // namespace

// Call it for each chunk after the radius is set, and again when the world or the colours change,
// since only this empties the layers.
void open_tint_window(TintCaches& caches, ChunkPos chunk) {
  // A window kept from the chunk before keeps its storage: its cells' stamps are all older than the
  // stamps the new chunk's layers get, so nothing needs clearing.
  TintWindow& w = caches.window ? *caches.window : caches.window.emplace();
  // Kept in 64 bits, as 16 times a chunk coordinate can exceed 32.
  w.chunk_x = std::int64_t{16} * chunk.x;
  w.chunk_z = std::int64_t{16} * chunk.z;
  const std::int32_t r = std::min(caches.radius, kMaxBlendRadius);
  w.side = 16 + 2 * r;
  w.first_quart_x = (w.chunk_x - r) >> 2;
  w.first_quart_z = (w.chunk_z - r) >> 2;
  // Counts both ends: with the chunk at 0 and r = 2, columns -2 to 17 touch cells -1 to 4, which
  // makes 6. Chunk origins are multiples of 4, so the count for x serves z too.
  w.quart_side = static_cast<std::int32_t>(((w.chunk_x + 15 + r) >> 2) - w.first_quart_x + 1);
  // Empties the slots but leaves `last_stamp` running; setting that back here would let old cells
  // match new layers.
  w.layer_stamp.fill(0);
  w.next_layer = 0;
  const auto side = static_cast<std::size_t>(w.side);
  w.cells.resize(TintWindow::kLayers * side * side);
  const auto quart_side = static_cast<std::size_t>(w.quart_side);
  w.quarts.resize(TintWindow::kLayers * quart_side * quart_side);
  if (caches.radius > 0) {
    w.rows.resize(TintWindow::kLayers * 4 * side * 16);
    w.blends.resize(TintWindow::kLayers * 4 * 256);
    w.line.resize(side);
  }
}

// Forgets what was learnt from the former world and colour map, including pointers into both. The
// window is not touched: its layers stay in force until open_tint_window runs.
void reuse_tint_caches(TintCaches& caches, std::uint8_t radius) {
  caches.radius = std::min(radius, kMaxBlendRadius);
  caches.columns.clear();
  caches.rows.clear();
  caches.named = {};
  caches.next_named = 0;
  caches.last_cell.reset();
  caches.last_cell_colors = nullptr;
}

// Outside the window, row sums are cached by centre x, height, z and kind. With r = 2 a tint adds
// 5 rows of 5 columns, and the block one step along z finds 4 of those rows ready. A step along x
// needs new rows but reuses the columns.
std::array<float, 3> biome_tint_at(const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches, IVec3 pos,
                                   ColorKind kind) {
  const std::int32_t r = std::min(caches.radius, kMaxBlendRadius);
  if (in_window(caches, pos)) return windowed_tint(world, colors, caches, pos, kind);
  if (r == 0) return unpack(column_color(world, colors, caches, pos.x, pos.y, pos.z, kind));
  std::array<std::uint32_t, 3> sum{0, 0, 0};
  for (std::int32_t dz = -r; dz <= r; ++dz) {
    const std::int32_t z = wrapping_add(pos.z, dz);
    auto [row, fresh] =
        caches.rows.try_emplace(std::array<std::int32_t, 4>{pos.x, pos.y, z, static_cast<std::int32_t>(kind)});
    if (fresh) {
      std::array<std::uint32_t, 3> line{0, 0, 0};
      for (std::int32_t dx = -r; dx <= r; ++dx)
        add_rgb(line, column_color(world, colors, caches, wrapping_add(pos.x, dx), pos.y, z, kind));
      // Filling the line inserts into `caches.columns` only, so `row` still points at its entry
      // here.
      row->second = line;
    }
    for (std::size_t k = 0; k < 3; ++k) sum[k] += row->second[k];
  }
  return average(sum, r);
}

// Starts with empty caches and no window on each call, so nothing is carried over between calls.
// The factor 0.6 is applied after blending.
std::array<float, 3> shaded_grass_tint(const LoadedWorld& world, const BiomeColorMap& colors, IVec3 pos,
                                       std::uint8_t biome_blend) {
  TintCaches caches;
  caches.radius = std::min(biome_blend, kMaxBlendRadius);
  auto tint = biome_tint_at(world, colors, caches, pos, ColorKind::Grass);
  for (float& channel : tint) channel *= 0.6f;
  return tint;
}

// Only tint indices 0 and 1 select a tint; any other index gives white, which leaves colours
// unchanged when multiplied.
std::array<float, 3> block_tint(const MeshStateInfo& state, std::int32_t tint_index, IVec3 pos,
                                const LoadedWorld& world, const BiomeColorMap& colors, TintCaches& caches) {
  const TintKind kind = tint_index == 0 ? state.tint0 : tint_index == 1 ? state.tint1 : TintKind::White;
  // Samples the biome one block lower. Only y changes, so the position stays within the same
  // window.
  if (state.tint_below) pos.y = wrapping_add(pos.y, -1);
  switch (kind) {
    case TintKind::White: return {1, 1, 1};
    case TintKind::Fixed: return state.fixed_tint;
    case TintKind::Grass: return biome_tint_at(world, colors, caches, pos, ColorKind::Grass);
    case TintKind::Foliage: return biome_tint_at(world, colors, caches, pos, ColorKind::Foliage);
    case TintKind::DryFoliage: return biome_tint_at(world, colors, caches, pos, ColorKind::DryFoliage);
    case TintKind::Water: return biome_tint_at(world, colors, caches, pos, ColorKind::Water);
  }
  return {1, 1, 1};
}

}  // namespace biome_tint
}  // namespace loam
