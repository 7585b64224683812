#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/blocks/block_transformer.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/recipes/recipes.h"
#include "session/blocks/records/block_uses.h"
#include "session/blocks/records/pose.h"
#include "session/entities/damage.h"
#include "session/entities/item_store.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/entities/published_view.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/tick_state.h"
#include "session/game/tick/input_phase.h"
#include "session/items/attack_cooldown.h"
#include "session/items/effects.h"
#include "session/items/event_queues.h"
#include "session/items/hand_animation.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/game_mode.h"
#include "world/block_kind_states.h"
#include "world/block_state.h"
#include "world/block_world.h"
#include "world/movement.h"

namespace loam {

// A check the demo world runs one tick after a block lands on a dirt path or farmland.
enum class BlockCheckKind : std::uint8_t { DirtPath = 0, Farmland = 1 };

struct ScheduledBlockCheck {
  std::uint64_t due = 0;
  IVec3 position;
  BlockCheckKind kind = BlockCheckKind::DirtPath;  // any other value is a broken invariant
};

// The hurt result of the shared damage rules.
struct DemoHurt {
  float damage = 0.0f;
  bool applied = false;
  bool feedback = false;
};

// The landing answer of the fall damage rules.
struct FallDamage {
  float damage = 0.0f;  // the computed whole points, before the reductions
  bool armor_broke = false;
  DemoHurt hit;  // what the hurt took
  std::string damage_type = "voxelmoor:fall";
};

// The tool rule of a block's mining class for the held stack.
struct MiningRule {
  std::int32_t damage_per_block = 0;
  bool correct_for_drops = false;
};

// The answer of a block transformation rule: the new state, whether the rule wants air above, the
// tool wear and the loot the use rolled.
struct ToolUse {
  BlockState state;
  bool needs_air_above = false;
  std::int32_t damage = 1;
  std::vector<ItemStack> loot;
};

struct Session;

// The demo player's attack cooldown record at attack speed 4.0.
AttackCooldown demo_attack_cooldown();
// The demo player as it first stands on the square: at the spawn, with a sprint window of 7 ticks and
// the demo's attack cooldown record.
PlayerState demo_player();

// The running game state of the built-in demo world: one player on a small flat square, never saved.
struct Session {
  // The demo swaps with a number key and drops from a slot only while a screen is open, and lets go of
  // the attack at a drop of the selected stack before it looks for a stack; it has no commands and no
  // chests.
  static constexpr input_phase::InputRules kInputRules{.inventory = {.number_swap_needs_screen = true,
                                                                     .slot_drop_needs_screen = true,
                                                                     .drop_releases_attack_first = true},
                                                       .runs_commands = false,
                                                       .has_chests = false};

  // Out of line: compiled once rather than in every file that holds one.
  Session();
  ~Session();
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;

  BlockWorld world;
  Shared<PlayerInventory> inventory;

  // The player's body on the saved world's record; the demo starts it on the square's spawn.
  PlayerState player = demo_player();
  std::array<float, 5> spawn{0.5f, 3.0f, 5.5f, 0.0f, 0.0f};  // x, y, z, yaw, pitch

  // The saved world's survival record; its death record is the demo's too (alive until a death), and
  // its respawn record's dead flag marks the death's drops as made.
  SurvivalState survival;
  // The movement and attack bookkeeping on the saved world's record: the jump and sneak keys as the
  // last movement step saw them, the double taps of jump and forward, the travel, the armour key and
  // the attack charge.
  PlayerPhaseState player_phases;
  float fov_effect_scale = 1.0f;

  // The food and peaceful-healing rules, as the saved world's opening sets its own; the fall damage
  // rule is the survival record's.
  FoodRules food_rules;

  // What eating and drinking queued: the events to resolve and the stacks to throw.
  ItemUseOutputs item_use;

  std::deque<ScheduledBlockCheck> block_checks;

  std::array<Lcg48Random, 3> randoms{Lcg48Random(0), Lcg48Random(0), Lcg48Random(0)};

  TickOutputs outputs;
  std::vector<WorldEvent> world_event_list;
  // The saved world's queues, of which the demo fills the sounds, the world events and the particles.
  EventQueues queues;

  // The saved world's frame driver without its in-tick flag and game time: the demo has no game time,
  // and its rules take the next tick's stamp where they need it.
  FrameDriver driver;
  Shared<std::vector<ChatEntry>> command_feedback = Shared<std::vector<ChatEntry>>::make();
  std::optional<DeathLocation> last_death;

  std::optional<Shared<RecipeSet>> recipes;
  std::optional<Shared<BlockLootTables>> block_loot;
  Shared<EnchantmentRegistry> enchantments;
  std::array<std::optional<Shared<BlockTransformer>>, 3> block_transformers;  // axe, shovel, hoe

  static Session new_demo();
  static Session make(BlockWorld world);

  void advance(FrameDuration elapsed);
  float partial_tick() const;
  void push_input(PlayerInput input) { driver.input_ring.push_back(std::move(input)); }
  const Shared<PublishedView>& view_handle() const { return driver.published_view; }

  // One 50 ms step: the phases of `demo_tick`.
  void tick();

  // Setters and takers of the client.
  void set_sprint_window(std::uint8_t ticks);
  void set_fov_effect_scale(float scale);
  void set_crafting_recipes(Shared<RecipeSet> set);
  void set_block_loot_tables(Shared<BlockLootTables> loot);
  void set_enchantments(Shared<EnchantmentRegistry> data);
  void set_block_transformers(ToolKind tool, Shared<BlockTransformer> rules);
  std::vector<PositionSound> take_position_sounds() { return queues.position_sounds.take(); }
  std::vector<ExtinguishRecord> take_extinguish_sounds() { return queues.extinguish_sounds.take(); }
  std::vector<SoundRecord> take_sound_events() { return queues.sound_events.take(); }
  std::vector<WorldEvent> take_world_events() { return queues.world_events.take(); }
  std::vector<ParticleBurst> take_particle_events() { return queues.particle_bursts.take(); }

  // Blocks.
  std::optional<BreakTarget> break_target() const;
  // The throw and the death scatter of the player's stacks into the item store; the demo world's origin
  // is the world's own, so the player position is already absolute.
  void throw_item_from_player(ItemStack stack, bool no_thrower);
  void drop_item_scattered(ItemStack stack);
  void break_block(const IVec3& position);
  BlockKind placement_kind(const IVec3& position, BlockKind kind);
  void push_entities_up(const IVec3& block);
  bool set_block_and_schedule(const IVec3& position, BlockKind kind);
  void run_block_checks();
  // Nothing for a spectator or while a screen is open.
  void pick_block();
  // False when the main hand's minimum attack charge is not reached: the after-input steps are skipped.
  bool attack();
  void continue_breaking();
  void use_or_place();
  // The use's ray and hand rules once the pending interact animations are in place.
  void use_with_hands();
  bool use_tool_on_block(const PickResult& hit);

  // Survival.
  bool dead() const { return survival.death.state != DeathState::Alive; }
  void refresh_held_kind();
  void answer_commands_not_available();
  void apply_consume_outcomes();
  // Starts the use of the stack in the main hand slot `index` or in the offhand.
  bool start_item_use(ItemSlotKind kind, std::uint8_t index);

  // The eye: the 32-bit position raised by the pose's eye height.
  std::array<float, 3> eye() const;
  bool creative() const { return player.game_mode == GameMode::Creative; }
  bool spectator() const { return player.game_mode == GameMode::Spectator; }
  std::array<float, 3> position_f() const {
    const std::array<double, 3>& p = player.position;
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  }

  void publish();

  // items and orbs
  ItemStore items;
  OrbStore orbs;

  // The enchantment data as the item rules take it; empty while none is installed.
  ActiveRegistries registries() const;
  // The damage code's view of the player's attributes and effects.
  PlayerDamageContext damage_context();
  // The armour as the damage rules take it; what they leave goes back with `damage::store_armor_cache`.
  ArmorCache armor_cache() const;
};

// Writes "{prefix}{error}" to standard error: a shared rule failed and only its step is skipped.
void write_step_error(std::string_view prefix, const Error& error);

// Whether a block of `kind` at `position` would cut into the player's box (touching is no overlap).
bool placement_overlaps_player(const std::array<float, 3>& player, Pose pose, const IVec3& position, BlockKind kind);
// The collision box of a demo block in its cell (unit coordinates), none for air.
std::optional<Aabb> demo_block_shape(BlockKind kind);
std::optional<ItemStack> stack_of_block_kind(BlockKind kind);

}  // namespace loam
