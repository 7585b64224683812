#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "models/sprites.h"
#include "resources/resource_id.h"

namespace loam::render_testing {

// One square sprite of an atlas: its place (inside its one-texel border), colour, the alpha of every
// texel of each image frame and texels of a frame set apart, and the frames it plays in order.
struct SpriteSpec {
  std::uint32_t x = 1;
  std::uint32_t y = 1;
  std::uint32_t size = 4;
  std::array<std::uint8_t, 3> colour{200, 100, 50};
  std::vector<std::uint8_t> frame_alpha{255};
  std::vector<std::array<std::uint32_t, 4>> texels;  // frame, x, y, alpha
  std::vector<std::uint32_t> play{0};                // image frames, a tick each
  bool interpolate = false;
};

// An atlas whose texels outside the sprites and their borders are clear (alpha 0), each sprite
// showing its first played frame, as the atlas builder leaves it.
inline Atlas sprite_atlas(std::uint32_t width, std::uint32_t height, const std::vector<SpriteSpec>& specs) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
  std::map<ResourceId, AtlasSprite> sprites;
  for (std::size_t n = 0; n < specs.size(); ++n) {
    const SpriteSpec& spec = specs[n];
    const auto frames = static_cast<std::uint32_t>(spec.frame_alpha.size());
    RgbaImage image{spec.size, spec.size * frames,
                    std::vector<std::uint8_t>(std::size_t{spec.size} * spec.size * frames * 4)};
    for (std::uint32_t f = 0; f < frames; ++f)
      for (std::uint32_t t = 0; t < spec.size * spec.size; ++t) {
        std::uint8_t* p = &image.pixels[(std::size_t{f} * spec.size * spec.size + t) * 4];
        p[0] = static_cast<std::uint8_t>(spec.colour[0] + 7 * f);
        p[1] = spec.colour[1];
        p[2] = static_cast<std::uint8_t>(spec.colour[2] + t);
        p[3] = spec.frame_alpha[f];
      }
    for (const auto& [f, x, y, alpha] : spec.texels)
      image.pixels[((std::size_t{f} * spec.size + y) * spec.size + x) * 4 + 3] = static_cast<std::uint8_t>(alpha);
    AtlasSprite sprite;
    for (const std::uint32_t frame : spec.play) sprite.frames.push_back({frame, 1});
    sprite.period = spec.play.size();
    sprite.image = make_shared_value<RgbaImage>(std::move(image));
    sprite.x = spec.x;
    sprite.y = spec.y;
    sprite.width = sprite.height = spec.size;
    sprite.interpolate = spec.interpolate;
    sprite.current = sprite.next = spec.play.front();
    Sprite::write_frame(pixels, width, sprite, sprite.state());
    sprites.emplace(ResourceId{"voxelmoor", "block/sprite_" + std::to_string(n)}, std::move(sprite));
  }
  return Atlas(std::move(pixels), width, height, std::move(sprites));
}

}  // namespace loam::render_testing
