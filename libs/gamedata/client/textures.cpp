/*
 * Builds asset paths and file names from short texture names, and reads PNGs through load_png,
 * which block_textures::load also uses.
 */
#include "gamedata/client/textures.h"

#include <fmt/format.h>

namespace loam {

namespace textures {

Result<RgbaImage> load_png(const GameResources& resources, std::string_view path) {
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_asset(path));
  // An absent file is an empty optional and gets its own message with the path; a read that fails
  // has already returned through LOAM_TRY.
  if (!bytes) return fail(fmt::format("Missing {}", path));
  return png::decode_rgba(*bytes, kMaxImageSide, kMaxImageBytes);
}

}  // namespace textures

namespace block_textures {

Result<RgbaImage> load(const GameResources& resources, std::string_view file) {
  return textures::load_png(resources, fmt::format("assets/voxelmoor/textures/block/{}", file));
}

// For example, oak_log gives oak_log.png, oak_log_top.png, stripped_oak_log.png and
// stripped_oak_log_top.png.
std::array<std::string, 4> log_files(std::string_view wood) {
  const std::string stripped = fmt::format("stripped_{}", wood);
  return {fmt::format("{}.png", wood), fmt::format("{}_top.png", wood), fmt::format("{}.png", stripped),
          fmt::format("{}_top.png", stripped)};
}

}  // namespace block_textures

namespace block_models {

std::string missing_texture_message(std::string_view reference) {
  return fmt::format("missing texture: {}", reference);
}

}  // namespace block_models
}  // namespace loam
