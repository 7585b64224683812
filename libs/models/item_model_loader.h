#pragma once

// Where an item texture lies in the stitched atlases, as the glint drawing needs it.

#include <cstdint>

namespace loam {

// Fractions of the atlas width and height; the rectangle means nothing unless `found`.
struct AtlasPlacement {
  bool found = false;
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  friend bool operator==(const AtlasPlacement&, const AtlasPlacement&) = default;
};

}  // namespace loam
