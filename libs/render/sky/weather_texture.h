#pragma once

// The rain and snow textures of the weather pass.

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "resources/game_resources.h"
#include "resources/png.h"

namespace loam::weather_texture {

// A pack image may declare any size in a few bytes, so decoding stops at these before allocating.
inline constexpr std::uint32_t kMaxSide = 4096;
inline constexpr std::uint64_t kMaxDecodeBytes = 128ull * 1024 * 1024;

// `name` is "rain" or "snow".
Result<RgbaImage> load(const GameResources& resources, std::string_view name);

}  // namespace loam::weather_texture
