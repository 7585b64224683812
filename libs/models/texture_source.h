#pragma once

// Texture files for model readers, baking and atlas stitching: textures generated in memory first,
// then the game resources, and the built-in missing texture for a model texture that is absent.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam {

inline constexpr std::string_view kMissingTexturePath = "assets/loam/textures/block/missing.png";

struct TextureSource {
  std::vector<std::uint8_t> missing_png;
  const GameResources* resources = nullptr;
  // Every absent model texture that was answered with the missing texture.
  std::set<std::string> missing_paths;
  // Consulted before anything else, by asset path.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> generated_textures;
};

// The 16 by 16 magenta and black checkerboard of four 8 by 8 quadrants, as a PNG file.
std::vector<std::uint8_t> missing_texture_png();

// "assets/", then "/textures/" somewhere, ending in ".png".
bool is_model_texture_path(std::string_view path);

ReadResult texture_or_missing(TextureSource& source, std::string_view path);
Result<std::optional<AssetWithMetadata>> texture_or_missing_for_atlas(TextureSource& source, std::string_view path);

}  // namespace loam
