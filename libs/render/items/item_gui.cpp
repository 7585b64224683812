/*
 * Draws an item model into a 16 by 16 canvas and turns the result into image bytes. A front-lit
 * layered model with an identity gui transform has its layers copied texel by texel in list order;
 * other models go through the software rasteriser, each quad as two triangles against one shared
 * depth buffer. When a glint map is wanted, both paths update a pixel's map entry before they
 * change the pixel, because the choice depends on the alpha stored until then. No state is kept
 * between calls.
 */
#include "render/items/item_gui.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "core/saturating.h"

namespace loam::item_gui {
namespace {

constexpr std::array<Vec3, 2> kFrontLights = {Vec3{-0.2150121f, -0.9718252f, 0.09656781f},
                                              Vec3{-0.222519f, -0.1714986f, 0.9597257f}};
constexpr std::array<Vec3, 2> kSideLights = {Vec3{-0.1035714f, -0.9766068f, 0.1884464f},
                                             Vec3{-0.9334392f, -0.2626947f, -0.2443002f}};
constexpr float kDegrees = 0.017453292f;

// The comparison is exact, so a rotation of 0.001 degrees already sends a model to the rasteriser.
bool is_identity(const DisplayTransform& t) {
  return t.rotation == std::array<float, 3>{0, 0, 0} && t.translation == std::array<float, 3>{0, 0, 0} &&
         t.scale == std::array<float, 3>{1, 1, 1};
}

// The angles are in degrees, and the three factors do not commute: another order would change the
// pose of models turned about more than one axis.
Quat rotation_of(const DisplayTransform& t) {
  return axis_angle({1, 0, 0}, t.rotation[0] * kDegrees) * axis_angle({0, 1, 0}, t.rotation[1] * kDegrees) *
         axis_angle({0, 0, 1}, t.rotation[2] * kDegrees);
}

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

GlintUvEntry glint_entry(const AtlasPlacement& placement, float u, float v) {
  return GlintUvEntry{glint_coordinate(placement.left + u * (placement.right - placement.left)),
                      glint_coordinate(placement.top + v * (placement.bottom - placement.top)), 1};
}

std::uint32_t stored_alpha(const Canvas& canvas, std::int32_t col, std::int32_t row) {
  return canvas.pixel(col, row) >> 24;
}

void compose_flat(Canvas& canvas, std::optional<GlintUvMap>& map, const ItemModelLayer& layer) {
  const RgbaImage& image = *layer.sprite->image;
  if (image.width == 0 || image.height == 0) return;
  const TextureView texels(image);
  const std::array<float, 3> tint = {layer.tint.red, layer.tint.green, layer.tint.blue};
  for (std::int32_t row = 0; row < kIconSide; ++row) {
    for (std::int32_t col = 0; col < kIconSide; ++col) {
      // Nearest-texel sampling for any sprite size: column 5 reads texel 10 of a sprite 32 wide
      // and texel 2 of one 8 wide. The shift divides by the icon side of 16, and the 64-bit
      // product cannot overflow.
      const std::uint32_t x = static_cast<std::uint32_t>((std::uint64_t{image.width} * col) >> 4);
      const std::uint32_t y = static_cast<std::uint32_t>((std::uint64_t{image.height} * row) >> 4);
      const std::uint32_t texel = texels.rgba_at(x, y);
      const std::uint32_t alpha = texel >> 24;
      if (alpha == 0) continue;
      auto& pixel = canvas.pixels[static_cast<std::size_t>(row) * kIconSide + static_cast<std::size_t>(col)];
      if (map) {
        auto& entry = (*map)[static_cast<std::size_t>(row) * kIconSide + static_cast<std::size_t>(col)];
        // An entry names a single atlas point, so it is set only where this layer alone shows: an
        // opaque texel, or any texel over a still empty pixel. A translucent texel over existing
        // colour clears the entry, as does a sprite without a placement.
        if (layer.placement.found && (alpha == 255 || (pixel >> 24) == 0)) {
          entry = glint_entry(layer.placement, (static_cast<float>(col) + 0.5f) / 16.0f,
                              (static_cast<float>(row) + 0.5f) / 16.0f);
        } else {
          entry = GlintUvEntry{};
        }
      }
      std::array<std::uint32_t, 3> rgb{};
      for (int c = 0; c < 3; ++c) {
        const float value = static_cast<float>((texel >> (8 * c)) & 0xFF) * tint[static_cast<std::size_t>(c)];
        // A tint above 1 saturates at 255. A negative or not-a-number product fails the comparison
        // and becomes 0, so the integer conversion gets a value in range.
        rgb[static_cast<std::size_t>(c)] = value > 0.0f ? static_cast<std::uint32_t>(std::min(value, 255.0f)) : 0;
      }
      if (alpha == 255) {
        pixel = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        continue;
      }
      // Source-over blending on straight alpha, both weights scaled by 255. A value of 200 with
      // alpha 128 over an opaque 100 has weights 32640 and 32385, so the channel becomes 150 and
      // the alpha stays 255. Texels of alpha 0 were skipped, so `sum` is at least 255 and the
      // division is defined.
      const std::uint32_t y_weight = 255 * alpha;
      const std::uint32_t z_weight = (255 - alpha) * (pixel >> 24);
      const std::uint32_t sum = y_weight + z_weight;
      const std::array<std::uint32_t, 3> old = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
      std::array<std::uint32_t, 3> out{};
      for (std::size_t c = 0; c < 3; ++c) out[c] = (rgb[c] * y_weight + old[c] * z_weight) / sum;
      pixel = ((sum + 127) / 255) << 24 | out[0] << 16 | out[1] << 8 | out[2];
    }
  }
}

// Writes the glint entry of each drawn pixel before it is blended.
class GlintHook final : public player_preview::PixelHook {
 public:
  GlintHook(const Canvas& canvas, GlintUvMap& map) : canvas_(canvas), map_(map) {}
  // The atlas rectangle of the quad being drawn. It must be set anew before each quad, as a stale
  // one would map pixels to another sprite; with null, the pixels the quad draws have their
  // entries cleared.
  const AtlasPlacement* placement = nullptr;

  void on_pixel(std::int32_t col, std::int32_t row, float u, float v, std::uint8_t alpha) override {
    auto& entry = map_[static_cast<std::size_t>(row) * kIconSide + static_cast<std::size_t>(col)];
    if (placement != nullptr && placement->found && (alpha == 255 || stored_alpha(canvas_, col, row) == 0)) {
      entry = glint_entry(*placement, u, v);
    } else {
      entry = GlintUvEntry{};
    }
  }

 private:
  const Canvas& canvas_;
  GlintUvMap& map_;
};

Vec3 divided_by_scale(Vec3 normal, const std::array<float, 3>& scale) {
  auto one = [](float n, float s) { return s == 0.0f ? 0.0f : n / s; };
  return {one(normal.x, scale[0]), one(normal.y, scale[1]), one(normal.z, scale[2])};
}

Vec3 normalised(Vec3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero normal stays zero, so its quad gets the base shade of 0.4 and not a not-a-number one.
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

float dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

GuiImage image_of(const Canvas& canvas) {
  GuiImage image = GuiImage::blank(kIconSide, kIconSide);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const std::uint32_t word = canvas.pixels[i];
    image.pixels[i * 4 + 0] = static_cast<std::uint8_t>(word >> 16);
    image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(word >> 8);
    image.pixels[i * 4 + 2] = static_cast<std::uint8_t>(word);
    image.pixels[i * 4 + 3] = static_cast<std::uint8_t>(word >> 24);
  }
  return image;
}

}  // namespace

// A triangle too large for single precision can give its pixels not-a-number weights, and so a
// not-a-number fraction here: it becomes 0, as the texel lookup takes texel 0 for one.
std::uint16_t glint_coordinate(float fraction) {
  const float scaled = std::round(clamp01(fraction) * 65535.0f);
  return static_cast<std::uint16_t>(std::clamp(saturating_cast<std::int32_t>(scaled), 0, 65535));
}

std::array<ScreenVertex, 4> project_quad(const std::array<ModelVertex, 4>& corners, const ItemModelView& view) {
  std::array<ScreenVertex, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& c = corners[i];
    const ProjectedPoint p = projection::block_screen_point(view, Vec3{c.x, c.y, c.z}, 0, 0);
    out[i] = ScreenVertex{p.x, p.y, c.u, c.v, p.depth};
  }
  return out;
}

std::optional<RenderedIcon> render_icons(const ItemModel& model, bool glint) {
  Canvas canvas(kIconSide, kIconSide);
  std::optional<GlintUvMap> map;
  // A single flat layer has its whole atlas rectangle in `flat_placement`, so it needs no map per
  // pixel.
  if (glint && !model.flat_placement.found) map.emplace();
  const DisplayTransform& gui = model.display[5];

  if (!model.layers.empty() && !model.gui_light_side && is_identity(gui)) {
    for (const auto& layer : model.layers) compose_flat(canvas, map, layer);
    return RenderedIcon{image_of(canvas), map};
  }

  if (model.quads.empty() || model.quads.size() > kMaxIconQuads) return std::nullopt;
  const Quat rotation = rotation_of(gui);
  const ItemModelView view{rotation, Vec3{gui.translation[0], gui.translation[1], gui.translation[2]},
                           Vec3{gui.scale[0], gui.scale[1], gui.scale[2]}};
  const auto& lights = model.gui_light_side ? kSideLights : kFrontLights;
  std::array<float, kIconSide * kIconSide> depth{};
  depth.fill(-std::numeric_limits<float>::infinity());
  const ClipRect clip{0, 0, kIconSide, kIconSide};
  std::optional<GlintHook> hook;
  if (map) hook.emplace(canvas, *map);

  for (std::size_t i = 0; i < model.quads.size(); ++i) {
    const ItemQuad& quad = model.quads[i];
    if (!quad.sprite || quad.sprite->width == 0 || quad.sprite->height == 0) continue;
    const Vec3 g = normalised(projection::rotate_vector(rotation, divided_by_scale(quad.normal, gui.scale)));
    // The light vectors count y downwards, hence the flipped sign. Under the front lights an
    // upward face sums to about 1.14, which gives 1.086 and is capped at 1; a downward face
    // catches neither light and keeps 0.4.
    const Vec3 n{g.x, -g.y, g.z};
    const float shade =
        std::min(1.0f, 0.4f + 0.6f * (std::max(0.0f, dot3(n, lights[0])) + std::max(0.0f, dot3(n, lights[1]))));
    const auto corners = project_quad(quad.corners, view);
    const Tint tint{quad.tint.x, quad.tint.y, quad.tint.z};
    if (hook) {
      // The placements run parallel to the quads, so the lookup uses the quad's own index, which
      // skipped quads do not shift.
      hook->placement =
          model.quad_placements && i < model.quad_placements->size() ? &(*model.quad_placements)[i] : nullptr;
    }
    player_preview::PixelHook* pixel_hook = hook ? &*hook : nullptr;
    const TextureView texture(*quad.sprite);
    player_preview::rasterize_triangle(canvas, texture, depth, clip, {corners[0], corners[1], corners[2]}, shade, tint,
                                       pixel_hook);
    player_preview::rasterize_triangle(canvas, texture, depth, clip, {corners[0], corners[2], corners[3]}, shade, tint,
                                       pixel_hook);
  }
  return RenderedIcon{image_of(canvas), map};
}

}  // namespace loam::item_gui
