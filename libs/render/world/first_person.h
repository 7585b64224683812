#pragma once

// What the player holds, or the bare arm, drawn over the world in a pass of its own that clears the
// depth buffer, so the hands are never hidden by the world. Held-item meshes are kept in a small
// cache; each frame writes only the two side transforms.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/shared.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "gui/player_skin.h"
#include "models/resolved_model.h"
#include "render/world/ground_items.h"
#include "render/world/hand_kinds.h"

namespace loam {

struct FirstPersonMesh {
  gpu::Buffer vertices;       // "first-person vertices"
  gpu::BindGroup bind_group;  // "first-person texture group"
  std::uint32_t vertex_count = 0;
};

struct FirstPersonItemMeshes {
  std::vector<FirstPersonMesh> meshes;
  Shared<ItemModel> source;  // matched by identity
  std::uint64_t gpu_size = 0;
};

// Which side of the screen a hand is drawn on; the value indexes the per-side arrays.
enum class ScreenSide : std::uint8_t { Right = 0, Left = 1 };
inline constexpr std::array<ScreenSide, 2> kScreenSides{ScreenSide::Right, ScreenSide::Left};

// The hand animation state of one frame, as the in-game GUI frame fills it.
struct FirstPersonState {
  std::optional<Shared<ItemModel>> main_hand;
  std::optional<Shared<ItemModel>> off_hand;
  HandUse use_kind = HandUse::None;
  std::int32_t use_duration = 0;
  std::int32_t remaining_use_ticks = 0;
  float partial_tick = 0.0f;
  HeldHand use_hand = HeldHand::None;
  float main_equip = 0.0f;
  float off_equip = 0.0f;
  float swing_progress = 0.0f;  // 0..1
  ScreenSide main_side = ScreenSide::Right;
  bool main_hand_has_stack = false;
  bool visible = false;
  HeldHand swing_hand = HeldHand::None;
  SwingKind swing_kind = SwingKind::None;
};

struct FirstPersonInput {
  std::optional<Shared<PlayerSkin>> skin;  // none: no arms, and nothing is drawn
  FirstPersonState state;
};

struct FirstPersonPass {
  static constexpr std::size_t kMaxCachedModels = 16;
  static constexpr std::uint64_t kMaxCachedBytes = 64ull << 20;

  // Out of line, so that only the sources that include the item model type destroy its handles.
  FirstPersonPass();
  FirstPersonPass(FirstPersonPass&&) noexcept;
  FirstPersonPass& operator=(FirstPersonPass&&) noexcept;
  ~FirstPersonPass();

  std::deque<FirstPersonItemMeshes> item_meshes;  // oldest first
  gpu::RenderPipeline pipeline;                   // "first-person pipeline"
  gpu::BindGroupLayout texture_layout;            // "first-person texture layout"
  gpu::Sampler sampler;                           // "first-person nearest sampler"
  std::array<gpu::Buffer, 2> transform_buffers;   // "first-person transform", by side
  std::array<gpu::BindGroup, 2> transform_groups;
  std::array<std::optional<Mat4>, 2> written_transforms;
  gpu::BindGroup glint_bind_group;  // "first-person glint bindings"
  std::optional<Shared<PlayerSkin>> skin;
  std::optional<std::array<FirstPersonMesh, 2>> arm_meshes;  // right arm, left arm
  FirstPersonState state;

  void prepare(const gpu::Device& device, const gpu::Queue& queue, const FirstPersonInput& input);
  FirstPersonMesh upload_mesh(const gpu::Device& device, const gpu::Queue& queue, std::uint32_t width,
                              std::uint32_t height, std::span<const std::uint8_t> pixels,
                              std::span<const GroundItemVertex> vertices) const;
  // The cached meshes of a held model, if any.
  const FirstPersonItemMeshes* meshes_of(const Shared<ItemModel>& model) const;
};

// Without a glint texture (view or sampler absent) a fallback that never draws the glint.
FirstPersonPass create_first_person_pass(const gpu::Device& device, gpu::TextureFormat format,
                                         const std::optional<gpu::TextureView>& glint_view,
                                         const std::optional<gpu::Sampler>& glint_sampler,
                                         const gpu::Buffer& glint_animation);

// `transform` is the display transform of `side` as the model gives it. The item matrix before
// projection, with the swing when a progress is given.
Mat4 first_person_item_transform(ScreenSide side, const DisplayTransform& transform, float equip,
                                 std::optional<float> swing);
// The matrix before projection of one side, or none when that side draws nothing.
std::optional<Mat4> first_person_side_transform(const FirstPersonState& state, ScreenSide side);

// A held quad's shade, from the normal of its corner positions (not its stored normal).
float first_person_quad_shade(const ItemQuad& quad);
// Whether the view shows and one of its held models carries the glint.
bool first_person_shows_glint(const FirstPersonPass& pass);

// Writes the side transforms (`projection` × the side's matrix) and records the "first-person pass";
// nothing while not visible or without arm meshes.
void draw_first_person_pass(FirstPersonPass& pass, const gpu::Queue& queue, const gpu::CommandEncoder& encoder,
                            const gpu::TextureView& target, const gpu::TextureView& depth, const Mat4& projection);

}  // namespace loam
