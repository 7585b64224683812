#pragma once

// What the GUI frame prepares for the world renderer after the overlay: the particle billboards of
// the six particle lists with their sprite frames, light and tint, the models of dropped items and
// falling blocks, the held items and hands of the first-person view and the glint uniform; and the
// soul particles' per-frame step of the world viewer.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "hud/frame_view.h"

namespace loam {

struct GameGui;

namespace frame_extras {

inline constexpr std::string_view kLargeSmokeFailed = "Cannot load large smoke sprites: ";
inline constexpr std::string_view kPlantSpritesFailed = "Cannot load plant particle sprites: ";
inline constexpr std::string_view kSoulSpritesFailed = "Cannot load soul sprites: ";
inline constexpr std::array<float, 3> kFixedGrassTint = {0.34117650f, 0.44470590f, 0.21176472f};
inline constexpr std::array<float, 3> kFixedPlantTint = {0.6f, 0.6f, 0.6f};
// Sky light that cannot be found counts as full daylight.
inline constexpr std::uint32_t kMissingSkyLight = 240;

// Block light + 16 x sky light at the particle's block; kNoLightData in the demo world.
std::uint32_t billboard_light(const FrameView& frame, const std::array<double, 3>& position);
// The frame of an ageing particle; a zero lifetime is a broken particle record and stops the program.
std::uint64_t aged_frame(std::uint64_t frame_count, std::int32_t age, std::int32_t lifetime);
// Every billboard of this frame, in list order.
std::vector<ParticleBillboard> billboards(GameGui& gui, ParticleSource& source, const FrameView& frame);
// Steps 15 to 20 of the GUI frame, after the overlay.
Result<void> prepare(GameGui& gui, GuiRenderTarget& renderer, const FrameView& frame);
// The first-person record of this frame.
FirstPersonRecord first_person(GameGui& gui, const FrameView& frame);

}  // namespace frame_extras

// The world viewer's soul particles for one frame: the spawns go in, the sprites are polled until
// they arrive or the loader fails, and only then do the particles move.
struct SoulParticleStep {
  static void step(GameGui& gui, const FrameView& frame, std::vector<SoulSpawn> spawns);
};

}  // namespace loam
