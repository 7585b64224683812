#pragma once

// Software triangle drawing for the inventory player preview and the GUI item icons: nearest
// texel, a depth buffer, flat shade and tint, no perspective correction and no filtering. The
// inventory preview poses the player model of `player_model` towards the pointer and draws it with
// its worn equipment and held items; the first-person arm is built from the same model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/shared.h"
#include "core/vector_math.h"
#include "gui/canvas.h"
#include "gui/equipment_models.h"
#include "gui/gui_image.h"
#include "gui/player_skin.h"
#include "gui/projection.h"
#include "models/geometry.h"
#include "models/resolved_model.h"
#include "resources/png.h"

namespace loam {

// A corner in canvas pixels (y down); u, v as fractions of the texture; a larger depth is nearer.
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float depth = 0.0f;
};

// A read-only view of an 8-bit RGBA image, rows from the top; GUI images and model sprites alike.
struct TextureView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;

  TextureView(const GuiImage& image) : width(image.width), height(image.height), pixels(image.pixels) {}
  TextureView(const RgbaImage& image) : width(image.width), height(image.height), pixels(image.pixels) {}

  std::uint32_t rgba_at(std::uint32_t x, std::uint32_t y) const {
    const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
};

struct ClipRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Defined in "render/items/item_models.h", which a caller that fills `PreviewHands` includes.
struct ItemModel;

// The item models in the player's hands; a hand is raised when the caller says it holds an item.
struct PreviewHands {
  std::optional<Shared<ItemModel>> right;
  std::optional<Shared<ItemModel>> left;
  bool right_raised = false;
  bool left_raised = false;
};

// The layers (64 by 32 pixels) worn in the slots head (0), chest (1), legs (2) and feet (3), in drawing order.
using WornEquipment = std::array<std::vector<EquipmentLayer>, 4>;

// One vertex of the first-person arm, laid out as the chunk vertices the first-person pass copies.
struct ArmVertex {
  std::array<float, 3> position{};  // blocks, relative to the model origin, y down
  std::array<float, 2> uv{};        // fractions of the 64 by 64 skin
  float shade = 1.0f;
  std::array<float, 3> tint{1, 1, 1};
  std::uint32_t light = 0xFFFFFFFF;

  friend bool operator==(const ArmVertex&, const ArmVertex&) = default;
};

static_assert(sizeof(ArmVertex) == 40);
static_assert(offsetof(ArmVertex, uv) == 12);
static_assert(offsetof(ArmVertex, shade) == 20);
static_assert(offsetof(ArmVertex, tint) == 24);
static_assert(offsetof(ArmVertex, light) == 36);

namespace player_preview {

// The preview box, relative to the inventory panel, and its depth buffer.
inline constexpr std::int32_t kBoxLeft = 26;
inline constexpr std::int32_t kBoxTop = 8;
inline constexpr std::int32_t kBoxWidth = 49;
inline constexpr std::int32_t kBoxHeight = 70;
inline constexpr std::size_t kDepthValues = static_cast<std::size_t>(kBoxWidth) * kBoxHeight;
inline constexpr std::size_t kArmVertices = 72;

// The rotations of one frame of the preview, from the pointer and the tick.
struct PreviewPose {
  PreviewView view;  // `a` the view rotation, `b` the body rotation, and the centre
  Quat head;
  Quat right_arm;
  Quat left_arm;
};

PreviewPose preview_pose(std::int32_t panel_x, std::int32_t panel_y, std::int32_t pointer_x, std::int32_t pointer_y,
                         std::uint64_t tick, bool right_raised, bool left_raised);
// The brightness of a face whose model normal is turned by `part_rotation`, under the two lights.
float face_shade(const PreviewView& view, Quat part_rotation, Vec3 normal);

void draw_inventory_preview(Canvas& canvas, const PlayerSkin& skin, std::int32_t panel_x, std::int32_t panel_y,
                            std::int32_t pointer_x, std::int32_t pointer_y, std::uint64_t tick,
                            const PreviewHands& hands, const WornEquipment& equipment);
// `side` 0 is the right hand, 1 the left; `arm` is that arm's rotation.
void draw_held_item(Canvas& canvas, std::span<float> depth, const ClipRect& clip, const PreviewView& view, bool slim,
                    std::uint8_t side, Quat arm, const ItemModel& model);
// A corner of a held item (blocks, 0 to 1 across the item) in model space, in blocks.
Vec3 held_item_point(Vec3 corner, std::uint8_t side, bool slim, Quat arm, const DisplayTransform& transform);
ScreenVertex project_held_corner(const PreviewView& view, const ModelVertex& corner, std::uint8_t side, bool slim,
                                 Quat arm, const DisplayTransform& transform);

// The twelve faces of one arm (part 2 + side), base layer then sleeve, as 72 triangle vertices.
std::vector<ArmVertex> pose_vertices(bool slim, std::uint8_t side);

// Texels whose alpha is below this are holes: neither drawn nor written to the depth buffer.
inline constexpr std::uint8_t kMinDrawnAlpha = 26;

// `depth` holds clip.width * clip.height values, row by row from the clip's top-left pixel, filled
// with negative infinity by the caller before a picture's first triangle. Pixels whose centres lie
// on a shared edge are drawn by both triangles; an equal depth is drawn over, so the later wins.
// Called for each pixel that passes the depth and alpha tests, before it is blended: the pixel, the
// interpolated texture coordinates and the texel's alpha.
struct PixelHook {
  virtual ~PixelHook() = default;
  virtual void on_pixel(std::int32_t col, std::int32_t row, float u, float v, std::uint8_t alpha) = 0;
};

void rasterize_triangle(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
                        const std::array<ScreenVertex, 3>& triangle, float shade, const Tint& tint,
                        PixelHook* hook = nullptr);

}  // namespace player_preview
}  // namespace loam
