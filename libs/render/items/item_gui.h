#pragma once

// The 16 by 16 GUI icons of loaded item models, drawn in software on the loader thread: flat items
// texel by texel, every other model posed by its gui transform and rasterised quad by quad. A
// glinting model also records which atlas point each icon pixel shows.

#include <array>
#include <cstddef>
#include <optional>

#include "gui/canvas.h"
#include "gui/gui_image.h"
#include "gui/projection.h"
#include "models/geometry.h"
#include "render/items/item_models.h"
#include "render/items/player_preview.h"

namespace loam {

struct RenderedIcon {
  GuiImage icon;  // 16 by 16
  std::optional<GlintUvMap> glint_map;
};

namespace item_gui {

inline constexpr std::int32_t kIconSide = 16;
inline constexpr std::size_t kMaxIconQuads = 8192;

// None when a model that is not flat has no quads or more than `kMaxIconQuads`.
std::optional<RenderedIcon> render_icons(const ItemModel& model, bool glint);

std::array<ScreenVertex, 4> project_quad(const std::array<ModelVertex, 4>& corners, const ItemModelView& view);

// An atlas fraction as a glint map coordinate: clamped to [0, 1], scaled to 65535, halves away from 0.
std::uint16_t glint_coordinate(float fraction);

}  // namespace item_gui
}  // namespace loam
