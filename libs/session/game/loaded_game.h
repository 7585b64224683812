#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/enchantment_registry.h"
#include "gamedata/recipes.h"
#include "persistence/world_clocks.h"
#include "session/entities/effects.h"
#include "session/entities/item_store.h"
#include "session/game/event_queues.h"
#include "session/game/frame_driver.h"
#include "session/game/published_view.h"
#include "session/game/services.h"
#include "session/game/state_caches.h"
#include "session/game/tick.h"
#include "session/items/chest_lids.h"
#include "session/items/hand_animation.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

inline constexpr std::string_view kInvalidBoundsMessage = "invalid world bounds or player position";
inline constexpr std::string_view kNetherDimension = "voxelmoor:the_nether";

// The world, its bounds and the local frame the player lives in.
struct GameWorld {
  Shared<LoadedWorld> world;
  std::int32_t min_y = 0;
  std::int32_t top = 0;  // exclusive
  IVec3 origin;          // world = local + origin
  bool is_nether = false;
  Shared<HeightmapMap> heightmaps = Shared<HeightmapMap>::make();
  std::uint64_t change_epoch = 0;
  std::uint64_t resident_change_epoch = 0;
};

// The states every game interns first, in this order.
struct DefaultBlocks {
  BlockStateId air = 0;
  BlockStateId grass_block = 0;  // snowy=false
  BlockStateId dirt = 0;
  BlockStateId stone = 0;
  BlockStateId stone_bricks = 0;
};

// The player's attribute instances at their default bases.
struct PlayerAttributes {
  AttributeInstance max_health{20.0, {}};
  AttributeInstance burning_time{1.0, {}};
  AttributeInstance knockback_resistance{0.0, {}};
  AttributeInstance armor{0.0, {}};
  AttributeInstance armor_toughness{0.0, {}};
  AttributeInstance oxygen_bonus{0.0, {}};
  AttributeInstance bounciness{0.0, {}};
  AttributeInstance jump_strength{static_cast<double>(0.42f), {}};
  AttributeInstance gravity{0.08, {}};
  AttributeInstance water_movement_efficiency{0.0, {}};
  AttributeInstance movement_efficiency{0.0, {}};
  AttributeInstance mining_efficiency{0.0, {}};
  AttributeInstance block_break_speed{1.0, {}};
  AttributeInstance submerged_mining_speed{0.2, {}};
  AttributeInstance luck{0.0, {}};
  AttributeInstance movement_speed{static_cast<double>(0.1f), {}};
  AttributeInstance attack_speed{4.0, {}};
};

// The attributes and registry the fall damage is computed with.
struct FallDamageConfig {
  AttributeInstance safe_fall_distance{3.0, {}};
  AttributeInstance fall_damage_multiplier{1.0, {}};
  Shared<EnchantmentRegistry> enchantments;  // empty: none installed
};

// The three mining attribute values as the equipment refresh last computed them.
struct MiningValues {
  double efficiency = 0.0;
  double break_speed = 1.0;
  double submerged_speed = 0.2;
};

struct PlayerState {
  std::array<double, 3> position{};  // local, feet
  std::array<double, 3> previous_position{};
  std::array<double, 3> motion{};  // blocks per tick
  std::array<double, 3> box_min{};
  std::array<double, 3> box_max{};
  std::array<float, 3> view_position{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::uint8_t pose = 0;
  std::uint8_t flag = 0;
  PlayerView view;
  std::uint8_t game_mode = 0;
  std::optional<std::uint8_t> previous_game_mode;
  std::uint8_t flying = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t eyes_in_water = 0;
  std::int32_t underwater_counter = 0;
  std::uint8_t sprint_window = 0;
  PlayerAttributes attributes;
  MiningValues mining_values;
  ActiveEffects effects;
  BreathingEffects breathing;
  HandAnimation hands;
  std::optional<MiningState> mining;
  ActiveItemUse active_use;
  std::uint32_t held_block_kind = 3;
  PlayerPlacement placement;
};

struct SurvivalState {
  HealthAndFood health_and_food;
  ExperienceView experience;
  std::int32_t score = 0;
  DeathRecord death;  // state 2 while alive
  std::uint8_t location_recorded = 0;
  std::uint8_t death_rule_c = 0;
  FallDamageConfig fall_damage;
  PlayerFlags flags;
  std::optional<std::pair<double, double>> armor_values = std::pair{0.0, 0.0};
};

// What the set-up restores fill before the first tick.
struct RestoreSlots {
  std::uint8_t commands_allowed = 0;
  std::uint8_t weather_participation = 2;  // 2: no weather
  std::optional<WeatherLevels> weather_levels;
  std::optional<ClockStates> world_clocks;
  std::optional<std::int64_t> world_seed;
  std::optional<PrecipitationRecord> precipitation;
  std::uint8_t entity_drops = 1;
};

// Shared data installed by the set-up calls.
struct InstalledHandles {
  std::optional<Shared<RecipeSet>> recipes;
  std::optional<Shared<EnchantmentRegistry>> enchantments;
};

struct ResidencyState {
  std::set<ChunkPos> indexed_chunks;
};

// One chunk's saved ticks, copied from the world for the restores of the construction.
struct SavedChunkTicks {
  ChunkPos pos;
  std::vector<TickRecord> entries;
};

// The fields of the mining context record, in order.
struct MiningContext {
  double mining_efficiency = 0.0;
  double block_break_speed = 1.0;
  double submerged_mining_speed = 0.2;
  std::uint8_t haste = 0, haste_amplifier = 0;
  std::uint8_t conduit_power = 0, conduit_power_amplifier = 0;
  std::uint8_t mining_fatigue = 0, mining_fatigue_amplifier = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t eyes_in_water = 0;
  friend bool operator==(const MiningContext&, const MiningContext&) = default;
};

// A falling block of sand, red sand or gravel.
struct FallingBlock {
  enum class Kind : std::uint8_t { Sand = 0, RedSand = 1, Gravel = 2 };
  Kind kind = Kind::Sand;
  std::array<double, 3> position{};  // world coordinates
  std::uint8_t drop_item = 1;
};

void push_falling_block(std::vector<FallingBlock>& list, FallingBlock block);
bool is_chest_block_name(std::string_view name);

// A use of a held stack on a block face, as the place chain of the tick passes it on.
struct BlockHit {
  ItemSlotKind slot_kind = ItemSlotKind::Main;
  std::uint8_t slot_index = 0;
  IVec3 position;  // world coordinates
  IVec3 face;      // unit normal of the face that was hit
};

inline constexpr std::uint8_t kNotHandled = 255;

// The running state of one opened saved world.
struct LoadedGame {
  GameWorld world;
  DefaultBlocks blocks;
  StateCaches states;
  PlayerState player;
  SurvivalState survival;
  DriverState driver;
  EventQueues queues;
  TickOutputs outputs;
  RestoreSlots restores;
  InstalledHandles installed;
  ResidencyState residency;
  TickState ticks;
  GameRandoms randoms;
  GameServices services = GameServices::unavailable();
  Shared<PlayerInventory> inventory;
  ChestLids chest_lids;
  ItemStore items;
  OrbStore orbs;
  std::vector<FallingBlock> falling;
  Shared<std::vector<FallingBlockView>> falling_block_views = Shared<std::vector<FallingBlockView>>::make();
  std::optional<Shared<OpenContainerView>> open_container;
  Shared<std::vector<ChatEntry>> command_feedback = Shared<std::vector<ChatEntry>>::make();
  std::vector<std::string> status_messages;
  std::vector<std::string> diagnostics;
  std::vector<std::string> warnings;

  // ---- Construction ----
  static Result<LoadedGame> create(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                   const PlayerPlacement& placement);
  // As `create`, with a ready world random generator instead of a clock-seeded one.
  static Result<LoadedGame> make(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                 const PlayerPlacement& placement, std::optional<Lcg48Random> world_random);

  // The hooks of the construction's last steps: the saved ticks of each chunk go to the per-kind tick
  // queues, and the sculk sensors of each chunk to the listener index.
  void restore_saved_fluid_ticks(ChunkPos pos, std::span<const TickRecord> entries);
  void restore_falling_block_ticks(std::span<const TickRecord> entries);
  void restore_button_ticks(std::span<const TickRecord> entries);
  void restore_redstone_lamp_ticks(std::span<const TickRecord> entries);
  void restore_frosted_ice_ticks(std::span<const TickRecord> entries);
  void restore_sculk_sensor_ticks(std::span<const TickRecord> entries);
  void restore_water_column_ticks(std::span<const TickRecord> entries);
  void restore_farmland_path_ticks(std::span<const TickRecord> entries);
  void restore_leaves_ticks(std::span<const TickRecord> entries);
  void restore_air_ticks(std::span<const TickRecord> entries);
  void index_sculk_listeners(ChunkPos pos);

  // ---- Frame driver ----
  void advance_frame(FrameDuration elapsed);
  float partial_tick() const;
  void push_input(PlayerInput input);
  const Shared<PublishedView>& published_view() const { return driver.published_view; }
  // Builds a whole new view from the game state, keeping the attack bases, the last-death location
  // and the world spawn of the current one.
  void rebuild_published_view();
  // The hook of the driver's last after-tick step: arrived vibrations go to the sculk sensors.
  void deliver_sculk_vibrations();

  // ---- The tick ----
  void tick();
  // Records a death when none is recorded yet and the health is at or below 0.
  void record_death(DeathCause cause);
  void record_player_location();
  void install_fall_attributes(AttributeInstance safe_fall_distance, AttributeInstance fall_damage_multiplier,
                               ActiveEffects effects, Shared<EnchantmentRegistry> enchantments);

  // ---- Copy-on-write access ----
  LoadedWorld& world_mut() { return world.world.make_mut(); }
  HeightmapMap& heightmaps_mut() { return world.heightmaps.make_mut(); }
  PublishedView& published_view_mut() { return driver.published_view.make_mut(); }

  // ---- Client queues ----
  void play_sound_at_player(std::string_view static_sound);
  std::vector<ParticleBurst> take_particle_events() { return queues.particle_bursts.take(); }
  std::vector<BlockEffect> take_keyed_events_a() { return queues.fluid_placement.take(); }
  std::vector<HoneySlide> take_keyed_events_b() { return queues.honey_slides.take(); }
  std::vector<BubbleParticle> take_bubble_spawns() { return queues.bubble_particles.take(); }
  std::vector<BubbleSurface> take_block_events() { return queues.bubble_surfaces.take(); }
  std::vector<WorldEvent> take_world_events() { return queues.world_events.take(); }
  std::vector<PlantParticle> take_plant_spawns() { return queues.plant_particles.take(); }
  std::vector<BlockEffect> take_effect_events() { return queues.water_extinguish.take(); }
  std::vector<BlockEffect> take_queued_records() { return queues.lava_mix.take(); }
  std::vector<ChestSound> take_outgoing_ring_a() { return queues.chest_sounds.take(); }
  std::vector<LeverSound> take_outgoing_ring_b() { return queues.lever_sounds.take(); }
  std::vector<ItemUseSound> take_outgoing_ring_c() { return queues.item_use_sounds.take(); }
  std::vector<ButtonSound> take_outgoing_ring_d() { return queues.button_sounds.take(); }
  std::vector<ContainerOpenSound> take_outgoing_ring_e() { return queues.container_open_sounds.take(); }
  std::vector<LodestoneSound> take_outgoing_ring_f() { return queues.lodestone_sounds.take(); }
  std::vector<SoundRecord> take_outgoing_ring_g() { return queues.sound_events.take(); }
  std::vector<PositionSound> take_positioned_sounds() { return queues.position_sounds.take(); }
  std::vector<ExtinguishRecord> take_extinguish_sounds() { return queues.extinguish_sounds.take(); }

  // ---- Client queries and small shared operations ----
  std::optional<ClockState> world_clock_state(const ResourceId& clock) const;
  // 0 none, 1 water, 2 lava, 3 powder snow.
  std::uint8_t camera_in_powder_snow(const std::array<double, 3>& camera,
                                     const std::array<std::array<double, 3>, 5>& offsets) const;
  bool camera_in_water(const std::array<double, 3>& camera) const;
  std::uint8_t set_sprint_window(std::uint8_t ticks);
  static bool chunk_column_incomplete(std::int32_t chunk_x, std::int32_t chunk_z, const LoadedGame& game,
                                      std::int32_t dx);
  Result<std::optional<ItemStack>> banner_pick_stack(std::string item_id, const IVec3& position) const;
  MiningContext mining_context() const;
  bool drop_falling_block_item(const FallingBlock& block);
  // The slot kind of the used stack, or `kNotHandled` when this link of the place chain does not act.
  std::uint8_t place_named_block(const BlockHit& hit, std::string_view block_name);

  // ---- Block reads ----
  // The state at a world position: air outside [min_y, top) and where no chunk or section holds it.
  BlockStateId block_at(const IVec3& position) const;
  // Whether the chunk of a world position is resident with status "voxelmoor:full".
  bool chunk_full_at(std::int32_t x, std::int32_t z) const;
};

namespace loaded_game {

// The saved ticks of every chunk the world holds, in chunk order; chunks the world lacks are left out.
std::vector<SavedChunkTicks> collect_saved_ticks(const std::map<ChunkPos, std::vector<TickRecord>>& lists,
                                                 const LoadedWorld& world);

}  // namespace loaded_game

}  // namespace loam
