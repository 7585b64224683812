#pragma once

#include <cstdint>
#include <vector>

#include "core/shared.h"
#include "render/items/item_models.h"
#include "resources/png.h"
#include "test_device.h"

namespace loam::render_testing {

inline Shared<RgbaImage> image_of(std::uint32_t width, std::uint32_t height, std::uint8_t red = 200) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = red;
  return Shared<RgbaImage>::make(std::move(image));
}

// A quad on the plane z = `z` over x, y in 0..1, facing +z.
inline ItemQuad flat_quad(const Shared<RgbaImage>& image, float z, std::uint8_t layer = 0) {
  ItemQuad quad;
  quad.sprite = image;
  quad.corners = {ModelVertex{0, 1, 0, 0, z}, ModelVertex{1, 1, 1, 0, z}, ModelVertex{1, 0, 1, 1, z},
                  ModelVertex{0, 0, 0, 1, z}};
  quad.normal = {0, 0, 1};
  quad.layer = layer;
  return quad;
}

// A model of one quad at z0 and, when `z1` differs, a second one at z1 (a slab that deep).
inline Shared<ItemModel> slab_model(float z0, float z1, const Shared<RgbaImage>& image = image_of(2, 2)) {
  ItemModel model;
  model.quads.push_back(flat_quad(image, z0));
  if (z1 != z0) model.quads.push_back(flat_quad(image, z1));
  return Shared<ItemModel>::make(std::move(model));
}

}  // namespace loam::render_testing
