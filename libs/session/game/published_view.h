#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/biome_list.h"
#include "gamedata/dimension_timelines.h"
#include "persistence/level_dat.h"
#include "session/entities/item_store.h"
#include "session/game/chat_entry.h"
#include "session/game/weather_levels.h"
#include "session/items/chest_lids.h"
#include "session/items/hand_animation.h"
#include "session/items/inventory.h"
#include "session/residency/player_data.h"
#include "world/block_world.h"
#include "world/loaded.h"

namespace loam {

// The player's starting placement in local coordinates, as the world-preparation worker gives it.
struct PlayerPlacement {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // feet
  float yaw = 0.0f, pitch = 0.0f;      // radians
  float vertical_speed = 0.0f;         // blocks per second
  std::uint8_t pose = 0;               // 0 standing, 1 crouching, 2 and 3 the low poses
  std::uint8_t flag = 0;

  friend bool operator==(const PlayerPlacement&, const PlayerPlacement&) = default;
};

// The eye height of a pose: 1.62 standing, 1.27 crouching, 0.4 in the low poses.
float eye_height_of_pose(std::uint8_t pose);

// The player values the client interpolates between the last two ticks; the tick copies each current
// value into its previous one before computing the new one.
struct PlayerView {
  std::array<double, 3> previous_position{};  // local coordinates
  std::array<double, 3> current_position{};
  float previous_eye_height = 1.62f;
  float current_eye_height = 1.62f;
  float previous_fov = 1.0f;
  float current_fov = 1.0f;
  float previous_walk = 0.0f;
  float current_walk = 0.0f;
  float previous_bob = 0.0f;
  float current_bob = 0.0f;

  // The camera at fraction t: the interpolated position raised by the interpolated eye height.
  std::array<double, 3> eye_position(float t) const;
  float fov_modifier(float t) const;
  // The view-bobbing matrix, column-major (m[column][row]).
  std::array<std::array<float, 4>, 4> bob_transform(float t) const;

  friend bool operator==(const PlayerView&, const PlayerView&) = default;
};

// t clamped to [0, 1]; NaN fails the first comparison and becomes 0.
float clamp_fraction(float t);

struct AttackBases {
  double attack_damage = 1.0;
  double attack_speed = 4.0;
  friend bool operator==(const AttackBases&, const AttackBases&) = default;
};

struct DeathLocation {
  std::string dimension_ns;
  std::string dimension_path;
  IVec3 position;
  friend bool operator==(const DeathLocation&, const DeathLocation&) = default;
};

// How the player died and what may follow; `state` is 2 while alive, 0 once a death is recorded and
// 1 while dead with a usable respawn.
struct DeathRecord {
  std::uint64_t death_tick = 0;
  std::int32_t score = 0;
  std::uint8_t cause = 0;
  std::uint8_t rule = 0;
  std::uint8_t drops_failed = 0;
  std::uint8_t pending = 0;
  std::uint8_t state = 2;
  friend bool operator==(const DeathRecord&, const DeathRecord&) = default;
};

// The precipitation of the player's surroundings, as the set-up publishes it once before play.
struct PrecipitationRecord {
  std::optional<Shared<PrecipitationBiomes>> environment;  // none: the dimension has no precipitation data
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::optional<Shared<RespawnEnvironment>> dimension_environment;
  std::int32_t min_y = 0;
  std::int32_t top = 0;  // exclusive
  std::uint8_t sky_light = 0;
};

struct EffectView {
  std::string_view name;  // static text, no namespace
  std::int32_t duration = 0;
  std::uint8_t amplifier = 0;
  std::uint8_t first_flag = 0;
  std::uint8_t third_flag = 0;
  friend bool operator==(const EffectView&, const EffectView&) = default;
};

// The chest the player opened last.
struct OpenContainerView {
  IVec3 position;
  std::uint64_t opened_tick = 0;
  std::uint64_t sequence = 0;
  std::uint8_t kind = 0;
};

struct MiningView {
  IVec3 position;
  std::uint8_t stage = 0;  // 0 to 9
  friend bool operator==(const MiningView&, const MiningView&) = default;
};

struct ExperienceView {
  float progress = 0.0f;
  std::int32_t level = 0;
  std::int32_t total = 0;
  friend bool operator==(const ExperienceView&, const ExperienceView&) = default;
};

struct PlayerFlags {
  std::uint8_t hunger = 0;
  std::uint8_t poison = 0;
  std::uint8_t burning = 0;
  std::uint8_t eyes_in_water = 0;
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::uint8_t game_mode = 0;
  friend bool operator==(const PlayerFlags&, const PlayerFlags&) = default;
};

// The demo world as the client reads it.
struct DemoWorldView {
  Shared<BlockWorld::SectionMap> sections;
  std::uint64_t revision = 0;
};

inline constexpr std::uint32_t kNoHeldBlockKind = 2;

// Everything the client reads of a game state besides the event queues. A game state replaces it or
// changes it copy-on-write, so a view that a holder took never changes.
struct PublishedView {
  // Out of line: compiled once rather than in every file that holds one.
  PublishedView();
  ~PublishedView();
  PublishedView(PublishedView&&) noexcept;
  PublishedView& operator=(PublishedView&&) noexcept;
  PublishedView(const PublishedView&);
  PublishedView& operator=(const PublishedView&);

  std::optional<AttackBases> attack_bases;
  std::optional<std::pair<double, double>> armor;  // armour, toughness
  HandAnimation hand_animation;
  std::optional<DeathLocation> last_death;
  std::optional<std::int32_t> night_vision;
  std::optional<PrecipitationRecord> precipitation;
  std::optional<DeathRecord> death;
  Shared<std::vector<EffectView>> status_effects = Shared<std::vector<EffectView>>::make();
  Shared<PlayerInventory> inventory;
  Shared<std::vector<ChestLidEntry>> container_lids = Shared<std::vector<ChestLidEntry>>::make();
  Shared<std::vector<DroppedItemView>> dropped_items = Shared<std::vector<DroppedItemView>>::make();
  Shared<std::vector<FallingBlockView>> falling_blocks = Shared<std::vector<FallingBlockView>>::make();
  Shared<std::vector<ExperienceOrbView>> experience_orbs = Shared<std::vector<ExperienceOrbView>>::make();
  Shared<std::vector<ChatEntry>> command_feedback = Shared<std::vector<ChatEntry>>::make();
  std::variant<Shared<LoadedWorld>, DemoWorldView> world;
  std::optional<Shared<RespawnPoint>> world_spawn;
  PlayerView player_view;
  std::optional<Shared<OpenContainerView>> open_container;
  std::int64_t game_time = 0;
  std::uint64_t tick_counter = 0;
  std::uint64_t change_epoch = 0;
  std::optional<MiningView> mining;
  std::optional<WeatherLevels> weather_levels;
  PlayerPlacement placement;
  HealthAndFood health_and_food;
  std::uint32_t held_block_kind = kNoHeldBlockKind;
  ExperienceView experience;
  float underwater_fraction = 0.0f;
  IVec3 origin;
  PlayerFlags flags;
};

namespace published_view {

// The mining stage shown for a breaking progress: progress × 10 clamped to 0..255, cut to a whole
// number and held at 9.
std::uint8_t mining_stage(float progress);

// How far the underwater overlay has faded in, from the tick's underwater counter (0 to 600).
float underwater_fraction(bool eyes_in_water, std::int32_t counter);

}  // namespace published_view

}  // namespace loam
