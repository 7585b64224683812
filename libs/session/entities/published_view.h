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
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "persistence/level_dat.h"
#include "persistence/world_clocks.h"
#include "session/entities/chat_entry.h"
#include "session/entities/item_store.h"
#include "session/entities/player_view.h"
#include "session/entities/weather_levels.h"
#include "session/items/chest_lids.h"
#include "session/items/hand_animation.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"
#include "session/residency/player_data.h"
#include "world/block_world.h"
#include "world/loaded.h"

namespace loam {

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

struct MiningView {
  IVec3 position;
  std::uint8_t stage = 0;  // 0 to 9
  friend bool operator==(const MiningView&, const MiningView&) = default;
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
  // The item use in progress for the first person's use animation: its hand and remaining ticks.
  HeldHand using_hand = HeldHand::None;
  std::int32_t use_value = 0;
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

// What the camera is in, for the view's fog and overlays.
enum class SubmersionKind : std::uint8_t { None = 0, Water = 1, Lava = 2, PowderSnow = 3 };

// What the client reads of the running game once a frame, beside the view of its last tick: how far
// the next tick has come, every world clock, and what the frame's camera is in. The game's owner fills
// it just before the frame, so the frame never reaches into the game.
struct GameFrameValues {
  float partial = 0.0f;  // the partial tick
  ClockStates clocks;    // every world clock
  SubmersionKind submersion = SubmersionKind::None;
};

namespace published_view {

// The mining stage shown for a breaking progress: progress × 10 clamped to 0..255, cut to a whole
// number and held at 9.
std::uint8_t mining_stage(float progress);

// How far the underwater overlay has faded in, from the tick's underwater counter (0 to 600).
float underwater_fraction(bool eyes_in_water, std::int32_t counter);

// The using hand and use value of an item use in progress: none (and 0) without one, and none for a
// use of an armour slot, which no hand draws.
std::pair<HeldHand, std::int32_t> item_use_of(const ActiveItemUse& use);

// The `BlockKind` value of the selected stack when it is a known block item, else `kNoHeldBlockKind`.
std::uint32_t held_block_kind(const PlayerInventory& inventory);

}  // namespace published_view

}  // namespace loam
