#pragma once

// Small per-element steps of the in-game interface and the renderers that must follow exact rules: the
// slot under the cursor, tooltip widths, falling-block models, the sunrise fan, the End sky box, repeated
// ground items and the player preview. Each caller owns its list and applies the step to every element.
// What lives above the game data (slot layout, glyph advances, item models) is passed in as callables.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/vector_math.h"
#include "gamedata/blocks/falling_block_kind.h"
#include "gamedata/client/compass_models.h"

namespace loam {

struct GuiPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const GuiPoint&, const GuiPoint&) = default;
};

// A slot's top-left corner inside its container panel, none where the layout places no such slot.
using SlotPositionOf = std::function<std::optional<GuiPoint>(ItemSlotKind kind, std::uint32_t index)>;

struct TooltipSpan {
  std::string text;
  std::int32_t extra_advance = 0;  // added after every character of the span
};
// A plain line, or a line of spans.
using TooltipLine = std::variant<std::string, std::vector<TooltipSpan>>;
using GlyphAdvanceOf = std::function<std::int32_t(char32_t ch)>;

struct SkyVertex {
  Vec3 position;
  Vec2 uv;
  friend bool operator==(const SkyVertex&, const SkyVertex&) = default;
};

// One face of a model part's cube: its corners and their skin texels in pixels, and its normal.
struct CubeFace {
  std::array<Vec3, 4> corners;
  std::array<Vec2, 4> texels;
  Vec3 normal;
};

struct ModelPart {
  Quat rotation;
  Vec3 pivot;
  std::vector<CubeFace> faces;
};

// The preview's turn (`first`, then `second`), per-axis scale and translation.
struct PreviewPose {
  Quat first;
  Quat second;
  Vec3 scale{1, 1, 1};
  Vec3 translation;
};

struct PreviewVertex {
  Vec3 position;
  Vec2 uv;
  Vec3 normal;
  friend bool operator==(const PreviewVertex&, const PreviewVertex&) = default;
};

namespace client_geometry {

inline constexpr std::int32_t kSlotSize = 16;
// The player's own inventory screen shows a 2 by 2 grid; a crafting table the full 3 by 3.
inline constexpr std::uint32_t kInventoryCraftingSlots = 4;
inline constexpr std::uint32_t kTableCraftingSlots = 9;
inline constexpr float kFanRadius = 120.0f;
inline constexpr float kFanDepth = -40.0f;
inline constexpr std::uint32_t kFanSegments = 16;
inline constexpr float kSkinSize = 64.0f;
inline constexpr float kPixelsPerBlock = 16.0f;

// The first index of `count` from `first` whose 16 by 16 box holds the cursor; the right and bottom
// edges lie outside.
std::optional<std::uint32_t> slot_at(GuiPoint cursor, GuiPoint panel, ItemSlotKind kind, std::uint32_t first,
                                     std::uint32_t count, const SlotPositionOf& position_of);
std::optional<std::uint32_t> crafting_slot_at(GuiPoint cursor, GuiPoint panel, bool crafting_table,
                                              const SlotPositionOf& position_of);

// The widest line, never below `minimum`; summed in 64 bits so that no advance can overflow it.
std::int64_t tooltip_width(std::span<const TooltipLine> lines, std::int32_t minimum, const GlyphAdvanceOf& advance_of);

std::string_view falling_block_item(FallingBlockKind kind);

// The item model of each entity's block, in entity order; `resolve(item id)` is the item model lookup
// with a plain key.
template <typename Resolve>
auto falling_block_models(std::span<const FallingBlockKind> kinds, Resolve&& resolve) {
  std::vector<decltype(resolve(std::string_view{}))> models;
  models.reserve(kinds.size());
  for (const FallingBlockKind kind : kinds) models.push_back(resolve(falling_block_item(kind)));
  return models;
}

// Three vertices per segment index: the centre, then the rim at segments i and i + 1.
std::vector<Vec4> sunrise_fan(Vec4 centre, std::uint32_t first, std::uint32_t count);

// Six vertices per face matrix: the corners through it as the triangles (0, 1, 2) and (0, 2, 3).
std::vector<SkyVertex> end_sky_box(std::span<const Mat4> faces, const std::array<Vec3, 4>& corners,
                                   const std::array<Vec2, 4>& uvs);

// A × T(p) × C for each copy offset p.
std::vector<Mat4> ground_item_matrices(const Mat4& a, const Mat4& c, std::span<const Vec3> offsets);

// Four vertices per face of the part, in face order.
std::vector<PreviewVertex> preview_vertices(const ModelPart& part, const PreviewPose& pose);

}  // namespace client_geometry
}  // namespace loam
