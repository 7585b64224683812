#pragma once

// The particle systems of play as the in-game GUI frame reads them: their live records, the sprite
// sets with their loader channels, and the grass tint of the saved world behind the plant particles.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hud/frame_view.h"

namespace loam {

// Only the source file sees the particle states: their records share names with the GUI's views.
struct SessionParticles;

// The saved world's shaded grass tint at a block; none without a biome source.
using GrassTintLookup = std::function<std::array<float, 3>(IVec3 block, std::uint8_t biome_blend)>;

class SessionParticleSource final : public ParticleSource {
 public:
  // Takes over the particle states and sprite slots of the session loaders.
  explicit SessionParticleSource(std::unique_ptr<SessionParticles> particles, std::optional<GrassTintLookup> tint);
  ~SessionParticleSource() override;

  SessionParticles& particles() { return *particles_; }

  bool has_sprites(ParticleSet set) const override;
  LoaderPoll poll_sprites(ParticleSet set) override;
  bool plant_sprites_loaded() const override;
  LoaderPoll poll_plant_sprites() override;
  std::optional<PlantSprite> plant_sprite(std::uint8_t key) const override;
  void advance_frames(ParticleSet set, std::uint64_t game_time) override;
  std::optional<ParticleSprites> sprites(ParticleSet set) const override;
  std::vector<PlantParticleView> plant_particles() const override;
  std::vector<SmokeParticleView> large_smoke_particles() const override;
  std::vector<FramedParticleView> bubble_particles() const override;
  std::vector<FramedParticleView> bubble_column_particles() const override;
  std::vector<FramedParticleView> splash_particles() const override;
  std::vector<SoulParticleView> soul_particles() const override;
  std::optional<std::array<float, 3>> grass_tint(IVec3 block, std::uint8_t biome_blend) override;
  void insert_soul_spawns(std::vector<SoulSpawn> spawns) override;
  void update_souls(std::uint64_t game_time, const FrameView& frame) override;

 private:
  std::unique_ptr<SessionParticles> particles_;
  std::optional<GrassTintLookup> tint_;
};

}  // namespace loam
