#pragma once

// The fixed naming rules of the client's texture lookups: images read from the game's assets, block
// textures by file name, particle sprites and their atlas rectangles, and the baker's missing-texture
// report. The callers own the lists of names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "resources/game_resources.h"
#include "resources/png.h"

namespace loam {

namespace textures {

// A pack's PNG may declare any size in a few bytes; this is the bound of the GUI's images, enforced
// before any pixel memory is taken.
inline constexpr std::uint32_t kMaxImageSide = 4096;
inline constexpr std::uint64_t kMaxImageBytes = 512ull * 1024 * 1024;

// Resource packs from the highest down, then the client archive.
Result<RgbaImage> load_png(const GameResources& resources, std::string_view path);

}  // namespace textures

namespace block_textures {

// "assets/voxelmoor/textures/block/{file}".
Result<RgbaImage> load(const GameResources& resources, std::string_view file);
// The bark, top, stripped bark and stripped top files of a wood block, in that order.
std::array<std::string, 4> log_files(std::string_view wood);

}  // namespace block_textures

// The particle sprite rules (`particle_textures::sprite_id`, `uv_rect`) live beside the particle atlas
// builder in models/sprites.h, which needs them and cannot reach up here.

namespace block_models {

std::string missing_texture_message(std::string_view reference);

}  // namespace block_models
}  // namespace loam
