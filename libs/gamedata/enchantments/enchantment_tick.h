#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/level_value.h"
#include "gamedata/enchantments/location_predicate.h"
#include "resources/game_resources.h"

namespace loam {

struct ParticleVelocitySource {
  FloatProvider base = FloatProvider::constant(0);
  float movement_scale = 0;
};

// What an enchantment does on every tick while it is worn or held in a matching slot.
struct TickEffect {
  enum class Kind : std::uint8_t { PlaySound, SpawnParticles };

  Kind kind = Kind::PlaySound;
  std::vector<ResourceId> sounds;  // play_sound, never empty; the level picks one
  FloatProvider volume;
  FloatProvider pitch;
  ResourceId particle;  // spawn_particles
  ParticlePosition horizontal_position;
  ParticlePosition vertical_position;
  ParticleVelocitySource horizontal_velocity;
  ParticleVelocitySource vertical_velocity;
  FloatProvider speed;
};

struct ConditionalTickEffect {
  TickEffect effect;
  std::optional<LocationPredicate> requirements;  // none: always
};

struct TickEffects {
  static constexpr std::size_t kMaxEffects = 256;

  EnchantmentDefinition definition;
  std::vector<ConditionalTickEffect> effects;
  BlockTagMap block_tags;
};

struct TickContext {
  double x = 0, y = 0, z = 0;
  double velocity_x = 0, velocity_y = 0, velocity_z = 0;  // blocks per tick
  LocationContext location;
  std::uint32_t level = 0;
  float width = 0;  // of the bounding box
  float height = 0;
  bool silent = false;
};

// The ids point into the `TickEffects` evaluated, which the registry keeps for the world's lifetime, so
// that a tick builds its events without copying names.
struct TickSoundEvent {
  const ResourceId* sound = nullptr;
  float volume = 0;
  float pitch = 0;
};

struct TickParticleEvent {
  const ResourceId* particle = nullptr;
  double x = 0, y = 0, z = 0;
  double velocity_x = 0, velocity_y = 0, velocity_z = 0;
  float speed = 0;
};

using TickEvent = std::variant<TickSoundEvent, TickParticleEvent>;

namespace enchantment_json {

Result<TickEffects> parse_tick_effects(const GameResources& resources, const nlohmann::json& document);

}  // namespace enchantment_json

namespace tick_effects {

Result<TickEffect> parse(const nlohmann::json& value);
Result<ParticleVelocitySource> parse_velocity_source(const nlohmann::json& value);

}  // namespace tick_effects

namespace enchantment_effects {

inline constexpr std::uint32_t kMaxEnchantmentLevel = 255;

// Requirements draw from `requirements_random`, sounds and particles from `effects_random`, in the
// game's order, so that both streams stay in step with the game's.
Result<std::vector<TickEvent>> evaluate_tick(const TickEffects& effects, EquipmentSlot slot, const TickContext& context,
                                             Lcg48Random& requirements_random, Lcg48Random& effects_random);

}  // namespace enchantment_effects
}  // namespace loam
