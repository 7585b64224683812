#pragma once

// Lays out the cells of the game's own atlases without composing pixels: sprites padded and aligned to a
// mip level, placed largest first into a tree of slots that grows right or down by powers of two.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "resources/resource_id.h"

namespace loam {

struct SpriteSize {
  ResourceId id;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SpriteSize&, const SpriteSize&) = default;
};

struct LayoutSprite {
  std::uint32_t x = 0;  // the cell's corner; the pixels begin `border` inside it
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t border = 0;
  friend bool operator==(const LayoutSprite&, const LayoutSprite&) = default;
};

struct AtlasLayout {
  std::map<ResourceId, LayoutSprite> sprites;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SpriteHolder {
  SpriteSize sprite;
  std::uint32_t padded_width = 0;
  std::uint32_t padded_height = 0;
};

// Slots refer to each other by their index in one list, so that a deep tree costs no pointers or calls.
struct AtlasSlot {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool occupied = false;
  std::vector<std::uint32_t> children{};  // none, two or three
};

struct SlotPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const SlotPosition&, const SlotPosition&) = default;
};

namespace vanilla_stitcher {

inline constexpr std::uint32_t kMaxMipLevel = 16;
inline constexpr std::size_t kMaxStitchedSprites = 100000;
inline constexpr std::uint32_t kMaxBorderScaleShift = 4;

Result<std::uint32_t> mip_level(std::span<const SpriteSize> sprites, std::uint32_t requested);

// Places a holder of the padded size in the tree below `start`, depth first on `stack` (cleared first).
std::optional<SlotPosition> place_in_slot(std::vector<AtlasSlot>& slots, std::uint32_t start,
                                          std::uint32_t padded_width, std::uint32_t padded_height,
                                          std::vector<std::uint32_t>& stack);

Result<AtlasLayout> stitch_atlas(std::span<const SpriteSize> sprites, std::uint32_t max_width, std::uint32_t max_height,
                                 std::uint32_t mip_level, std::uint32_t border_scale);

}  // namespace vanilla_stitcher
}  // namespace loam
