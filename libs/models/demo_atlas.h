#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "resources/client_archive.h"
#include "resources/png.h"

namespace loam::demo_atlas {

using Image = RgbaImage;

inline constexpr std::size_t kTileCount = 105;
inline constexpr std::uint32_t kColumns = 8;
inline constexpr std::uint32_t kRows = 14;
// Decoding stops before allocating more than this for one texture, whatever its header declares.
inline constexpr std::uint64_t kMaxDecodedImageBytes = 64 * 1024 * 1024;
// The tiles kept for the atlas, and the atlas itself, stay within this.
inline constexpr std::uint64_t kMaxAtlasBytes = 256 * 1024 * 1024;

// Decodes a PNG to 8-bit RGBA within `kMaxDecodedImageBytes`.
Result<Image> decode_png(std::span<const std::uint8_t> bytes);

// Multiplies red, green and blue by the grass colour (145, 189, 90) / 255, in place.
void tint(Image& tile);

// Packs exactly `kTileCount` equal tiles into 8 by 14 cells, row by row; the last seven cells stay zero.
Result<Image> assemble(std::vector<Image> tiles);

Image scale_nearest(const Image& image, std::uint32_t size);
// Source-over compositing of `over` onto `under`, both of one size.
void blend_over(Image& under, const Image& over);

}  // namespace loam::demo_atlas

namespace loam::resources {

// The demo world's texture set, read from the verified client archive under the given resource packs
// (later ones first) and packed into one atlas image.
Result<demo_atlas::Image> load_demo_atlas(const GameFolder& folder, const std::vector<std::filesystem::path>& packs);

// The 106 texture file names in reading order.
std::vector<std::string> demo_texture_names();

}  // namespace loam::resources
