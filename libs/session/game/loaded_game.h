#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/world_clocks.h"
#include "session/blocks/chest_loot.h"
#include "session/blocks/chest_state.h"
#include "session/blocks/lava_mixing.h"
#include "session/blocks/location_effects.h"
#include "session/blocks/pipeline.h"
#include "session/blocks/rule_caches.h"
#include "session/blocks/world_tick_types.h"
#include "session/entities/falling_block.h"
#include "session/entities/item_store.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/entities/world_spawn.h"
#include "session/game/frame_driver.h"
#include "session/game/game_messages.h"
#include "session/game/published_view.h"
#include "session/game/random_ticks.h"
#include "session/game/restore.h"
#include "session/game/services.h"
#include "session/game/tick.h"
#include "session/game/world_phase_state.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/items/item_use.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/game_world.h"
#include "session/residency/residency_state.h"
#include "session/residency/saved_chunk_ticks.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/spawn_heightmaps.h"
#include "session/residency/state_caches.h"
#include "session/residency/world_tables.h"
#include "world/light_block.h"
#include "world/loaded.h"

namespace loam {

// Types that only the member declarations name: the files that call those members include them.
struct EventSource;
struct EventSourceEntity;
struct FarmlandStep;
struct FluidEnv;
struct FluidWrite;
struct LightAnswer;
namespace player_data {
struct MiningAttributes;
}  // namespace player_data

inline constexpr std::string_view kInvalidBoundsMessage = "invalid world bounds or player position";
inline constexpr std::string_view kNetherDimension = "voxelmoor:the_nether";

bool is_chest_block_name(std::string_view name);

// The running state of one opened saved world.
struct LoadedGame {
  // Defined in loaded_game.cpp: a game's members are many and large, and implicit special members would
  // be compiled again in every file that creates, moves or drops a game.
  LoadedGame();
  explicit LoadedGame(WorldTables tables);
  ~LoadedGame();
  LoadedGame(LoadedGame&&) noexcept;
  LoadedGame& operator=(LoadedGame&&) noexcept;

  GameWorld world;
  DefaultBlocks blocks;
  StateCaches states;
  PlayerState player;
  SurvivalState survival;
  DriverState driver;
  EventQueues queues;
  TickOutputs outputs;
  RestoreSlots restores;
  SetupState setup;
  OpeningValues opening;
  // Built before the game and handed to its construction; nothing replaces a table afterwards.
  const WorldTables installed;
  ResidencyState residency;
  ScheduledTicks scheduled;
  TickState ticks;
  GameRandoms randoms;
  GameServices services = GameServices::standard();
  Shared<PlayerInventory> inventory;
  ChestState chests;
  ItemStore items;
  OrbStore orbs;
  FallingBlockStore falling;
  std::optional<Shared<OpenContainerView>> open_container;
  GameMessages messages;
  // item use and location effects
  ItemUseOutputs item_use;

  // ---- Construction ----
  // The game plays on `tables` as they are handed over; a game without them runs without every rule
  // that reads one.
  static Result<LoadedGame> create(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                   const PlayerPlacement& placement, WorldTables tables = {});
  // As `create`, with a ready world random generator instead of a clock-seeded one.
  static Result<LoadedGame> make(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                 const PlayerPlacement& placement, std::optional<Lcg48Random> world_random,
                                 WorldTables tables = {});

  // The hooks of the construction's last steps: the saved ticks of each chunk go to the per-kind tick
  // queues, and the sculk sensors of each chunk to the listener index.
  void restore_redstone_lamp_ticks(std::span<const TickRecord> entries);
  void index_sculk_listeners(ChunkPos pos);

  // ---- Set-up restores, before the first tick ----

  Result<void> set_random_sequences(std::uint64_t world_seed, RandomSequences sequences);
  Result<void> set_game_time(std::int64_t time);
  Result<void> set_level_data(Shared<NbtRoot> level);
  Result<void> set_weather_tick_order(std::span<const std::uint8_t> order);
  Result<void> capture_weather_source(std::optional<NbtRoot> document);
  void set_precipitation_environment(Shared<PrecipitationBiomes> environment, std::int32_t first, std::int32_t second);
  Result<void> set_fast_lava_environment(Shared<BooleanAttribute> attribute, double parameter);
  void set_water_evaporation_environment(Shared<BooleanAttribute> attribute);
  Result<void> clear_saved_respawn();
  Result<void> restore_saved_respawn(SavedRespawn respawn);
  Result<void> set_world_respawn(WorldRespawn respawn);
  Result<SpawnAnswer> set_initial_player_spawn();
  bool has_loaded_chunk(std::int32_t chunk_x, std::int32_t chunk_z) const;
  Result<void> publish_initial_weather_terrain();
  void set_commands_allowed(bool allowed);
  std::uint64_t count_fallback_outline_states() const;
  void set_fov_effect_scale(float scale);

  // Set-up calls that restore world and player state.
  void set_weather_state(std::uint8_t participation, std::optional<WeatherState> state, bool advance_weather);
  void set_game_mode(std::uint8_t mode);
  void set_death_rules(std::uint32_t packed);
  void restore_health_and_food(const HealthAndFood& values);
  void restore_score(std::int32_t score);
  Result<void> set_world_spawn(RespawnPoint spawn);
  Result<void> apply_armor_equipment(const AttributeInstance& armor, const AttributeInstance& toughness);
  Result<void> configure_fall_damage(AttributeInstance safe_fall_distance, AttributeInstance fall_damage_multiplier,
                                     ActiveEffects effects);

  // World clocks.
  Result<void> default_world_clocks(ClockStates clocks, bool advance_time);
  Result<void> restore_world_clocks(const NbtRoot& document, ClockStates clocks, bool advance_time);

  // Player restores.
  Result<void> restore_player_motion(const std::array<double, 3>& position, const PlayerMotion& motion);
  void replace_inventory(PlayerInventory inventory);
  Result<void> begin_new_player();
  Result<std::array<std::uint32_t, 4>> init_player_identity();
  void restore_experience(float progress, std::int32_t level, std::int32_t total);
  Result<void> restore_player_data(const NbtRoot& player_compound);
  Result<void> restore_breathing_state(BreathingEffects effects, const AttributeInstance& oxygen_bonus);
  Result<void> restore_bounciness(AttributeInstance attribute);
  Result<void> restore_jump_strength(AttributeInstance attribute);
  Result<void> restore_gravity(AttributeInstance attribute, bool no_gravity);
  Result<void> restore_water_movement_efficiency(AttributeInstance attribute);
  Result<void> restore_movement_efficiency(AttributeInstance attribute);
  Result<void> restore_mining_attributes(player_data::MiningAttributes attributes);
  Result<void> restore_luck(AttributeInstance attribute);
  Result<void> restore_movement_speed(AttributeInstance attribute);
  Result<void> restore_attack_speed(AttributeInstance attribute);
  Result<void> restore_flight_speed(float speed);
  Result<void> restore_walking_speed(float speed);
  Result<void> restore_flight_state(bool flying);

  // The tick's hooks that later work fills.
  void update_chunk_residency();

  // ---- Scheduled ticks ----
  TickClock tick_clock() const;
  // Restores a newly resident chunk's saved ticks into the queues and loads them into the orderings.
  void index_resident_chunk(std::int32_t chunk_x, std::int32_t chunk_z, std::span<const TickRecord> fluid_ticks,
                            std::span<const TickRecord> block_ticks);
  // Whether the block and the fluid ordering were installed.
  Result<std::pair<bool, bool>> install_tick_ordering(std::span<const ChunkPos> chunks);
  void schedule_frosted_ice_tick(const IVec3& relative, std::int32_t delay);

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
  std::vector<LeverSound> take_outgoing_ring_b() { return queues.lever_sounds.take(); }
  std::vector<ItemUseSound> take_outgoing_ring_c() { return queues.item_use_sounds.take(); }
  std::vector<ButtonSound> take_outgoing_ring_d() { return queues.button_sounds.take(); }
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
  MiningParams mining_context() const;
  bool drop_falling_block_item(const FallingBlock& block);
  // The slot kind of the used stack, or `kNotHandled` when this link of the place chain does not act.
  std::uint8_t place_named_block(const BlockHit& hit, std::string_view block_name);

  // ---- Block reads ----
  // The state at a world position: air outside [min_y, top) and where no chunk or section holds it.
  BlockStateId block_at(const IVec3& position) const;
  // Whether the chunk of a world position is resident with status "voxelmoor:full".
  bool chunk_full_at(std::int32_t x, std::int32_t z) const;

  // Light test and leaf probe.
  // Whether the position (origin-relative) is lit to at least `threshold`, and the level read.
  LightAnswer light_level_at_least(const IVec3& relative, std::uint8_t threshold) const;
  // Whether one of the listed cells of a section (bits 0-3 x, 4-7 z, 8 and up y) holds decaying
  // leaves whose removal could be carried out now; the loot roll of the first such leaves is kept.
  bool probe_leaf_decay(std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                        std::span<const std::uint64_t> cells);

  // Neighbour scheduling.
  // A water tick after 5 at a water (or waterlogged water) block; true when one was scheduled.
  bool schedule_water_tick_at(const IVec3& relative);
  // Falling block ticks for sand, red sand and gravel beside the position, and water ticks for water
  // sources beside it (flowing water too with `admit_flowing`); lava never.
  void notify_neighbour_ticks(const IVec3& relative, bool admit_flowing);
  // Plans and commits one block change; false when it could not be planned.
  bool plan_and_commit_block_change(const IVec3& relative, BlockStateId state, std::uint8_t flags);
  // Schedules a fluid tick after `delay` unless one for that fluid is pending at the position, and
  // offers it to the fluid ordering.
  void schedule_fluid_tick(const IVec3& relative, const FluidState& fluid, std::int32_t delay);

  // Tick-side helpers.
  // The block the player looks at, within 5 blocks of the eye of the client copy of the position.
  std::optional<LookTarget> look_target() const;
  // After the block at `relative` became solid: lifts the player (not in spectator mode, and without
  // interpolation), dropped items, experience orbs and falling blocks out of it.
  void push_entities_out_of_blocks(const IVec3& relative);
  // A water tick after 5 when the state is a water or lava block holding water.
  void recheck_fluid_source(const IVec3& relative, BlockStateId state);
  void refresh_sky_environment();
  // Whether one listed cell (bits 0-3 x, 4-7 z, 8 and up y) holds a crop that can still grow.
  bool section_has_growing_crop(std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                                std::span<const std::uint64_t> cells) const;
  // Whether one listed cell (index y, z, x) holds a snow layer under block light above 11 that would
  // drop loot when it melts.
  bool section_has_melting_snow(std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                                std::span<const std::uint64_t> cells) const;
  Result<void> tick_experience_orbs(bool alive);

  // Fluid ticks.
  // The tick's phase of due fluid ticks: at most 65,536 run, in the saved order while the fluid
  // ordering agrees with the queue, else by key; ticks that cannot run yet go back under their keys.
  void run_fluid_ticks();

  // World tick phases.
  WorldPhaseState phases;
  // Runs the due scheduled block ticks, at most 65,536.
  void run_block_ticks();
  // A changed block at `relative` waits for its relight.
  void mark_for_relight(const IVec3& relative) { set_relight_mark(relative, RelightMark{0, phases.relight_epoch}); }
  void set_relight_mark(const IVec3& relative, RelightMark mark);
  // A water column tick (variant 0 water, 1 bubble column) at `relative` after `delay`.
  void schedule_bubble_column_tick(const IVec3& relative, std::uint8_t variant, std::int32_t delay);
  // Chunk residency.
  DeferredUpdates deferred;
  HeightmapState heightmap;

  // The origin-relative position of a world one; none when a coordinate leaves 32 bits.
  std::optional<IVec3> relative_position(const IVec3& absolute) const;
  // Reshapes the stairs at `relative` from their neighbours, or files them under each neighbour chunk
  // that is not complete yet. False when `state` is no stairs this game knows; an error only from
  // setting the block.
  Result<bool> refresh_stairs_shape(const IVec3& relative, BlockStateId state);
  void clear_deferred_stairs(const IVec3& absolute);
  // Runs the connection updates whose chunks are complete now.
  void apply_deferred_connections();
  Result<void> set_heightmap_tags(Shared<HeightmapBlockTags> tags);

  // Block change pipeline.
  // Positions are relative to the world origin unless a name says absolute.
  BlockChangeState changes;

  BlockStateId intern_block_state(BlockState state);
  std::optional<FluidState> ticking_fluid(BlockStateId id) const;
  std::optional<std::uint8_t> known_stairs_octants(BlockStateId id) const;
  // (loaded flag, state): loaded when the chunk is resident and full; air outside [min_y, max_y).
  static std::pair<bool, BlockStateId> full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                           std::int32_t min_y, std::int32_t max_y, const IVec3& offset,
                                                           BlockStateId air);
  std::pair<bool, BlockStateId> full_chunk_block_at(const IVec3& offset) const;

  BlockChange plan_block_change(const IVec3& position, BlockStateId new_id, bool with_updates,
                                bool replace_banner) const;
  void commit_block_change(const IVec3& position, BlockStateId new_id, bool with_updates, BlockChange change);
  bool set_block_with_updates(const IVec3& position, BlockStateId new_id);
  bool place_block_with_event(const IVec3& position, BlockStateId new_id);

  bool ladder_chain_removable(const IVec3& position) const;

  // `kind` 1 when the change darkens; `level` bounds the region it reaches.
  void record_block_light(const IVec3& absolute, std::uint8_t kind, std::uint8_t level);
  void relight_captured_range(const IVec3& absolute);
  // The tick's step: relights the waiting clusters that may succeed now.
  void relight_pending_block_light();

  void schedule_block_tick_of_kind(const IVec3& position, std::uint8_t kind);
  void schedule_leaves_tick(const IVec3& position, std::string_view name);
  // `kind` 0 dirt path, 1 farmland.
  void schedule_soil_tick(const IVec3& position, std::uint8_t kind);
  void schedule_redstone_lamp_tick(const IVec3& position);
  void file_ended_falling_block(EndedFallingBlock record);

  // None while the distance a state gives its leaves neighbours is unknown.
  std::optional<std::uint8_t> leaves_distance_value(BlockStateId id) const;
  // The leaves tick at `position`: recomputes the distance; true when it changed the block.
  bool recompute_leaves_distance(const IVec3& position);

  // 0 no, 1 yes, 2 cannot tell.
  std::uint8_t crop_can_survive(const IVec3& position);
  std::uint8_t snow_layer_can_survive(const IVec3& position) const;

  // Chunk-stream hooks.
  std::optional<ChunkPos> player_chunk() const;
  std::optional<ChunkWindow> respawn_stream_chunk() const;
  bool chunk_known(std::int32_t x, std::int32_t z) const;
  bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const;
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> block_chunk,
                            std::optional<EntitySlot> entities, std::optional<PoiSlot> poi,
                            std::optional<SpawnHeightmaps> heightmaps, std::optional<ReadTicket> ticket);
  std::set<ChunkPos> queued_delivery_chunks() const;
  std::set<ChunkPos> take_stream_notices();
  std::vector<std::string> take_diagnostics();

  // Chunk-level queries of the residency update.
  bool chunk_pinned(std::int32_t x, std::int32_t z) const;
  bool chunk_has_tracked_entities(std::int32_t x, std::int32_t z) const;
  Result<void> store_poi_chunk(std::int32_t x, std::int32_t z, std::optional<PoiSlot> field);

  // The falling blocks inside resident chunks, for the client.
  Shared<std::vector<FallingBlockView>> falling_block_views() const;

  // Set-up side data of the chunks read before the first tick.
  Result<void> set_poi_chunks(std::int32_t x, std::int32_t z, PoiSlot field);
  Result<void> set_entity_chunks(std::int32_t x, std::int32_t z, EntitySlot field);
  Result<void> set_chunk_spawn_heightmaps(std::int32_t x, std::int32_t z, SpawnHeightmaps heightmaps);
  Result<void> import_initial_spawn_chunks(std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                           EntitySlot entities, std::optional<PoiSlot> poi,
                                           std::optional<SpawnHeightmaps> heightmaps);
  // World opening: values that only the opening of a saved world writes, in the restore window.
  Result<void> configure_sky_light(bool has_skylight);
  void restore_singleplayer_uuid(std::optional<std::array<std::int32_t, 4>> uuid);
  void set_world_seed(bool known, std::int64_t seed);
  void apply_rule_values(bool natural_health_regeneration, std::uint8_t difficulty, std::int32_t random_tick_speed);
  void apply_drop_rules(bool block_drops, bool entity_drops, bool water_source_conversion, bool lava_source_conversion);
  OpeningRules opening_rules;

  // Game events and chests.
  // Offers the event at `position` (world coordinates) to the sculk sensors that can hear it;
  // `affected_block` names the block the event happened to, when there is one.
  void emit_game_event(std::string_view event, const DVec3& position, const EventSourceEntity& entity,
                       EventSource source, std::optional<std::string_view> affected_block);
  // 0 the line of hearing between two world positions is clear, 1 occluded, 2 undecided.
  std::uint8_t vibration_occluded(const DVec3& source, const DVec3& target) const;
  // Positions below are relative to the world origin; `d` points from the receiver to the emitter.
  BlockSignal block_signal_at(const IVec3& position, const IVec3& d) const;
  SignalReading redstone_signal_at(const IVec3& position, const IVec3& d) const;
  // 1 powered, 0 unpowered, 2 undecided.
  std::uint8_t lamp_has_power(const IVec3& position) const;
  // Lights a lamp at once when powered; a lit one without power goes out on its tick.
  void update_redstone_lamp(const IVec3& position);

  // fluids
  // What the fluid simulation sees at a position, from the per-state caches; Blocked for anything
  // that cannot be read.
  FluidCell fluid_cell_at(const IVec3& relative) const;

  // Player phases.
  PlayerPhaseState player_phases;
  // The column's force on the player; `column` in world coordinates.
  void bubble_column_push(bool drag_down, bool at_top, const IVec3& column);
  // The journal of this tick's effect changes, opened with copies of the effects on first use.
  EffectJournal& effect_journal();
  // Deals damage through the entity rules; a failure becomes a status line. Whether it took effect.
  bool damage_player(float amount, std::string_view damage_type, DeathCause cause);
  // The step or swim game event of the tick's movement, at most one.
  void movement_game_events(const MovementEventInput& input);
  // A step on the sculk sensor at `sensor` (world coordinates) offered straight to its listener.
  void sculk_sensor_step_vibration(const IVec3& sensor);

  // A block's loot, drawn from the world random or the table's sequence: the advance is in the game
  // at once, and restoring the roll's staged state undoes it.
  Result<BlockLootRoll> roll_block_loot(BlockStateId state, const std::optional<ItemStack>& tool, bool player);
  Result<BlockLootRoll> roll_block_entity_loot(std::string_view block_name, BlockStateId state,
                                               const std::optional<ItemStack>& tool, bool player,
                                               const NbtTag& components);
  void restore_staged_random(StagedRandom staged);
  // Positions relative to the world origin.
  void destroy_banner(const IVec3& position, BlockStateId id, bool by_player);
  void destroy_chest(const IVec3& position, BlockStateId id);
  // The chest's record at a world position; none where no chest (or no saved chest) stands.
  Result<std::optional<SavedChest>> load_chest_record(const IVec3& position, bool allow_pending_loot) const;
  // Writes a closed chest screen's slots back into the records.
  void close_chest();

  // Survival: the break sound and particles of a stack that broke in the player's hands or armour.
  void item_break_effects_at_player(const ItemStack& broken);
  // Chest opening and loot.
  // Opens the chest at an origin-relative position in the container screen; nothing changes when it
  // does not open, apart from the feedback of a locked chest.
  bool open_chest(const IVec3& position);
  // Turns the record's pending loot into items with the opening's staged sequences and working copy
  // of the world random; a record without pending loot is left alone.
  Result<void> generate_chest_loot(SavedChest& record, StagedSequences& staged, Lcg48Random& world_random) const;
  bool generate_partner_loot(SavedChest& record, StagedSequences& staged, Lcg48Random& world_random) const;
  // Block placement. Positions are relative to the world origin.
  // 1 a falling block may enter the block, 0 not, 2 undecided.
  std::uint8_t falling_block_can_enter(const IVec3& relative) const;
  void emit_player_block_event(std::string_view event, const IVec3& relative, BlockStateId affected);
  bool press_button(const IVec3& relative);
  bool toggle_lever(const IVec3& relative);
  bool set_powered(const IVec3& relative, std::string_view name, bool value);
  // Planting and bone meal with the stack of a hand; true when the use was taken.
  bool use_item_on_block(std::uint8_t hand, std::uint8_t slot, const RayHit& hit);
  // None while the soil, the neighbours or the tags cannot be read.
  std::optional<float> crop_growth_speed(const IVec3& relative, std::string_view crop_name) const;
  // fluid ticks, mixing, bubble columns
  // The interned water or lava block whose "level" stands for `fluid`.
  BlockStateId fluid_block_state(const FluidState& fluid);
  // One write of the simulation run for a fluid of kind `ticked`; false when the planner refused it
  // or a washed plant's loot could not be rolled.
  bool apply_fluid_write(const FluidWrite& write, FluidState::Fluid ticked, const FluidEnv& env);
  // Replaces lava touched by water (or on soul soil beside blue ice); true when it was replaced.
  bool mix_lava_and_water(const IVec3& relative);
  // Queues the extinguish sound at `absolute`; the record dropped to make room comes back.
  std::optional<LavaExtinguishEvent> push_lava_extinguish(const IVec3& absolute);
  // World spawn and respawn (spawn group): the border and settings they read, the search and the
  // availability update's caches.
  SpawnRespawnState spawn_respawn;
  // Location effects (spawn group): the applied location-effect state and the evaluation cache.
  PlayerLocationEffects location_effects;
  // use chain and block breaking
  // Positions are relative to the world origin unless named world. The handlers of the use chain
  // answer whether they took the use; a declining handler leaves the game as it was.
  bool use_bucket(ItemSlotKind kind, std::uint8_t index);
  bool pour_bucket(ItemSlotKind kind, std::uint8_t index);
  bool use_glass_bottle(ItemSlotKind kind, std::uint8_t index);
  // Appends a fluid cue at a world position, stamped with the event sequence.
  void queue_fluid_cue(std::uint8_t cue, const DVec3& position, float volume, float pitch);
  bool use_on_cauldron(ItemSlotKind kind, std::uint8_t index, const IVec3& position);
  bool use_on_dirt(ItemSlotKind kind, std::uint8_t index, const RayHit& hit);
  // True when the ore's "lit" changed.
  bool set_redstone_ore_lit(const IVec3& position, bool lit);
  // The hand that bound a compass (0 main, 4 offhand), or `kNoHandAnswer`.
  std::uint8_t use_compass_on_lodestone(const IVec3& position);
  bool apply_use_transformation(const IVec3& position, const IVec3& face);
  // Rolls an interaction loot table with the world random or the table's named sequence.
  Result<std::vector<ItemStack>> interaction_loot_roll(const ResourceId& table, const ToolContext& tool,
                                                       const LootBlockState& block);
  // The block under the crosshair and how the held stack fares against it; none without a target.
  std::optional<MiningTarget> mining_target() const;
  bool edge_chunks_full(const IVec3& position) const;
  // Breaks the block at a world position as the player does, with its wear, loot and experience.
  void player_break_block(const IVec3& world_position);
  void wear_item_in_slot(ItemSlotKind kind, std::uint8_t index, std::uint32_t amount);
  FarmlandStep farmland_moisture_step(const IVec3& position) const;
  // Whether one listed cell (index y, z, x) of a section holds farmland whose moisture step changes it.
  bool farmland_needs_tick(std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                           std::span<const std::uint64_t> cells) const;
  std::vector<WashedPlantEvent> take_washed_plants() { return queues.washed_plants.take(); }
  // opening import
  // Imports like `import_initial_spawn_chunks`, but takes the chunk, its ticks and its block entities
  // out of `source`, so that a decoded area is never held twice; `source`'s other chunks stay.
  Result<void> take_initial_spawn_chunk(std::int32_t x, std::int32_t z, LoadedWorld& source, EntitySlot entities,
                                        std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps);
  // The fluid cells, fluid states and light changes worked out once.
  BlockRuleCaches rule_caches;
};

}  // namespace loam
