#pragma once

// Dropped items that have an item model, and falling blocks, drawn as instanced model meshes in the
// terrain pass. Each distinct model becomes GPU meshes once and stays in a small cache; every frame
// gives one matrix per visible copy, all packed into one instance buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "models/resolved_model.h"
#include "render/items/generated_item.h"
#include "session/entities/item_store.h"
#include "session/items/item_stack.h"

namespace loam {

// Defined in "render/items/item_models.h"; only the sources that build meshes read it.
struct ItemModel;

// Where the glint shader samples: nowhere, at the quad's place in the glint atlas, or at the sprite's
// own uv where the atlas holds no place for it. The vertex carries it as its glint's third float.
enum class GlintMode : std::uint8_t { None = 0, AtlasPlaced = 1, SpriteUv = 2 };

// The vertex of item model meshes, shared with the first-person pass.
struct GroundItemVertex {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
  float shade = 1.0f;
  std::array<float, 3> tint{1, 1, 1};
  std::uint32_t light = 0xFFFFFFFF;  // not read by the shader
  std::array<float, 3> glint{};      // u, v, `GlintMode`
};
static_assert(sizeof(GroundItemVertex) == 52);
static_assert(offsetof(GroundItemVertex, glint) == 40);

// One copy's model-to-render-space matrix, four columns.
using GroundItemInstance = Mat4;
static_assert(sizeof(GroundItemInstance) == 64);

inline constexpr std::uint64_t kGroundItemVertexStride = sizeof(GroundItemVertex);
inline constexpr std::uint64_t kGroundItemInstanceStride = sizeof(GroundItemInstance);

// Building blocks of item model meshes, shared with the first-person pass.

// One material of a model: the quads of one sprite image and one layer.
struct ItemMaterialMesh {
  Shared<RgbaImage> image;
  std::uint8_t layer = 0;
  std::vector<GroundItemVertex> vertices;
};

inline constexpr float kDisplayDegreesToRadians = 0.017453292f;

// Rotations about an axis, right-handed, by radians with exact sine and cosine.
Mat4 rotation_x(float radians);
Mat4 rotation_y(float radians);
Mat4 rotation_z(float radians);
Mat4 scale_matrix(Vec3 s);
// translation(t) · Rx · Ry · Rz · scale(s) · translation(−0.5, −0.5, −0.5).
Mat4 display_matrix(const DisplayTransform& transform);

// min(1, 0.6 + 0.4 |n · light|) for the normalised `normal`; 0.6 without a direction.
float item_face_shade(Vec3 normal);
// (u, v, mode) of a corner's glint.
std::array<float, 3> item_glint(const ItemModel& model, const ItemQuad& quad, float u, float v);
// Six vertices per quad (corners 0, 1, 2, 0, 2, 3), grouped by (image identity, layer) in order of first
// use; `shade_of` gives each quad's shade.
std::vector<ItemMaterialMesh> item_material_meshes(const ItemModel& model, float (*shade_of)(const ItemQuad&));
// Whether a material's image can become a texture on `device` (a broken image is left out, not drawn).
bool item_image_fits(const RgbaImage& image, const gpu::Device& device);

gpu::VertexBufferLayout ground_item_vertex_layout();

struct GroundItemMaterial {
  gpu::BindGroup bind_group;  // "ground item material bindings"
  gpu::Buffer vertices;       // "ground item model vertices"
  std::uint32_t vertex_count = 0;
};

struct CachedGroundModel {
  Mat4 ground_matrix = Mat4::identity();
  Vec3 bounds_min{};
  Vec3 bounds_max{};
  std::uint64_t gpu_size = 0;
  Shared<ItemModel> source;  // matched by identity
  std::vector<GroundItemMaterial> materials;
};

struct GroundItemDraw {
  Shared<CachedGroundModel> model;
  std::uint32_t first = 0;
  std::uint32_t end = 0;  // exclusive
};

// What the renderer reads of one dropped item.
struct GroundItemView {
  Shared<ItemStack> stack;  // id, components, count
  std::array<double, 3> current{};
  std::array<double, 3> previous{};
  std::uint32_t age = 0;    // ticks
  float bob_offset = 0.0f;  // radians, a random phase chosen when the entity was made
};

struct GroundItemRenderer {
  static constexpr std::size_t kMaxCachedModels = 64;
  static constexpr std::uint64_t kMaxCachedBytes = 64ull << 20;

  // Out of line, so that only the sources that include the item model type destroy its handles.
  GroundItemRenderer();
  GroundItemRenderer(GroundItemRenderer&&) noexcept;
  GroundItemRenderer& operator=(GroundItemRenderer&&) noexcept;
  ~GroundItemRenderer();

  std::deque<Shared<CachedGroundModel>> model_cache;  // oldest first
  std::vector<GroundItemDraw> draw_list;
  gpu::RenderPipeline pipeline;       // "ground item pipeline"
  gpu::BindGroupLayout world_layout;  // the renderer's "terrain bindings"
  gpu::BindGroup glint_bind_group;    // "ground item glint bindings"
  gpu::Sampler sampler;               // "ground item nearest sampler"
  gpu::Buffer camera_buffer;
  gpu::Buffer instance_buffer;  // "ground item instances", once there were any
  std::uint64_t capacity = 0;
  bool has_glint = false;  // a dropped item prepared this frame shows the glint

  // `item_models` and `block_models` pair up with `items` and `blocks`; an item or block without a
  // model is skipped. A failure leaves nothing to draw.
  Result<void> prepare(const gpu::Device& device, const gpu::Queue& queue, std::span<const GroundItemView> items,
                       std::span<const std::optional<Shared<ItemModel>>> item_models,
                       std::span<const FallingBlockView> blocks,
                       std::span<const std::optional<Shared<ItemModel>>> block_models, IVec3 origin,
                       float partial_tick);
  // Found in the last draw list or the cache, or built (and cached, evicting the oldest).
  Shared<CachedGroundModel> cached_model(const gpu::Device& device, const gpu::Queue& queue,
                                         const Shared<ItemModel>& model);
  void clear_draws();
  // The instances of the last preparation, in draw-list order.
  const std::vector<GroundItemInstance>& instances() const { return instances_; }

 private:
  std::vector<GroundItemInstance> instances_;  // reused across frames
};

// None without item textures.
std::optional<GroundItemRenderer> create_ground_item_pipeline(
    const gpu::Device& device, const gpu::BindGroupLayout& terrain_layout, const gpu::Buffer& camera_buffer,
    const gpu::TextureView& glint_view, const gpu::Sampler& glint_sampler, const gpu::Buffer& glint_animation,
    gpu::TextureFormat format, bool has_item_textures);

void draw_ground_items(const GroundItemRenderer& renderer, const gpu::RenderPass& pass);

// The scatter seed of a dropped stack: FNV-1a of the id plus its damage, capped by its durability.
std::uint32_t ground_item_seed(const ItemStack& stack);

// The materials' textures, bind groups and vertex buffers, their bytes added to `model.gpu_size`.
// `meshes` holds one vertex list per material.
void upload_ground_item_materials(GroundItemRenderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                                  CachedGroundModel& model, const std::vector<ItemMaterialMesh>& meshes);

}  // namespace loam
