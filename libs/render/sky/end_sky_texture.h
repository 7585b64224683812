#pragma once

// The End skybox's texture from the resource packs, with the sampler settings of its metadata.

#include "core/error.h"
#include "resources/game_resources.h"
#include "resources/png.h"

namespace loam {

struct EndSkyTexture {
  RgbaImage image;
  bool blur = false;
  bool clamp = false;

  friend bool operator==(const EndSkyTexture&, const EndSkyTexture&) = default;
};

namespace end_sky_texture {

inline constexpr std::string_view kPath = "assets/voxelmoor/textures/environment/end_sky.png";

Result<EndSkyTexture> load(const GameResources& resources);

}  // namespace end_sky_texture
}  // namespace loam
