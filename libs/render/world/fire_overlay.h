#pragma once

// The two screen overlays drawn over the finished world image: the faint water texture while the
// eyes are under water, and two flames at the bottom of the view while the player burns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "models/sprites.h"
#include "render/world/sun_render.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

struct FireSprite {
  Atlas atlas;
  ResourceId sprite;
};

struct FireOverlay {
  std::optional<std::uint64_t> input;  // the game tick whose animation frame is shown
  FireSprite sprite;
  gpu::Texture texture;  // "fire overlay sprite"
  gpu::TextureView view;
  gpu::Sampler sampler;
  gpu::Buffer uniform;  // "fire overlay projection"
  gpu::BindGroup bind_group;
  gpu::RenderPipeline pipeline;
  gpu::Buffer vertices;  // "fire overlay vertices"
  std::optional<std::array<float, 16>> written;
};

struct UnderwaterInput {
  float yaw = 0.0f;    // degrees
  float pitch = 0.0f;  // degrees
  float brightness = 0.0f;
  friend bool operator==(const UnderwaterInput&, const UnderwaterInput&) = default;
};

struct UnderwaterOverlay {
  std::optional<UnderwaterInput> input;
  gpu::Texture texture;  // "underwater texture"
  gpu::TextureView view;
  gpu::Sampler sampler;
  gpu::Buffer uniform;  // "underwater overlay state"
  gpu::BindGroup bind_group;
  gpu::RenderPipeline pipeline;
  std::optional<std::array<float, 4>> written;
};

namespace fire_overlay {

inline constexpr std::uint32_t kFireVertices = 12;
inline constexpr std::uint32_t kAtlasSizeLimit = 4096;

Result<FireSprite> build_fire_overlay_sprite(const GameResources& resources);
// The right flame, then the left one, each turned 10 degrees towards the viewer, in view space.
std::vector<CelestialVertex> fire_quads(float left, float top, float right, float bottom);
Result<FireOverlay> create_fire_overlay_pass(const gpu::Device& device, const gpu::Queue& queue,
                                             gpu::TextureFormat surface_format, FireSprite sprite);
Result<UnderwaterOverlay> create_underwater_overlay(const gpu::Device& device, const gpu::Queue& queue,
                                                    gpu::TextureFormat surface_format,
                                                    std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                    std::uint32_t height);
// The overlay's uniform: texture offset (u, v), blue multiplier and alpha multiplier.
std::array<float, 4> underwater_state(const UnderwaterInput& input);

}  // namespace fire_overlay

void draw_fire_overlay_pass(FireOverlay& overlay, const gpu::Queue& queue, const gpu::CommandEncoder& encoder,
                            const gpu::TextureView& target, const Mat4& projection);
void draw_underwater_overlay_pass(UnderwaterOverlay& overlay, const gpu::Queue& queue,
                                  const gpu::CommandEncoder& encoder, const gpu::TextureView& target);

}  // namespace loam
