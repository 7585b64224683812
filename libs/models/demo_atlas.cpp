/*
 * Builds one atlas image for the demo blocks from a game folder and resource packs. The name list
 * fixes the tile order; the loader reads the textures in that order, keeps one square frame of
 * each, scales them to a common size, folds the grass overlay into the grass side and packs the
 * rest. Cells follow from list order alone, so the names, the grass indices and the tile count
 * have to change together. The first failure ends the load with an error.
 */
#include "models/demo_atlas.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "core/ore.h"
#include "models/sprites.h"
#include "resources/game_resources.h"

namespace loam::demo_atlas {

namespace {

constexpr std::array<std::uint32_t, 3> kGrassColour = {145, 189, 90};
// Limits each side separately from the byte limit: an image 16384 pixels wide reaches 64 MiB at a
// height of 1024.
constexpr std::uint32_t kMaxImageSide = 16384;

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> bytes) {
  return png::decode_rgba(bytes, kMaxImageSide, kMaxDecodedImageBytes);
}

void tint(Image& tile) {
  for (std::size_t i = 0; i + 3 < tile.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Rounds down, so a red of 200 becomes 200 * 145 / 255 = 113. Alpha is left alone, which
      // blend_over relies on for the overlay's transparent pixels.
      tile.pixels[i + c] = static_cast<std::uint8_t>(tile.pixels[i + c] * kGrassColour[c] / 255);
    }
  }
}

Result<Image> assemble(std::vector<Image> tiles) {
  if (tiles.size() != kTileCount) return fail("incorrect number of demo atlas tiles");
  const std::uint32_t width = tiles.front().width, height = tiles.front().height;
  if (width == 0 || height == 0 ||
      std::ranges::any_of(tiles, [&](const Image& tile) { return tile.width != width || tile.height != height; })) {
    return fail("all atlas tiles must have the same nonzero dimensions");
  }
  // Keeps the 32-bit products passed to Image::blank below from wrapping round to a small atlas.
  if (width > std::numeric_limits<std::uint32_t>::max() / kColumns) return fail("texture atlas is too wide");
  if (height > std::numeric_limits<std::uint32_t>::max() / kRows) return fail("texture atlas is too tall");
  if (std::uint64_t{width} * kColumns * height * kRows * 4 > kMaxAtlasBytes) {
    return fail(fmt::format("demo atlas exceeds {} bytes", kMaxAtlasBytes));
  }
  Image atlas = Image::blank(width * kColumns, height * kRows);
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // With 16-pixel tiles, tile 10 goes to column 2 of row 1, so its top left pixel is at (32,
    // 16).
    const std::size_t x0 = width * (i % kColumns), y0 = height * (i / kColumns);
    for (std::uint32_t y = 0; y < height; ++y) {
      std::copy_n(tiles[i].pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes), row_bytes,
                  atlas.pixels.begin() + static_cast<std::ptrdiff_t>(((y0 + y) * atlas.width + x0) * 4));
    }
  }
  return atlas;
}

Image scale_nearest(const Image& image, std::uint32_t size) {
  Image scaled = Image::blank(size, size);
  for (std::uint32_t y = 0; y < size; ++y) {
    // Rounding down keeps the source row below the image height: from 16 rows to 32, target rows 4
    // and 5 both read row 2.
    const std::uint64_t sy = std::uint64_t{y} * image.height / size;
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint64_t sx = std::uint64_t{x} * image.width / size;
      std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>((sy * image.width + sx) * 4), 4,
                  scaled.pixels.begin() + static_cast<std::ptrdiff_t>((std::uint64_t{y} * size + x) * 4));
    }
  }
  return scaled;
}

void blend_over(Image& under, const Image& over) {
  for (std::size_t i = 0; i + 3 < under.pixels.size() && i + 3 < over.pixels.size(); i += 4) {
    const std::uint32_t sa = over.pixels[i + 3], da = under.pixels[i + 3];
    // Alpha and colour scaled by 255 * 255 to stay in integers.
    const std::uint32_t out_alpha = sa * 255 + da * (255 - sa);
    for (std::size_t c = 0; c < 3; ++c) {
      // Colour and out_alpha share the factor 255 * 255, which the division removes. A 200 at
      // alpha 128 over an opaque 100 gives an out_alpha of 65025 and a result of 150.
      const std::uint32_t colour = over.pixels[i + c] * sa * 255 + under.pixels[i + c] * da * (255 - sa);
      // Two fully transparent pixels give an out_alpha of 0, which must not be divided by. Adding
      // half the divisor rounds to nearest.
      under.pixels[i + c] = out_alpha == 0 ? 0 : static_cast<std::uint8_t>((colour + out_alpha / 2) / out_alpha);
    }
    under.pixels[i + 3] = static_cast<std::uint8_t>((out_alpha + 127) / 255);
  }
}

}  // namespace loam::demo_atlas

namespace loam::resources {

namespace {

constexpr std::array<std::string_view, 13> kPlanks = {
    "oak_planks",      "spruce_planks",   "birch_planks",  "jungle_planks",   "acacia_planks",
    "dark_oak_planks", "mangrove_planks", "cherry_planks", "pale_oak_planks", "bamboo_planks",
    "crimson_planks",  "warped_planks",   "poplar_planks"};
constexpr std::array<std::string_view, 13> kLogs = {
    "oak_log",    "spruce_log",   "birch_log",    "jungle_log",   "acacia_log",  "dark_oak_log", "mangrove_log",
    "cherry_log", "pale_oak_log", "bamboo_block", "crimson_stem", "warped_stem", "poplar_log"};

// Positions in demo_texture_names; they hold in load_demo_atlas only until the overlay is erased.
constexpr std::size_t kGrassTop = 0, kGrassSide = 1, kGrassOverlay = 2;

}  // namespace

std::vector<std::string> demo_texture_names() {
  std::vector<std::string> names = {
      "grass_block_top.png", "grass_block_side.png", "grass_block_side_overlay.png", "dirt.png",
      "stone.png",           "stone_bricks.png"};
  for (auto planks : kPlanks) names.push_back(fmt::format("{}.png", planks));
  for (auto name :
       {"crafting_table_top.png", "crafting_table_front.png", "crafting_table_side.png", "cobblestone.png"}) {
    names.emplace_back(name);
  }
  for (auto log : kLogs) {
    names.push_back(fmt::format("{}.png", log));
    names.push_back(fmt::format("{}_top.png", log));
    names.push_back(fmt::format("stripped_{}.png", log));
    names.push_back(fmt::format("stripped_{}_top.png", log));
  }
  for (auto name : {"coarse_dirt.png", "rooted_dirt.png", "podzol_top.png", "podzol_side.png", "mycelium_top.png",
                    "mycelium_side.png", "dirt_path_top.png", "dirt_path_side.png", "farmland.png",
                    "farmland_moist.png", "sand.png", "red_sand.png", "gravel.png"}) {
    names.emplace_back(name);
  }
  for (std::uint8_t kind = 0; kind < ore::kOreCount; ++kind) names.push_back(ore::ore_block_id(kind));
  return names;
}

Result<demo_atlas::Image> load_demo_atlas(const GameFolder& folder, const std::vector<std::filesystem::path>& packs) {
  GameResources resources = LOAM_TRY(GameResources::open(folder));
  for (const auto& pack : packs) LOAM_TRY(resources.open_pack(pack));

  std::vector<demo_atlas::Image> tiles;
  std::uint64_t kept_bytes = 0;
  for (const std::string& name : demo_texture_names()) {
    const std::string path = fmt::format("assets/voxelmoor/textures/block/{}", name);
    auto read = LOAM_TRY(resources.read_asset_metadata(path));
    if (!read) return fail(fmt::format("missing texture {}", path));
    auto image = LOAM_TRY(
        with_context(demo_atlas::decode_png(read->asset), [&] { return fmt::format("invalid PNG texture {}", path); }));
    auto frame = LOAM_TRY(with_context(Sprite::from_image(image, read->metadata),
                                       [&] { return fmt::format("invalid texture animation {}", path); }));
    // The scaling step compares widths only and produces squares, so a frame of another shape has
    // to be refused here.
    if (frame.width != frame.height || frame.width == 0) {
      return fail(fmt::format("demo texture {} must have a nonempty square frame", path));
    }
    kept_bytes += frame.pixels.size();
    if (kept_bytes > demo_atlas::kMaxAtlasBytes) {
      return fail(fmt::format("demo textures exceed {} bytes at {}", demo_atlas::kMaxAtlasBytes, path));
    }
    tiles.push_back(std::move(frame));
  }

  const std::uint32_t size = std::ranges::max(tiles, {}, &demo_atlas::Image::width).width;
  // Small files can pass the running total and still grow too large here: a single 1024-pixel tile
  // would force all 106 to 4 MiB each, 424 MiB together.
  if (std::uint64_t{size} * size * 4 * tiles.size() > demo_atlas::kMaxAtlasBytes) {
    return fail(fmt::format("demo textures of {} pixels exceed {} bytes", size, demo_atlas::kMaxAtlasBytes));
  }
  for (auto& tile : tiles) {
    if (tile.width != size) tile = demo_atlas::scale_nearest(tile, size);
  }
  // The overlay takes its tint before it is blended, so the side texture beneath keeps its own
  // colours where the overlay is transparent.
  demo_atlas::tint(tiles[kGrassTop]);
  demo_atlas::tint(tiles[kGrassOverlay]);
  demo_atlas::blend_over(tiles[kGrassSide], tiles[kGrassOverlay]);
  // The overlay now lives in the side tile. Removing it moves each later tile down one place and
  // brings 106 textures to the 105 that assemble demands.
  tiles.erase(tiles.begin() + kGrassOverlay);
  return demo_atlas::assemble(std::move(tiles));
}

}  // namespace loam::resources
