/*
 * Puts saved or newly made player data into the loaded game and mirrors it into the published
 * view. A new player is turned into a saved compound and sent through the same path as a loaded
 * one, which ends in replacing the inventory. The larger restores read and check their input first
 * and write to the game afterwards, so a refused compound or motion leaves the player as it was.
 * Several of them refuse to run once ticking has begun. The captured source bytes mark that a
 * player's data has been restored, and replacing the inventory clears that mark.
 */
#include "session/game/setup/player_restore.h"

#include <cmath>
#include <string>
#include <utility>

#include "persistence/nbt.h"
#include "platform/fs.h"
#include "session/entities/published_view.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/items/custom_tool.h"
#include "session/items/saved_inventory.h"
#include "session/residency/attributes.h"
#include "world/block_world.h"

namespace loam {
namespace {

// Checks the value after narrowing too: 1e39 is finite as a double but becomes infinite as a
// float.
bool finite_as_f32(double v) { return std::isfinite(v) && std::isfinite(static_cast<float>(v)); }

std::optional<DeathLocation> to_death_location(const GlobalPos& pos) {
  return DeathLocation{pos.dimension.ns, pos.dimension.path, pos.pos};
}

// A present "LastDeathLocation" that cannot be read costs the player only the location.
Result<std::optional<DeathLocation>> read_last_death(const NbtTag& player) {
  // The compound test comes before the field lookup, so a tag of the wrong type gives an error and
  // not an absent location.
  if (!player.compound()) return fail(std::string("saved player is not a compound"));
  const NbtTag* value = LOAM_TRY(nbt_unique_field(player, "LastDeathLocation"));
  // A missing field is a success with an empty location; only a present but unreadable one is an
  // error.
  if (!value) return std::optional<DeathLocation>{};
  const std::optional<GlobalPos> pos = custom_tool::read_global_pos(*value);
  if (!pos) return fail(std::string("invalid dimension or block position"));
  return to_death_location(*pos);
}

// One attribute evaluated into its bounds; nothing is stored when it fails.
Result<double> evaluate(const AttributeInstance& attribute, double minimum, double maximum) {
  return attribute.value(minimum, maximum);
}

}  // namespace

// Places the player at the saved position with its saved motion. Nothing is written until the
// whole input has passed the checks, so a failure changes neither the player nor the published
// view.
Result<void> restore::restore_player_motion(PlayerState& player, DriverState& driver,
                                            const std::array<double, 3>& position, const PlayerMotion& motion) {
  LOAM_TRY(restore::before_first_tick(driver, "saved player motion must be restored before the first tick"));
  // Position is stored as double and as float, so it must be finite in both. Motion stays double,
  // except that the vertical part times 20 is stored as a float and is therefore checked as that
  // product.
  bool valid = finite_as_f32(position[0]) && finite_as_f32(position[1]) && finite_as_f32(position[2]) &&
               std::isfinite(motion.motion[0]) && std::isfinite(motion.motion[1]) && std::isfinite(motion.motion[2]) &&
               std::isfinite(motion.fall_distance) && finite_as_f32(motion.motion[1] * 20.0);
  if (!valid) return fail(std::string("invalid saved player motion"));
  player.position = position;
  // Previous and current positions are made equal here and in the view below, so nothing that
  // blends the two sees a jump from an older place.
  player.previous_position = position;
  player.motion = motion.motion;
  player.fall_distance = motion.fall_distance;
  player.on_ground = motion.on_ground ? 1 : 0;
  player.view_position = {static_cast<float>(position[0]), static_cast<float>(position[1]),
                          static_cast<float>(position[2])};
  // A vertical motion of -0.5 gives a vertical speed of -10.
  player.placement.vertical_speed = static_cast<float>(motion.motion[1] * 20.0);
  // The eye height is taken from the pose the player has at this moment, so the pose must already
  // be set when this runs.
  const float eye = pose_eye_height(player.pose);
  player.view.previous_position = position;
  player.view.current_position = position;
  player.view.previous_eye_height = eye;
  player.view.current_eye_height = eye;
  // The published view holds its own copy of these values, so it is brought up to date here as
  // well.
  PublishedView& view = driver.published_view.make_mut();
  view.player_view = player.view;
  view.placement.x = player.view_position[0];
  view.placement.y = player.view_position[1];
  view.placement.z = player.view_position[2];
  return {};
}

// Swaps in a whole new inventory and clears what was tied to the old one: the captured source, the
// held compound, mining progress and the item in use. Because it resets the source and the
// compound, a caller that wants to set either must do so after this call.
void restore::replace_inventory(LoadedGame& game, PlayerInventory replacement) {
  game.player.source.reset();
  game.player.held_compound.reset();
  game.player.mining.reset();
  game.player.active_use = ActiveItemUse{};
  ++game.setup.game_mode_change_drops;
  // Read before the replacement is moved from further down.
  game.player.held_block_kind = published_view::held_block_kind(replacement);
  // The old revision must be taken before the inventory is overwritten. With no old inventory the
  // replacement counts as changed even at revision 0; an old and a new revision of 7 both skip the
  // armor step.
  const std::uint64_t old_revision = game.inventory ? game.inventory->revision : 0;
  const bool revision_changed = !game.inventory || replacement.revision != old_revision;
  game.inventory = Shared<PlayerInventory>::make(std::move(replacement));
  if (revision_changed) {
    if (Result<void> armor =
            restore::apply_armor_equipment(game.driver, game.player, game.survival, game.inventory, game.installed,
                                           game.player.attributes.armor, game.player.attributes.armor_toughness);
        !armor) {
      // An armor failure becomes a warning, and the new inventory stays in place.
      game.messages.warnings.push_back("player armor equipment: " + armor.error().to_string());
    }
  }
  frame_driver::rebuild_published_view(game);
  // Written after the rebuild, so the published kind is the one worked out from the new inventory.
  game.published_view_mut().held_block_kind = game.player.held_block_kind;
}

// Changes nothing in the player; it checks that no tick has completed and no source was captured,
// then clears the published death location.
Result<void> restore::begin_new_player(const PlayerState& player, DriverState& driver) {
  if (driver.ticks_completed != 0 || player.source)
    return fail(std::string("new player state must be set before loading or ticking"));
  driver.published_view.make_mut().last_death.reset();
  return {};
}

// Makes a random identity, builds a fresh compound round it and restores that compound as if it
// had been loaded. Returns the identity as four 32-bit words.
Result<std::array<std::uint32_t, 4>> restore::init_player_identity(LoadedGame& game) {
  // An existing identity, source or held compound each shows that a player is already set up, so a
  // second call is refused.
  if (restore::simulation_begun(game.driver) || game.player.identity || game.player.source || game.player.held_compound)
    return fail(std::string("new player identity must be initialized once before the first tick"));
  std::array<std::uint8_t, 16> bytes{};
  platform::random_bytes(bytes);
  // These two lines set the version 4 and variant bits of a random UUID. A byte 6 of 0xAB becomes
  // 0x4B, and a byte 8 of 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::array<std::uint32_t, 4> words{};
  for (std::size_t i = 0; i < 4; ++i) {
    // Big-endian packing: the bytes 0x12, 0x34, 0x56, 0x78 give the word 0x12345678. The unsigned
    // casts come before the shifts, so a high first byte does not shift into a sign bit.
    words[i] = static_cast<std::uint32_t>(bytes[4 * i]) << 24 | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(bytes[4 * i + 2]) << 8 | static_cast<std::uint32_t>(bytes[4 * i + 3]);
  }
  SavedUuid uuid{};
  for (std::size_t i = 0; i < 4; ++i) uuid[i] = static_cast<std::int32_t>(words[i]);
  NbtRoot compound =
      LOAM_TRY(player_data::new_player_compound(uuid, 0, game.player.game_mode, game.player.flying != 0));
  LOAM_TRY(restore::restore_player_data(game, compound));
  // Set only after the restore has succeeded. The compound in particular has to come last, since
  // the inventory replacement inside the restore resets it.
  game.player.identity = words;
  game.player.held_compound = std::move(compound);
  return words;
}

// Stores the values as given, without a range check, and keeps the survival state and the
// published view equal.
void restore::restore_experience(SurvivalState& survival, DriverState& driver, float progress, std::int32_t level,
                                 std::int32_t total) {
  survival.experience = ExperienceView{progress, level, total};
  driver.published_view.make_mut().experience = survival.experience;
}

// Works in two stages: everything that can reject the compound is read into locals, then the
// results are moved into the game. Keep new fallible reads in the first stage, or an error could
// leave a half-restored player.
Result<void> restore::restore_player_data(LoadedGame& game, const NbtRoot& player_compound) {
  LOAM_TRY(restore::before_first_tick(game.driver, "saved player inventory must be restored before the first tick"));
  if (game.player.source) return fail(std::string("saved player inventory source was already captured"));
  const NbtTag& saved = player_compound.tag;
  PlayerInventory read_inventory = LOAM_TRY(player_data::read_inventory(saved));
  // A missing or unconvertible value counts as 0, so it does not fail the restore.
  const std::int16_t fire = player_data::to_i16(saved.compound_get("Fire")).value_or(0);
  AttributeInstance burning = LOAM_TRY(attributes::read_saved(saved, "burning_time", 1.0));
  AttributeInstance knockback = LOAM_TRY(attributes::read_saved(saved, "knockback_resistance", 0.0));
  const double knockback_value = LOAM_TRY(evaluate(knockback, -2.0, 1.0));
  const double burning_value = LOAM_TRY(evaluate(burning, 0.0, 1024.0));
  const bool silent = player_data::i32_flag(saved.compound_get("Silent")).value_or(false);
  // Kept as a Result without LOAM_TRY on purpose of the rule above: its error is turned into a
  // warning later.
  Result<std::optional<DeathLocation>> last_death = read_last_death(saved);
  // The compound is serialized while an error can still be returned without having touched the
  // game.
  std::vector<std::uint8_t> bytes = LOAM_TRY(nbt::write_root(player_compound.name, saved));

  // Comes first among the writes because it rebuilds the published view and resets the source,
  // both of which are filled in below.
  restore::replace_inventory(game, std::move(read_inventory));
  game.player.fire_ticks = fire;
  game.player.attributes.burning_time = std::move(burning);
  game.player.attributes.knockback_resistance = std::move(knockback);
  game.player.values.burning_time = burning_value;
  game.player.values.knockback_resistance = knockback_value;
  game.player.silent = silent ? 1 : 0;
  PublishedView& view = game.published_view_mut();
  if (last_death) {
    view.last_death = std::move(*last_death);
  } else {
    view.last_death.reset();
    game.messages.warnings.push_back("last-death location is unavailable: " + last_death.error().to_string());
  }
  if (const SavedAttackBases bases = player_data::read_attack_bases(saved)) {
    view.attack_bases = AttackBases{bases->first, bases->second};
  } else {
    view.attack_bases.reset();
  }
  // From here on the guard at the top refuses another restore.
  game.player.source = std::optional{std::move(bytes)};
  return {};
}

// Sets the breathing effects and the oxygen attribute, then refreshes armor and the published
// view. The evaluation ahead of the first write returns the error of a bad attribute while the
// player is still unchanged.
Result<void> restore::restore_breathing_state(DriverState& driver, PlayerState& player, SurvivalState& survival,
                                              const Shared<PlayerInventory>& inventory, const WorldTables& installed,
                                              BreathingEffects effects, const AttributeInstance& oxygen_bonus) {
  // The equipment's oxygen modifiers come with the equipment rules; until then the saved attribute
  // alone decides both evaluations.
  LOAM_TRY(evaluate(oxygen_bonus, 0.0, 1024.0));
  // Unlike the other restores, this one also runs after ticks have completed, and then records
  // that attributes changed during play.
  if (driver.ticks_completed != 0) player.attributes_changed_during_play = 1;
  player.breathing = std::move(effects);
  const double value = LOAM_TRY(evaluate(oxygen_bonus, 0.0, 1024.0));
  player.attributes.oxygen_bonus = oxygen_bonus;
  player.values.oxygen_bonus = value;
  (void)restore::apply_armor_equipment(driver, player, survival, inventory, installed, player.attributes.armor,
                                       player.attributes.armor_toughness);
  // Follows the armor step, so the armor values published are those held after it ran.
  PublishedView& view = driver.published_view.make_mut();
  view.inventory = inventory;
  view.armor = survival.armor_values;
  // The cached movement speed is discarded along with this restore, and the counter records that a
  // drop took place.
  ++player.derived_cache_drops;
  player.movement_speed_cache.reset();
  return {};
}

}  // namespace loam
