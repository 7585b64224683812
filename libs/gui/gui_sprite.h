#pragma once

// GUI sprites: an image with the scaling its ".tdmeta" sidecar asks for, and the readers of the
// sprite folders.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error.h"
#include "gui/gui_image.h"
#include "resources/game_resources.h"

namespace loam {

enum class GuiScalingKind : std::uint8_t { Stretch = 0, Tile = 1, NineSlice = 2 };

// How a GUI sprite fills a rectangle, in the sprite's own units as its sidecar declares them.
struct GuiScaling {
  GuiScalingKind kind = GuiScalingKind::Stretch;
  bool stretch_inner = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  static GuiScaling stretch() { return {}; }
  static GuiScaling tile(std::int32_t width, std::int32_t height) {
    return {GuiScalingKind::Tile, false, width, height, 0, 0, 0, 0};
  }
  static GuiScaling nine_slice(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, bool stretch_inner) {
    return {GuiScalingKind::NineSlice, stretch_inner, width, height, left, top, right, bottom};
  }
};

struct GuiSprite {
  GuiImage image;
  GuiScaling scaling;
};

// The scaling that a ".tdmeta" sidecar asks for; stretch for a sidecar that breaks any rule.
GuiScaling gui_scaling_from_sidecar(std::span<const std::uint8_t> sidecar);

// A plain image: the highest layer's file, decoded to RGBA. "Missing " or "Invalid image " and the path.
Result<GuiImage> read_gui_image(const GameResources& resources, std::string_view path);
// The image with the scaling of the sidecar found at or above the image's own layer.
Result<GuiSprite> load_gui_sprite(const GameResources& resources, std::string_view path);
Result<GuiSprite> load_widget_sprite(const GameResources& resources, std::string_view name);
// `name` may hold a sub-folder ("heart/full").
Result<GuiSprite> load_hud_sprite(const GameResources& resources, std::string_view name);
Result<GuiImage> read_recipe_book_image(const GameResources& resources, std::string_view name);

}  // namespace loam
