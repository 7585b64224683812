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
struct TestSprite {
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
inline Atlas sprite_atlas(std::uint32_t width, std::uint32_t height, const std::vector<TestSprite>& sprites_wanted) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
  std::map<ResourceId, AtlasSprite> sprites;
  for (std::size_t n = 0; n < sprites_wanted.size(); ++n) {
    const TestSprite& wanted = sprites_wanted[n];
    const auto frames = static_cast<std::uint32_t>(wanted.frame_alpha.size());
    RgbaImage image{wanted.size, wanted.size * frames,
                    std::vector<std::uint8_t>(std::size_t{wanted.size} * wanted.size * frames * 4)};
    for (std::uint32_t f = 0; f < frames; ++f)
      for (std::uint32_t t = 0; t < wanted.size * wanted.size; ++t) {
        std::uint8_t* p = &image.pixels[(std::size_t{f} * wanted.size * wanted.size + t) * 4];
        p[0] = static_cast<std::uint8_t>(wanted.colour[0] + 7 * f);
        p[1] = wanted.colour[1];
        p[2] = static_cast<std::uint8_t>(wanted.colour[2] + t);
        p[3] = wanted.frame_alpha[f];
      }
    for (const auto& [f, x, y, alpha] : wanted.texels)
      image.pixels[((std::size_t{f} * wanted.size + y) * wanted.size + x) * 4 + 3] = static_cast<std::uint8_t>(alpha);
    AtlasSprite sprite;
    for (const std::uint32_t frame : wanted.play) sprite.frames.push_back({frame, 1});
    sprite.period = wanted.play.size();
    sprite.image = make_shared_value<RgbaImage>(std::move(image));
    sprite.x = wanted.x;
    sprite.y = wanted.y;
    sprite.width = sprite.height = wanted.size;
    sprite.interpolate = wanted.interpolate;
    sprite.current = sprite.next = wanted.play.front();
    Sprite::write_frame(pixels, width, sprite, sprite.state());
    sprites.emplace(ResourceId{"voxelmoor", "block/sprite_" + std::to_string(n)}, std::move(sprite));
  }
  return Atlas(std::move(pixels), width, height, std::move(sprites));
}

}  // namespace loam::render_testing
