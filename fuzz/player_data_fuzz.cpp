/*
 * Parses the input as one NBT root and hands its tag to a run of readers that do not depend on
 * each other. Their results are dropped, so a run fails only if a reader crashes or a check built
 * into the program trips. Input that does not parse returns before any of them.
 */
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/nbt.h"
#include "session/entities/saved_effects.h"
#include "session/items/saved_inventory.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"

// Every player reader lies behind the root parse, so the gate asks for NBT.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is a saved player (a world's "level.dat" player or a "playerdata" file's root), read by
// every reader play start runs over it: position, motion, health, experience, abilities, inventory,
// recipe book, attributes and effects.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  // Called only after the parse, so an input refused as NBT does not count as having reached the
  // readers.
  loam::fuzz::reached_reader();
  // A reference into root, which has to stay alive and unmoved until the last reader is done.
  const loam::NbtTag& player = root->tag;
  namespace pd = loam::player_data;
  (void)pd::read_position(player);
  (void)pd::read_motion(player);
  (void)pd::read_health_and_food(player, 0);
  (void)pd::read_health_and_food(player, 1);
  (void)pd::read_experience(player);
  (void)pd::read_game_type(player);
  (void)pd::read_flight_speed(player);
  (void)pd::read_walk_speed(player);
  (void)pd::read_flying(player);
  (void)pd::read_no_gravity(player);
  (void)pd::read_rotation(player);
  (void)pd::read_dimension(player);
  (void)pd::read_score(player);
  (void)pd::read_inventory(player);
  (void)pd::read_recipe_book(player);
  (void)loam::attributes::read_saved(player, "burning_time", 1.0);
  (void)pd::read_attack_bases(player);
  (void)pd::read_max_health(player);
  (void)pd::read_fall_attributes(player);
  (void)pd::read_armor_attributes(player);
  (void)pd::read_oxygen_attribute(player);
  (void)pd::read_bounciness(player);
  (void)pd::read_jump_strength(player);
  (void)pd::read_gravity(player);
  (void)pd::read_water_movement_efficiency(player);
  (void)pd::read_movement_efficiency(player);
  (void)pd::read_mining_attributes(player);
  (void)pd::read_movement_speed(player);
  (void)pd::read_attack_speed(player);
  (void)pd::read_active_effects(player);
  (void)pd::read_breathing_effects(player);
  (void)pd::read_luck(player);
  return 0;
}
