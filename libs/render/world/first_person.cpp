/*
 * Draws the player's hands and held items in view space, in a pass of its own over the world
 * image. FirstPersonPass::prepare comes first: it builds arm meshes for a new skin, keeps a
 * bounded cache of item meshes and stores the frame's state. draw_first_person_pass then asks
 * first_person_side_transform for each side's matrix, uploads those that changed and draws both
 * sides with one pipeline. Both steps look at the same stored state, so they agree on what each
 * side shows. Poses come from matrix functions driven by progress values that end where they
 * began, so an item returns to rest without a jump.
 */
#include "render/world/first_person.h"

#include <algorithm>
#include <cmath>

#include "core/sine_table.h"
#include "first_person_shader_wgsl.h"
#include "render/items/item_models.h"
#include "render/items/player_preview.h"

namespace loam {
namespace {

constexpr float kPi = 3.1415927f;
// Positions in ItemModel::display of the transforms for the right and the left side of the screen.
constexpr std::size_t kFirstPersonRight = 2;
constexpr std::size_t kFirstPersonLeft = 3;

// The caller fills in exactly one of buffer, texture or sampler on the returned entry.
gpu::BindGroupLayoutEntry entry(std::uint32_t binding, gpu::ShaderStage visibility) {
  return {.binding = binding, .visibility = visibility};
}

Mat4 rx(float degrees) { return rotation_x(degrees * kDisplayDegreesToRadians); }
Mat4 ry(float degrees) { return rotation_y(degrees * kDisplayDegreesToRadians); }
Mat4 rz(float degrees) { return rotation_z(degrees * kDisplayDegreesToRadians); }
Mat4 translate(float x, float y, float z) { return Mat4::translation({x, y, z}); }

// Animation phases read the shared sine table.
float table_sin(float radians) { return sine_table::sin_f64(radians); }
float table_cos(float radians) { return sine_table::cos_f64(radians); }

float side_sign(ScreenSide side) { return side == ScreenSide::Right ? 1.0f : -1.0f; }

// Used to index the two-element transform and arm arrays, so the enum values have to stay 0 and 1.
std::size_t index_of(ScreenSide side) { return static_cast<std::size_t>(side); }

// The left hand mirrors the right-hand conventions of the display transforms.
Mat4 side_display(ScreenSide side, DisplayTransform t) {
  // Mirroring left to right negates the sideways shift and the turns about y and z. The turn about
  // x and the other shifts stay as they are.
  if (side != ScreenSide::Right) {
    t.translation[0] = -t.translation[0];
    t.rotation[1] = -t.rotation[1];
    t.rotation[2] = -t.rotation[2];
  }
  return display_matrix(t);
}

// Equip lowers the item: at 0 it rests at y = -0.52, at 1 it sits at -1.12.
Mat4 item_base(float s, float equip) { return translate(0.56f * s, -0.52f - 0.6f * equip, -0.72f); }

// All four sines are zero at p = 0 and, up to rounding, at p = 1. The 45 and -45 degree turns then
// cancel, leaving base * display. The square root makes a peak early, at p = 0.25, while c peaks
// at 0.5 and d near 0.71, so the strike is quicker than the return.
Mat4 swing_matrix(float s, const Mat4& base, float p, const Mat4& display) {
  const float root = std::sqrt(p);
  const float a = table_sin(root * kPi);
  const float b = table_sin(root * 2.0f * kPi);
  const float c = table_sin(p * kPi);
  const float d = table_sin(p * p * kPi);
  return translate(-0.4f * a * s, 0.2f * b, -0.2f * c) * base * ry(s * (45.0f - 20.0f * d)) * rz(-20.0f * a * s) *
         rx(-80.0f * a) * ry(-45.0f * s) * display;
}

Mat4 eating_matrix(const FirstPersonState& state, float s, const Mat4& base, const Mat4& display) {
  // Ticks left, smoothed by the partial tick. The caller has to make sure use_duration is above
  // zero, because the next line divides by it.
  const float f = static_cast<float>(state.remaining_use_ticks) - std::clamp(state.partial_tick, 0.0f, 1.0f) + 1.0f;
  const float q = f / static_cast<float>(state.use_duration);
  // The high power brings the item to the mouth within the first ticks. With a duration of 32 and
  // f = 30, q is 0.9375 and k already about 0.82; at half time k is practically 1.
  const float k = 1.0f - std::pow(q, 27.0f);
  Mat4 m =
      translate(0.6f * k * s, -0.5f * k, 0.0f) * ry(90.0f * k * s) * rx(10.0f * k) * rz(30.0f * k * s) * base * display;
  // The chewing bob starts once a fifth of the time has passed. It repeats every 4 ticks, lifts by
  // at most 0.1, and is multiplied on the left so that it moves straight up in view space.
  if (q < 0.8f) m = translate(0.0f, std::fabs(table_cos(f / 4.0f * kPi) * 0.1f), 0.0f) * m;
  return m;
}

// Three overlapping curves shape the thrust: ease draws the item back while p goes to 0.05, back
// pushes it forward until 0.2, and out brings it home from 0.4 to 1. At p = 0 all are 0 and at p =
// 1 all are 1, so the differences x and g vanish and the resting pose remains.
Mat4 thrust_matrix(float s, float equip, float p, const Mat4& display) {
  const float u = std::clamp(p / 0.05f, 0.0f, 1.0f);
  const float ease = (1.0f - table_cos(kPi * u)) / 2.0f;
  const float v = std::clamp((p - 0.05f) / 0.15f, 0.0f, 1.0f);
  const float v1 = v - 1.0f;
  // Runs from 0 to 1 but overshoots on the way: v = 0.5 gives about 1.088, which carries the item
  // a little past its goal.
  const float back = 1.0f + 2.70158f * v1 * v1 * v1 + 1.70158f * v1 * v1;
  const float w = std::clamp((p - 0.4f) / 0.6f, 0.0f, 1.0f);
  float out = 0.0f;
  // The ends are set by hand because the exponential misses them: at w = 0 it would give about
  // 0.0005, a small visible offset at rest.
  if (w == 0.0f) {
    out = 0.0f;
  } else if (w == 1.0f) {
    out = 1.0f;
  } else if (w < 0.5f) {
    out = std::exp2(20.0f * w - 10.0f) / 2.0f;
  } else {
    out = (2.0f - std::exp2(10.0f - 20.0f * w)) / 2.0f;
  }
  const float x = ease - out;
  const float g = ease - back;
  return translate(0.56f * s + 0.1f * g * s, -0.52f - 0.6f * equip - 0.075f * x, -0.72f + 0.65f * g) * rx(-70.0f * x) *
         translate(0.0f, 0.0f, 0.25f * (back - out)) * display;
}

Mat4 bare_arm_matrix(const FirstPersonState& state, float s) {
  // A swing of the off hand must not move the bare arm, which belongs to the main hand.
  const float p = state.swing_hand == HeldHand::Off ? 0.0f : state.swing_progress;
  const float root = std::sqrt(p);
  const float a = table_sin(root * kPi);
  const float b = table_sin(root * 2.0f * kPi);
  const float c = table_sin(p * kPi);
  const float e = table_sin(p * p * kPi);
  return translate(s * (0.64000005f - 0.3f * a), 0.4f * b - 0.6f - 0.6f * state.main_equip, -0.71999997f - 0.4f * c) *
         ry(45.0f * s) * ry(70.0f * a * s) * rz(-20.0f * e * s) * translate(-s, 3.6f, 3.5f) * rz(120.0f * s) *
         rx(200.0f) * ry(-135.0f * s) * translate(5.6f * s, 0.0f, 0.0f);
}

// The model pointer refers into the FirstPersonState passed to hand_of, so a SideHand must not
// outlive that state.
struct SideHand {
  const std::optional<Shared<ItemModel>>* model;
  float equip;
  HeldHand hand;
};

// Maps a screen side to a hand. For a left-handed player the left side yields the main hand and
// the right side the off hand.
SideHand hand_of(const FirstPersonState& state, ScreenSide side) {
  if (side == state.main_side) return {&state.main_hand, state.main_equip, HeldHand::Main};
  return {&state.off_hand, state.off_equip, HeldHand::Off};
}

// Gives arm vertices the item vertex format, with zeros in the extra field, so that arms and items
// share one pipeline.
GroundItemVertex widened(const ArmVertex& v) {
  return GroundItemVertex{v.position, v.uv, v.shade, v.tint, v.light, {0, 0, 0}};
}

bool image_fits(std::uint32_t width, std::uint32_t height, std::size_t bytes, const gpu::Device& device) {
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // The byte count must be exactly four per pixel, 16384 for 64 by 64. Widening first keeps the
  // product from wrapping at 32 bits.
  return width != 0 && height != 0 && width <= maximum && height <= maximum && bytes == std::size_t{width} * height * 4;
}

}  // namespace

FirstPersonPass::FirstPersonPass() = default;
FirstPersonPass::FirstPersonPass(FirstPersonPass&&) noexcept = default;
FirstPersonPass& FirstPersonPass::operator=(FirstPersonPass&&) noexcept = default;
FirstPersonPass::~FirstPersonPass() = default;

float first_person_quad_shade(const ItemQuad& quad) {
  const auto point = [&](int i) { return Vec3{quad.corners[i].x, quad.corners[i].y, quad.corners[i].z}; };
  // The normal comes from the first three corners and is not normalised here. The corner order
  // decides which way it points.
  return item_face_shade(cross(point(1) - point(0), point(2) - point(0)));
}

bool first_person_shows_glint(const FirstPersonPass& pass) {
  // The optional may be empty and the shared pointer inside it null, so both are tested before the
  // model is read.
  const auto glints = [](const std::optional<Shared<ItemModel>>& model) { return model && *model && (*model)->glint; };
  return pass.state.visible && (glints(pass.state.main_hand) || glints(pass.state.off_hand));
}

// The bind groups are numbered 0 for the transform, 1 for the texture and 2 for the glint. The
// pipeline layout and draw_first_person_pass both depend on that order.
FirstPersonPass create_first_person_pass(const gpu::Device& device, gpu::TextureFormat format,
                                         const std::optional<gpu::TextureView>& glint_view,
                                         const std::optional<gpu::Sampler>& glint_sampler,
                                         const gpu::Buffer& glint_animation) {
  using gpu::ShaderStage;
  FirstPersonPass pass;
  gpu::BindGroupLayoutEntry transform = entry(0, ShaderStage::Vertex);
  transform.buffer = gpu::BufferBindingLayout{};
  const gpu::BindGroupLayout transform_layout =
      device.create_bind_group_layout({"first-person transform layout", {transform}});
  gpu::BindGroupLayoutEntry texture = entry(0, ShaderStage::Fragment);
  texture.texture = gpu::TextureBindingLayout{};
  gpu::BindGroupLayoutEntry sampler = entry(1, ShaderStage::Fragment);
  sampler.sampler = gpu::SamplerBindingLayout{};
  pass.texture_layout = device.create_bind_group_layout({"first-person texture layout", {texture, sampler}});
  gpu::BindGroupLayoutEntry uniform = entry(2, ShaderStage::Fragment);
  uniform.buffer = gpu::BufferBindingLayout{};
  const gpu::BindGroupLayout glint_layout =
      device.create_bind_group_layout({"first-person glint layout", {texture, sampler, uniform}});

  // View and sampler are needed together; with only one of them the fallback is used. The pipeline
  // layout includes the glint group, so some group has to be bound in either case.
  if (glint_view && glint_sampler) {
    pass.glint_bind_group = device.create_bind_group(
        {"first-person glint bindings", glint_layout, {{0, *glint_view}, {1, *glint_sampler}, {2, glint_animation}}});
  } else {
    // Never written: the zero settings keep the glint off, so the texel is never read.
    const gpu::Texture fallback = device.create_texture({.label = "first-person fallback glint",
                                                         .size = {1, 1, 1},
                                                         .format = gpu::TextureFormat::Rgba8Unorm,
                                                         .usage = gpu::TextureUsage::TextureBinding});
    const gpu::Sampler fallback_sampler = device.create_sampler({});
    const std::array<std::uint8_t, 16> zeros{};
    const gpu::Buffer settings = device.create_buffer(gpu::BufferInitDescriptor{
        "first-person fallback glint settings", zeros, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    pass.glint_bind_group =
        device.create_bind_group({"first-person glint bindings",
                                  glint_layout,
                                  {{0, fallback.create_view()}, {1, fallback_sampler}, {2, settings}}});
  }

  pass.sampler = device.create_sampler({.label = "first-person nearest sampler"});
  // Each side has its own buffer. Queue writes all land before the submitted draws run, so a
  // shared buffer would give both hands the matrix written last.
  for (std::size_t i = 0; i < 2; ++i) {
    pass.transform_buffers[i] = device.create_buffer(
        gpu::BufferDescriptor{"first-person transform", 64, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    pass.transform_groups[i] =
        device.create_bind_group({"first-person transform group", transform_layout, {{0, pass.transform_buffers[i]}}});
  }

  const gpu::PipelineLayout layout = device.create_pipeline_layout(
      {"first-person pipeline layout", {transform_layout, pass.texture_layout, glint_layout}});
  const gpu::ShaderModule shader =
      device.create_shader_module("first-person shader", shaders::first_person_shader_wgsl());
  gpu::RenderPipelineDescriptor d;
  d.label = "first-person pipeline";
  d.layout = layout;
  d.vertex = {shader, "vertex", {ground_item_vertex_layout()}};
  gpu::DepthStencilState depth;
  depth.depth_write_enabled = true;
  depth.depth_compare = gpu::CompareFunction::LessEqual;
  d.depth_stencil = depth;
  d.fragment =
      gpu::FragmentState{shader, "fragment", {{format, gpu::BlendState::alpha_blending(), gpu::ColorWrite::All}}};
  pass.pipeline = device.create_render_pipeline(d);
  return pass;
}

// Expects tightly packed RGBA pixels whose size was already checked, as prepare does for both
// skins and item images.
FirstPersonMesh FirstPersonPass::upload_mesh(const gpu::Device& device, const gpu::Queue& queue, std::uint32_t width,
                                             std::uint32_t height, std::span<const std::uint8_t> pixels,
                                             std::span<const GroundItemVertex> vertices) const {
  gpu::TextureDescriptor t;
  t.label = "first-person texture";
  t.size = {width, height, 1};
  t.format = gpu::TextureFormat::Rgba8UnormSrgb;
  t.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  const gpu::Texture texture = device.create_texture(t);
  queue.write_texture({.texture = texture}, pixels, {0, 4 * width, height}, {width, height, 1});
  FirstPersonMesh mesh;
  mesh.bind_group = device.create_bind_group(
      {"first-person texture group", texture_layout, {{0, texture.create_view()}, {1, sampler}}});
  mesh.vertices = device.create_buffer(gpu::BufferInitDescriptor{
      "first-person vertices",
      {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(GroundItemVertex)},
      gpu::BufferUsage::Vertex});
  mesh.vertex_count = static_cast<std::uint32_t>(vertices.size());
  return mesh;
}

// Compares by identity, not content, and returns null for a model prepare has not cached. The
// pointer holds only until the cache changes.
const FirstPersonItemMeshes* FirstPersonPass::meshes_of(const Shared<ItemModel>& model) const {
  for (const FirstPersonItemMeshes& entry : item_meshes) {
    if (Shared<ItemModel>::same(entry.source, model)) return &entry;
  }
  return nullptr;
}

void FirstPersonPass::prepare(const gpu::Device& device, const gpu::Queue& queue, const FirstPersonInput& input) {
  state.visible = input.state.visible;
  // While hidden, only the visible flag changes. Meshes and the rest of the state stay for the
  // next visible frame.
  if (!state.visible) return;

  const bool same_skin = skin && input.skin && Shared<PlayerSkin>::same(*skin, *input.skin);
  // When neither the old nor the new skin exists, same_skin is false, but there is nothing to
  // rebuild.
  if (!same_skin && (skin || input.skin)) {
    // Dropped before the new image is checked, so a skin that does not fit leaves no arm meshes.
    // draw_first_person_pass then draws nothing, held items included.
    arm_meshes.reset();
    skin = input.skin;
    if (input.skin) {
      const PlayerSkin& player = **input.skin;
      const GuiImage& image = player.image;
      if (image_fits(image.width, image.height, image.pixels.size(), device)) {
        std::array<std::vector<GroundItemVertex>, 2> arms;
        for (std::uint8_t arm = 0; arm < 2; ++arm) {
          for (const ArmVertex& v : player_preview::pose_vertices(player.slim, arm)) arms[arm].push_back(widened(v));
        }
        std::array<FirstPersonMesh, 2> meshes;
        meshes[0] = upload_mesh(device, queue, image.width, image.height, image.pixels, arms[0]);
        // Both arms use the same skin image, so the second takes over the first one's bind group
        // and needs only its own vertices.
        meshes[1].bind_group = meshes[0].bind_group;
        meshes[1].vertices = device.create_buffer(gpu::BufferInitDescriptor{
            "first-person vertices",
            {reinterpret_cast<const std::uint8_t*>(arms[1].data()), arms[1].size() * sizeof(GroundItemVertex)},
            gpu::BufferUsage::Vertex});
        meshes[1].vertex_count = static_cast<std::uint32_t>(arms[1].size());
        arm_meshes = std::move(meshes);
      }
    }
  }

  for (const auto* held : {&input.state.main_hand, &input.state.off_hand}) {
    if (!*held || !**held) continue;
    const Shared<ItemModel>& model = **held;
    const auto found = std::ranges::find_if(
        item_meshes, [&](const FirstPersonItemMeshes& e) { return Shared<ItemModel>::same(e.source, model); });
    // A hit moves to the back, which keeps the deque ordered from least to most recently used.
    if (found != item_meshes.end()) {
      FirstPersonItemMeshes moved = std::move(*found);
      item_meshes.erase(found);
      item_meshes.push_back(std::move(moved));
      continue;
    }
    FirstPersonItemMeshes built;
    built.source = model;
    const auto materials = item_material_meshes(*model, first_person_quad_shade);
    for (const ItemMaterialMesh& material : materials) {
      const RgbaImage& image = *material.image;
      // An image that does not fit is left out, yet the model is still cached, so it is not tried
      // again each frame while it stays there.
      if (!item_image_fits(image, device)) continue;
      built.meshes.push_back(upload_mesh(device, queue, image.width, image.height, image.pixels, material.vertices));
      // Counts vertex bytes plus four per pixel: a 16 by 16 image adds 1024.
      built.gpu_size +=
          kGroundItemVertexStride * material.vertices.size() + std::uint64_t{4} * image.width * image.height;
    }
    item_meshes.push_back(std::move(built));
    std::uint64_t total = 0;
    for (const auto& e : item_meshes) total += e.gpu_size;
    // Eviction starts at the front, the least recently used. The byte limit acts only from three
    // entries up, so two large models held at once do not push each other out every frame.
    while (item_meshes.size() > kMaxCachedModels || (item_meshes.size() >= 3 && total > kMaxCachedBytes)) {
      total -= item_meshes.front().gpu_size;
      item_meshes.pop_front();
    }
  }
  state = input.state;
}

Mat4 first_person_item_transform(ScreenSide side, const DisplayTransform& transform, float equip,
                                 std::optional<float> swing) {
  const float s = side_sign(side);
  const Mat4 base = item_base(s, equip);
  const Mat4 display = side_display(side, transform);
  // Without a swing value the item rests; with one, swing_matrix applies even at progress 0.
  if (swing) return swing_matrix(s, base, *swing, display);
  return base * display;
}

std::optional<Mat4> first_person_side_transform(const FirstPersonState& state, ScreenSide side) {
  const float s = side_sign(side);
  const SideHand hand = hand_of(state, side);
  if (*hand.model && **hand.model) {
    const ItemModel& model = ***hand.model;
    // Chosen by screen side, not by hand, so a left-handed player's main item takes the left
    // transform.
    const DisplayTransform& transform = model.display[side == ScreenSide::Right ? kFirstPersonRight : kFirstPersonLeft];
    const Mat4 display = side_display(side, transform);
    const Mat4 base = item_base(s, hand.equip);
    // Using an item takes precedence over swinging it. Only a consumable with a positive duration
    // gets the eating motion; other uses hold the resting pose.
    if (state.use_kind != HandUse::None && state.use_hand == hand.hand) {
      if (state.use_kind == HandUse::Consumable && state.use_duration > 0)
        return eating_matrix(state, s, base, display);
      return base * display;
    }
    if (state.swing_hand == hand.hand && state.swing_kind != SwingKind::None) {
      if (state.swing_kind == SwingKind::Swing) return swing_matrix(s, base, state.swing_progress, display);
      return thrust_matrix(s, hand.equip, state.swing_progress, display);
    }
    return base * display;
  }
  // The bare arm stands for an empty main hand only. A stack without a model, or an empty off
  // hand, gives no matrix.
  if (side == state.main_side && !state.main_hand_has_stack) return bare_arm_matrix(state, s);
  return std::nullopt;
}

void draw_first_person_pass(FirstPersonPass& pass, const gpu::Queue& queue, const gpu::CommandEncoder& encoder,
                            const gpu::TextureView& target, const gpu::TextureView& depth, const Mat4& projection) {
  if (!pass.state.visible || !pass.arm_meshes) return;
  for (const ScreenSide side : kScreenSides) {
    const std::optional<Mat4> m = first_person_side_transform(pass.state, side);
    if (!m) continue;
    const Mat4 uniform = projection * *m;
    // An unchanged matrix is not uploaded again; the copy in written_transforms mirrors what the
    // buffer holds.
    if (pass.written_transforms[index_of(side)] == uniform) continue;
    queue.write_buffer(pass.transform_buffers[index_of(side)], 0,
                       {reinterpret_cast<const std::uint8_t*>(&uniform), sizeof(uniform)});
    pass.written_transforms[index_of(side)] = uniform;
  }

  gpu::RenderPassDescriptor d;
  d.label = "first-person pass";
  d.color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load, .store_op = gpu::StoreOp::Store}};
  d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth};
  const gpu::RenderPass render = encoder.begin_render_pass(d);
  render.set_pipeline(pass.pipeline);
  render.set_bind_group(2, pass.glint_bind_group);
  const auto draw = [&](const FirstPersonMesh& mesh) {
    render.set_bind_group(1, mesh.bind_group);
    render.set_vertex_buffer(0, mesh.vertices);
    render.draw({0, mesh.vertex_count}, {0, 1});
  };
  // These branches have to match first_person_side_transform. A side drawn here without a matrix
  // from there would use the one left by an earlier frame.
  for (const ScreenSide side : kScreenSides) {
    render.set_bind_group(0, pass.transform_groups[index_of(side)]);
    const SideHand hand = hand_of(pass.state, side);
    if (*hand.model && **hand.model) {
      if (const FirstPersonItemMeshes* entry = pass.meshes_of(**hand.model)) {
        for (const FirstPersonMesh& mesh : entry->meshes) draw(mesh);
      }
    } else if (side == pass.state.main_side && !pass.state.main_hand_has_stack) {
      draw((*pass.arm_meshes)[index_of(side)]);
    }
  }
  render.end();
}

}  // namespace loam
