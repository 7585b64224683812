/*
 * Gathers dropped stacks and falling blocks by item model and gives the terrain pass one instanced
 * draw per model material. `prepare` runs before `draw_ground_items`: it gets each distinct
 * model's meshes through `cached_model`, works out one matrix per visible copy, packs the matrices
 * model by model and uploads them. The draw list then ties each model to its range in that shared
 * instance buffer. Vertex layouts, bind group numbers and vertex buffer slots have to agree
 * between pipeline creation, material upload and drawing. The matrix, shading and glint helpers at
 * the top know nothing of the renderer's state.
 */
#include "render/world/ground_items.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/random.h"
#include "core/sine_table.h"
#include "ground_item_shader_wgsl.h"
#include "render/items/item_models.h"
#include "render/world/pass_support.h"
#include "session/items/item_defaults.h"

namespace loam {
namespace {

// Unit length matters here: `item_face_shade` uses the dot product with a unit normal directly as
// a cosine.
constexpr Vec3 kItemLight{0.16169041f, 0.80845207f, -0.5659164f};  // (0.2, 1.0, -0.7) normalised
// Depth along z, after the ground transform, up to which copies are lined up in a row instead of
// scattered.
constexpr float kFlatDepth = 0.0625f;
// A draw takes its instance range as 32-bit numbers, so the running total may not pass this.
constexpr std::uint64_t kMaxInstanceTotal = std::numeric_limits<std::uint32_t>::max();

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::uint32_t fnv1a(std::string_view text) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const char c : text) {
    // The cast matters where `char` is signed: a byte of 0x80 or more would otherwise sign-extend
    // and flip the upper 24 bits of the hash too.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x01000193u;
  }
  return hash;
}

// A number the patch holds under `key`: none when it is missing or not numeric.
std::optional<std::int32_t> numeric_component(const NbtTag& components, std::string_view key) {
  const NbtTag* tag = components.compound_get(key);
  if (tag == nullptr) return std::nullopt;
  return tag->as_i32();
}

// How far a worn item is damaged, capped by its durability, so that worn copies of one item scatter
// apart from new ones.
std::uint32_t damage_term(const ItemStack& stack) {
  const std::optional<std::int32_t> damage = numeric_component(stack.components, "voxelmoor:damage");
  if (!damage || *damage <= 0) return 0;
  // A key with a leading "!" marks a component the stack removes from its item's defaults. Without
  // a maximum the stack does not count as damageable, whatever damage it carries.
  if (stack.components.compound_get("!voxelmoor:max_damage") != nullptr) return 0;
  std::int64_t max = 0;
  // The stack's own patch wins over the item's default, and the equippable table is asked last. A
  // patched value of zero or less still ends the search and yields a term of 0.
  if (const auto patched = numeric_component(stack.components, "voxelmoor:max_damage")) {
    max = *patched;
  } else if (const auto item = item_defaults::default_max_damage(stack.id)) {
    max = *item;
  } else if (const auto equippable = item_defaults::special_equippable(stack.id);
             equippable && equippable->max_damage) {
    max = *equippable->max_damage;
  }
  // Damage 300 on an item of durability 250 gives 250, and damage 40 gives 40. With no maximum
  // found, `max` stays 0 and so does the result.
  return static_cast<std::uint32_t>(std::min<std::int64_t>(std::max<std::int64_t>(max, 0), *damage));
}

// Stacks of 2 to 16 show two copies, 17 to 32 three, 33 to 48 four and larger ones five. A count
// of zero or below still shows one.
std::uint32_t copies_for(std::int32_t count) {
  if (count < 2) return 1;
  if (count <= 16) return 2;
  if (count <= 32) return 3;
  if (count <= 48) return 4;
  return 5;
}

gpu::BindGroupLayoutEntry fragment_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = gpu::ShaderStage::Fragment};
}

// Narrows a running instance total to the 32-bit index a draw needs, failing instead of wrapping.
// The largest 32-bit value itself is still accepted.
Result<std::uint32_t> instance_index(std::uint64_t total) {
  if (total > kMaxInstanceTotal) return fail("out of range integral type conversion attempted");
  return static_cast<std::uint32_t>(total);
}

}  // namespace

// The sum is unsigned and may wrap, which is harmless for a seed. Stacks with the same id and
// damage term get the same seed, whatever their count.
std::uint32_t ground_item_seed(const ItemStack& stack) { return fnv1a(stack.id) + damage_term(stack); }

// `m.m[i]` is column i, the image of axis i. A quarter turn takes +y to +z.
Mat4 rotation_x(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.m[1] = {0, c, s, 0};
  m.m[2] = {0, -s, c, 0};
  return m;
}

// A quarter turn takes +z to +x and +x to −z, which is why the minus sign sits in the first column
// here.
Mat4 rotation_y(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.m[0] = {c, 0, -s, 0};
  m.m[2] = {s, 0, c, 0};
  return m;
}

// A quarter turn takes +x to +y.
Mat4 rotation_z(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.m[0] = {c, s, 0, 0};
  m.m[1] = {-s, c, 0, 0};
  return m;
}

Mat4 scale_matrix(Vec3 s) {
  Mat4 m;
  m.m[0][0] = s.x;
  m.m[1][1] = s.y;
  m.m[2][2] = s.z;
  m.m[3][3] = 1.0f;
  return m;
}

Mat4 display_matrix(const DisplayTransform& t) {
  const auto& [tx, ty, tz] = t.translation;
  const auto& [rx, ry, rz] = t.rotation;
  const auto& [sx, sy, sz] = t.scale;
  // The rightmost factor acts first: the model is moved so that its centre (0.5, 0.5, 0.5) is at
  // the origin, so scale and rotations act about the centre. That centre therefore ends up exactly
  // at `translation`.
  return Mat4::translation({tx, ty, tz}) * rotation_x(rx * kDisplayDegreesToRadians) *
         rotation_y(ry * kDisplayDegreesToRadians) * rotation_z(rz * kDisplayDegreesToRadians) *
         scale_matrix({sx, sy, sz}) * Mat4::translation({-0.5f, -0.5f, -0.5f});
}

float item_face_shade(Vec3 normal) {
  const float length = std::sqrt(dot(normal, normal));
  // Written as a negated comparison so that a NaN length takes this exit as well as a zero one.
  if (!(length > 0.0f) || !std::isfinite(length)) return 0.6f;
  const Vec3 n = normal / length;
  // The absolute value shades opposite faces alike. A normal of (0, 1, 0) gives 0.6 + 0.4 · 0.808
  // ≈ 0.923; the minimum catches rounding just above 1.
  return std::min(1.0f, 0.6f + 0.4f * std::fabs(dot(n, kItemLight)));
}

std::array<float, 3> item_glint(const ItemModel& model, const ItemQuad& quad, float u, float v) {
  if (!model.glint) return {0, 0, static_cast<float>(GlintMode::None)};
  for (const auto& [sprite, placement] : model.glint_sprites) {
    if (!Shared<RgbaImage>::same(sprite->image, quad.sprite)) continue;
    // The sprite is listed but has no place in the atlas, so the search ends and the sprite's own
    // uv is used.
    if (!placement.found) break;
    // Maps the corner's uv linearly into the sprite's rectangle: with left 0.25 and right 0.5, u =
    // 0.5 becomes 0.375.
    return {placement.left + u * (placement.right - placement.left),
            placement.top + v * (placement.bottom - placement.top), static_cast<float>(GlintMode::AtlasPlaced)};
  }
  return {u, v, static_cast<float>(GlintMode::SpriteUv)};
}

std::vector<ItemMaterialMesh> item_material_meshes(const ItemModel& model, float (*shade_of)(const ItemQuad&)) {
  std::vector<ItemMaterialMesh> meshes;
  for (const ItemQuad& quad : model.quads) {
    ItemMaterialMesh* mesh = nullptr;
    // A linear search keeps the materials in order of first use. The image is compared by
    // identity, so two equal images held separately make two materials.
    for (ItemMaterialMesh& m : meshes) {
      if (m.layer == quad.layer && Shared<RgbaImage>::same(m.image, quad.sprite)) {
        mesh = &m;
        break;
      }
    }
    // Adding a mesh may move the others in memory, so `mesh` is looked up afresh for every quad
    // and not kept between them.
    if (mesh == nullptr) mesh = &meshes.emplace_back(ItemMaterialMesh{quad.sprite, quad.layer, {}});
    const float shade = shade_of(quad);
    // Two triangles sharing the diagonal from corner 0 to corner 2; the draws are not indexed, so
    // those two corners are stored twice.
    for (const std::size_t i : {0, 1, 2, 0, 2, 3}) {
      const ModelVertex& c = quad.corners[i];
      mesh->vertices.push_back(GroundItemVertex{{c.x, c.y, c.z},
                                                {c.u, c.v},
                                                shade,
                                                {quad.tint.x, quad.tint.y, quad.tint.z},
                                                0xFFFFFFFF,
                                                item_glint(model, quad, c.u, c.v)});
    }
  }
  return meshes;
}

GroundItemRenderer::GroundItemRenderer() = default;
GroundItemRenderer::GroundItemRenderer(GroundItemRenderer&&) noexcept = default;
GroundItemRenderer& GroundItemRenderer::operator=(GroundItemRenderer&&) noexcept = default;
GroundItemRenderer::~GroundItemRenderer() = default;

// Requires exactly four bytes per pixel, since the upload reads whole rows of 4 · width bytes.
// Widening to `size_t` before multiplying keeps the product from being cut to 32 bits on 64-bit
// targets.
bool item_image_fits(const RgbaImage& image, const gpu::Device& device) {
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  return image.width != 0 && image.height != 0 && image.width <= maximum && image.height <= maximum &&
         image.pixels.size() == std::size_t{image.width} * image.height * 4;
}

gpu::VertexBufferLayout ground_item_vertex_layout() {
  // Each entry is format, byte offset and shader location, and the offsets must follow
  // `GroundItemVertex`. `light` sits at location 9 because 5 to 8 carry the instance matrix.
  return {kGroundItemVertexStride,
          gpu::VertexStepMode::Vertex,
          {{gpu::VertexFormat::Float32x3, 0, 0},
           {gpu::VertexFormat::Float32x2, 12, 1},
           {gpu::VertexFormat::Float32, 20, 2},
           {gpu::VertexFormat::Float32x3, 24, 3},
           {gpu::VertexFormat::Uint32, 36, 9},
           {gpu::VertexFormat::Float32x3, 40, 4}}};
}

std::optional<GroundItemRenderer> create_ground_item_pipeline(
    const gpu::Device& device, const gpu::BindGroupLayout& terrain_layout, const gpu::Buffer& camera_buffer,
    const gpu::TextureView& glint_view, const gpu::Sampler& glint_sampler, const gpu::Buffer& glint_animation,
    gpu::TextureFormat format, bool has_item_textures) {
  // Leaves before any GPU object is created.
  if (!has_item_textures) return std::nullopt;
  gpu::BindGroupLayoutEntry texture = fragment_entry(0);
  texture.texture = gpu::TextureBindingLayout{};
  gpu::BindGroupLayoutEntry sampler = fragment_entry(1);
  sampler.sampler = gpu::SamplerBindingLayout{};
  gpu::BindGroupLayoutEntry uniform = fragment_entry(2);
  uniform.buffer = gpu::BufferBindingLayout{};
  const gpu::BindGroupLayout glint_layout =
      device.create_bind_group_layout({"ground item glint layout", {texture, sampler, uniform}});

  GroundItemRenderer r;
  r.glint_bind_group = device.create_bind_group(
      {"ground item glint bindings", glint_layout, {{0, glint_view}, {1, glint_sampler}, {2, glint_animation}}});
  // The order fixes the group numbers: terrain bindings are group 0, set per material, and glint
  // bindings are group 1, set once per pass.
  const gpu::PipelineLayout layout =
      device.create_pipeline_layout({"ground item pipeline layout", {terrain_layout, glint_layout}});
  const gpu::ShaderModule shader =
      device.create_shader_module("ground item shader", shaders::ground_item_shader_wgsl());

  gpu::VertexBufferLayout instances{kGroundItemInstanceStride, gpu::VertexStepMode::Instance, {}};
  // A matrix is passed as four vec4 columns, at offsets 0, 16, 32 and 48 and locations 5 to 8. The
  // shader's instance inputs have to match.
  for (std::uint32_t i = 0; i < 4; ++i) instances.attributes.push_back({gpu::VertexFormat::Float32x4, 16 * i, 5 + i});
  gpu::RenderPipelineDescriptor d;
  d.label = "ground item pipeline";
  d.layout = layout;
  d.vertex = {shader, "vertex", {ground_item_vertex_layout(), instances}};
  gpu::DepthStencilState depth;
  depth.depth_write_enabled = true;
  depth.depth_compare = gpu::CompareFunction::LessEqual;
  d.depth_stencil = depth;
  d.fragment =
      gpu::FragmentState{shader, "fragment", {{format, gpu::BlendState::alpha_blending(), gpu::ColorWrite::All}}};
  r.pipeline = device.create_render_pipeline(d);

  r.sampler = device.create_sampler({.label = "ground item nearest sampler"});
  // Kept for later: each material's bind group is made against this layout with the camera buffer,
  // when its model is first cached.
  r.world_layout = terrain_layout;
  r.camera_buffer = camera_buffer;
  return r;
}

void upload_ground_item_materials(GroundItemRenderer& r, const gpu::Device& device, const gpu::Queue& queue,
                                  CachedGroundModel& model, const std::vector<ItemMaterialMesh>& meshes) {
  for (const ItemMaterialMesh& mesh : meshes) {
    const RgbaImage& image = *mesh.image;
    // Only this material is left out; the model's others are still uploaded and drawn.
    if (!item_image_fits(image, device)) continue;
    gpu::TextureDescriptor t;
    t.label = "ground item material";
    t.size = {image.width, image.height, 1};
    t.format = gpu::TextureFormat::Rgba8UnormSrgb;
    t.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
    const gpu::Texture texture = device.create_texture(t);
    queue.write_texture({.texture = texture}, image.pixels, {0, 4 * image.width, image.height},
                        {image.width, image.height, 1});
    GroundItemMaterial material;
    // Has the shape of the terrain bindings (camera, texture, sampler), so it fits group 0 of the
    // pipeline.
    material.bind_group =
        device.create_bind_group({"ground item material bindings",
                                  r.world_layout,
                                  {{0, r.camera_buffer}, {1, texture.create_view()}, {2, r.sampler}}});
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(mesh.vertices.data()),
                                              mesh.vertices.size() * sizeof(GroundItemVertex)};
    material.vertices =
        device.create_buffer(gpu::BufferInitDescriptor{"ground item model vertices", bytes, gpu::BufferUsage::Vertex});
    material.vertex_count = static_cast<std::uint32_t>(mesh.vertices.size());
    // Counts vertex bytes plus four per texel for the cache's byte limit. A 16×16 sprite with 6
    // quads adds 36 · 52 + 1024 = 2896.
    model.gpu_size += kGroundItemVertexStride * mesh.vertices.size() + std::uint64_t{4} * image.width * image.height;
    model.materials.push_back(std::move(material));
  }
}

Shared<CachedGroundModel> GroundItemRenderer::cached_model(const gpu::Device& device, const gpu::Queue& queue,
                                                           const Shared<ItemModel>& source) {
  // The previous draw list is searched first because it may still hold a model the cache has
  // evicted. A hit here leaves the cache order alone.
  for (const GroundItemDraw& draw : draw_list) {
    if (Shared<ItemModel>::same(draw.model->source, source)) return draw.model;
  }
  for (auto it = model_cache.begin(); it != model_cache.end(); ++it) {
    if (!Shared<ItemModel>::same((*it)->source, source)) continue;
    // The handle is copied before `erase`, which invalidates `it`; putting it at the back makes it
    // the last to be evicted.
    Shared<CachedGroundModel> found = *it;
    model_cache.erase(it);
    model_cache.push_back(found);
    return found;
  }

  const ItemModel& model = *source;
  CachedGroundModel built;
  built.source = source;
  built.ground_matrix = display_matrix(model.display[4]);
  // Shade is baked into the vertices from the normal in model space, so it does not change as the
  // item spins.
  const auto meshes = item_material_meshes(model, [](const ItemQuad& quad) { return item_face_shade(quad.normal); });
  upload_ground_item_materials(*this, device, queue, built, meshes);

  // Starts as an inverted infinite box, so the first corner sets both ends.
  Vec3 low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
           std::numeric_limits<float>::infinity()};
  Vec3 high{-low.x, -low.y, -low.z};
  for (const ItemQuad& quad : model.quads) {
    for (const ModelVertex& c : quad.corners) {
      const Vec3 p = transform_point(built.ground_matrix, {c.x, c.y, c.z});
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
  }
  // A model without quads leaves the box infinite. The zero bounds then stay, which keeps
  // infinities out of the lift and depth that `prepare` derives from them.
  if (finite(low) && finite(high)) {
    built.bounds_min = low;
    built.bounds_max = high;
  }

  const Shared<CachedGroundModel> cached = Shared<CachedGroundModel>::make(std::move(built));
  model_cache.push_back(cached);
  std::uint64_t total = 0;
  for (const auto& m : model_cache) total += m->gpu_size;
  // The byte limit applies only from three models up, so the two newest stay however large they
  // are. Three of 30 MiB make 90, and dropping the front one leaves 60. The new model is at the
  // back and is not evicted here; evicted ones live on while another handle holds them.
  while (model_cache.size() > kMaxCachedModels || (model_cache.size() >= 3 && total > kMaxCachedBytes)) {
    total -= model_cache.front()->gpu_size;
    model_cache.pop_front();
  }
  return cached;
}

// The cache and the instance buffer are kept; an empty draw list is enough to make
// `draw_ground_items` do nothing.
void GroundItemRenderer::clear_draws() {
  draw_list.clear();
  has_glint = false;
}

Result<void> GroundItemRenderer::prepare(const gpu::Device& device, const gpu::Queue& queue,
                                         std::span<const GroundItemView> items,
                                         std::span<const std::optional<Shared<ItemModel>>> item_models,
                                         std::span<const FallingBlockView> blocks,
                                         std::span<const std::optional<Shared<ItemModel>>> block_models, IVec3 origin,
                                         float partial_tick) {
  if (items.size() != item_models.size()) return fail("dropped item model count mismatch");
  if (blocks.size() != block_models.size()) return fail("falling block model count mismatch");
  has_glint = false;

  struct Entry {
    Shared<CachedGroundModel> model;
    std::vector<GroundItemInstance> instances;
  };
  std::vector<Entry> entries;
  std::unordered_map<const ItemModel*, std::size_t> index_of;
  // Finds or adds the group of a model, in order of first use. The reference points into `entries`
  // and is invalid once a later call adds a group, so each loop pass asks once and finishes with
  // it.
  const auto entry_for = [&](const Shared<ItemModel>& model) -> Entry& {
    const auto [it, added] = index_of.try_emplace(model.get(), entries.size());
    if (added) entries.push_back(Entry{cached_model(device, queue, model), {}});
    return entries[it->second];
  };

  const float f = std::clamp(partial_tick, 0.0f, 1.0f);
  const double fd = f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!item_models[i] || !*item_models[i]) continue;
    const Shared<ItemModel>& source = *item_models[i];
    const GroundItemView& item = items[i];
    has_glint = has_glint || source->glint;
    Entry& entry = entry_for(source);
    const CachedGroundModel& model = *entry.model;
    const ItemStack& stack = *item.stack;

    const std::uint32_t seed = ground_item_seed(stack);
    const float t = static_cast<float>(item.age) + f;
    const float phase = item.bob_offset + t / 10.0f;
    // The sine swings the item between 0 and 0.2. Subtracting the model's lowest y puts its
    // underside at the entity's height, and 0.0625 adds clearance, so an unscattered copy hovers
    // 0.0625 to 0.2625 above it.
    const float lift = sine_table::sin_f64(phase) * 0.1f + 0.1f - model.bounds_min.y + 0.0625f;
    // Half the rate of the bobbing phase: a full turn takes about 126 ticks, a full bob about 63.
    const float spin = item.bob_offset + t / 20.0f;
    const auto at = [&](int axis) {
      // The origin is subtracted in double precision before narrowing to float; far from the
      // world's origin a float position would be too coarse for smooth motion.
      return static_cast<float>(item.previous[axis] * (1.0 - fd) + item.current[axis] * fd -
                                static_cast<double>(std::array{origin.x, origin.y, origin.z}[axis]));
    };
    const Mat4 base = Mat4::translation({at(0), at(1) + lift, at(2)}) * rotation_y(spin);

    const std::uint32_t copies = copies_for(stack.count);
    // The seed is sign-extended, so 0x80000000 becomes 0xFFFFFFFF80000000. It depends on the stack
    // alone, so the generator restarts alike each frame and the copies keep their places.
    Lcg48Random random(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(seed))));
    // Maps a draw from 0..1 to −amount..amount: 0.75 with 0.15 gives 0.075. Every call advances
    // the generator, so the order of the calls below is part of the layout.
    const auto spread = [&](float amount) { return (2.0f * random.next_float() - 1.0f) * amount; };
    const float depth = model.bounds_max.z - model.bounds_min.z;
    const bool solid = depth > kFlatDepth;
    const float step = 1.5f * depth;
    // Centres the row on the item. Three copies of depth 0.03125 have a step of 0.046875 and lie
    // at z −0.046875, 0 and 0.046875.
    const float z0 = -static_cast<float>(copies - 1) * step * 0.5f;
    for (std::uint32_t k = 0; k < copies; ++k) {
      Vec3 offset{0, 0, solid ? 0.0f : z0};
      // The first copy takes no random offset. Solid models scatter on all three axes; flat ones
      // scatter less in x and y and keep even spacing in z.
      if (k > 0 && solid) {
        offset.x = spread(0.15f);
        offset.y = spread(0.15f);
        offset.z = spread(0.15f);
      } else if (k > 0) {
        offset.x = spread(0.075f);
        offset.y = spread(0.075f);
        offset.z = z0 + static_cast<float>(k) * step;
      }
      // Read from the right: pose the model, shift the copy, then spin and place it. With the
      // offset inside the spin, the whole pile turns as one.
      entry.instances.push_back(base * Mat4::translation(offset) * model.ground_matrix);
    }
  }

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!block_models[i] || !*block_models[i]) continue;
    Entry& entry = entry_for(*block_models[i]);
    const FallingBlockView& block = blocks[i];
    const double tick = partial_tick;
    const auto at = [&](int axis, double shift) {
      const double p = block.previous[axis] + (block.current[axis] - block.previous[axis]) * tick -
                       static_cast<double>(std::array{origin.x, origin.y, origin.z}[axis]);
      return static_cast<float>(p - shift);
    };
    // Blocks skip the ground transform. Their model starts at its corner while the entity's
    // position is the centre of its base, hence the half-block shift in x and z: x = 10.5 puts the
    // corner at 10.0.
    entry.instances.push_back(Mat4::translation({at(0, 0.5), at(1, 0.0), at(2, 0.5)}));
  }

  // From here on the old draw list no longer matches what the buffer will hold.
  draw_list.clear();
  instances_.clear();
  std::vector<GroundItemDraw> draws;
  draws.reserve(entries.size());
  std::uint64_t total = 0;
  for (Entry& entry : entries) {
    // Groups of 3 and 2 instances get the ranges 0 to 3 and 3 to 5. Both ends are checked before
    // the group's matrices are appended.
    const std::uint32_t first = LOAM_TRY(instance_index(total));
    total += entry.instances.size();
    const std::uint32_t end = LOAM_TRY(instance_index(total));
    instances_.insert(instances_.end(), entry.instances.begin(), entry.instances.end());
    draws.push_back(GroundItemDraw{std::move(entry.model), first, end});
  }
  if (instances_.empty()) return {};

  const std::uint64_t bytes = kGroundItemInstanceStride * instances_.size();
  if (!pass_support::grow_vertex_buffer(device, instance_buffer, capacity, bytes, "ground item instances")) {
    return fail("too many dropped item instances for the GPU");
  }
  queue.write_buffer(instance_buffer, 0, {reinterpret_cast<const std::uint8_t*>(instances_.data()), bytes});
  // Set only after the write, so a buffer that cannot grow leaves the list empty and no draw
  // refers to matrices that were not uploaded.
  draw_list = std::move(draws);
  return {};
}

void draw_ground_items(const GroundItemRenderer& r, const gpu::RenderPass& pass) {
  if (!r.instance_buffer || r.draw_list.empty()) return;
  pass.set_pipeline(r.pipeline);
  pass.set_bind_group(1, r.glint_bind_group);
  // Slot 1 steps per instance and is shared by all the draws; slot 0 steps per vertex and changes
  // with the material.
  pass.set_vertex_buffer(1, r.instance_buffer);
  for (const GroundItemDraw& draw : r.draw_list) {
    for (const GroundItemMaterial& material : draw.model->materials) {
      pass.set_bind_group(0, material.bind_group);
      pass.set_vertex_buffer(0, material.vertices);
      // Every material of a model repeats the same instance range, so each copy is drawn with all
      // its materials.
      pass.draw({0, material.vertex_count}, {draw.first, draw.end});
    }
  }
}

}  // namespace loam
