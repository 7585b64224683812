/*
 * Applies to the player what the blocks and fluids met during the last travel do, from the contact
 * lists left in the phase state. Campfire, honey and bubble columns act at once in list order,
 * while fire joins water and lava in one list that is sorted and then applied. Rain, the
 * extinguish sound and the fall back to -20 fire ticks follow, and they depend on the fire ticks
 * the contacts left behind. Wherever the outcome can't be settled exactly, `fire_inexact` is
 * raised and the tick goes on.
 */
#include "session/game/tick/contacts.h"

#include <algorithm>
#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/entity_rain.h"
#include "session/entities/player_phase_state.h"
#include "session/game/player/box_fluids.h"
#include "session/game/player/breathing.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/player_survival.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/loaded_game.h"

namespace loam::contacts {

Rain raining_value(const RestoreSlots& restores, const SetupState& setup) {
  // A dimension without weather is dry; one whose weather is undetermined cannot tell.
  const std::uint8_t driver = restores.weather_participation;
  if (driver == 0) return Rain::Dry;
  if (driver != 1) return Rain::Unknown;
  if (!setup.weather || !restores.weather_levels) return Rain::Unknown;
  // The comparison is strict, so a level of exactly 0.2f is still dry.
  return restores.weather_levels->rain > 0.2f ? Rain::Raining : Rain::Dry;
}

void sort_contacts(std::vector<OrderedContact>& contacts) {
  std::stable_sort(contacts.begin(), contacts.end(), [](const OrderedContact& a, const OrderedContact& b) {
    // The key only matters within one order: (order 0, key 9) goes before (order 1, key 5).
    if (a.order != b.order) return a.order < b.order;
    if (a.key != b.key) return a.key < b.key;
    // At the same order and key the numeric values of `ContactKind` decide, so renumbering them
    // can change whether a fire is put out.
    return a.kind < b.kind;
  });
}

namespace {

// The sky above the player is not known here, so only a dry world answers for certain.
Rain rain_at_player(const LoadedGame& game, const std::array<double, 3>& position, double height, Rain raining) {
  return entity_in_rain(
      DVec3{position[0], position[1], position[2]}, height,
      rain_query(game.world, game.setup, game.opening_rules.has_skylight, game.world.origin, raining));
}

bool alive(const SurvivalState& survival) { return survival.death.state == DeathState::Alive; }

void honey_slide(LoadedGame& game, const IVec3& block) {
  PlayerState& p = game.player;
  // Takes the drag and gravity back out of the vertical motion: -0.245 / 0.98 + 0.08 gives -0.17.
  const double s = p.motion[1] / 0.98 + 0.08;
  const std::array<double, 3> at = world_point(game.world, game.player.position);
  const double bx = static_cast<double>(block.x) + game.world.origin.x;
  const double by = static_cast<double>(block.y) + game.world.origin.y;
  const double bz = static_cast<double>(block.z) + game.world.origin.z;
  // Widened from float, because the double 0.7375 is a slightly different limit.
  constexpr double kEdge = static_cast<double>(0.7375f);
  // Only a falling player beside the block slides. With the block at x 10 the centre is 10.5, so a
  // player at 11.24 is 0.74 away and slides, while one at 11.2 does not unless z passes.
  const bool sliding = p.on_ground == 0 && s < -0.08 && at[1] <= by + 0.9375 - 1e-7 &&
                       (std::abs(bx + 0.5 - at[0]) + 1e-7 > kEdge || std::abs(bz + 0.5 - at[2]) + 1e-7 > kEdge);
  if (!sliding) return;
  // A fast fall also slows the sideways motion: s = -0.17 gives a factor of about 0.29, and down
  // to -0.13 it stays 1.
  const double f = s < -0.13 ? -0.05 / s : 1.0;
  p.motion[0] *= f;
  p.motion[2] *= f;
  // Gives about -0.1274, from which s works out to -0.05, so a second honey contact straight after
  // this one no longer slides.
  p.motion[1] = (-0.05 - 0.08) * static_cast<double>(0.98f);
  p.fall_distance = 0.0;
  (void)game.randoms.world_random.next_int(5);
  // The draw before this one is thrown away but still advances the world random; dropping it would
  // shift each later draw. All rolls are made whether or not anything is emitted.
  const std::int32_t particle_roll = game.randoms.world_random.next_int(5);
  const std::int32_t sound_roll = game.randoms.sound_random.next_int(5);
  if (sound_roll == 0)
    bounded_sound_queue::push_static(game.queues.sound_events, at, "block.honey_block.slide", 1.0f, 1.0f);
  if (particle_roll == 0) {
    game.queues.honey_slides.push(HoneySlide{at[0], at[1], at[2], next_tick_stamp(game.driver.ticks_completed), 0});
  }
}

void ignite_from_fire(LoadedGame& game) {
  PlayerState& p = game.player;
  // Below zero the count climbs by one per fire contact, and the player is ignited only once it
  // reaches 0. From there on it grows by a random 1 or 2.
  if (p.fire_ticks < 0) {
    ++p.fire_ticks;
  } else {
    p.fire_ticks = static_cast<std::int16_t>(p.fire_ticks + (game.randoms.world_random.next_boolean() ? 2 : 1));
  }
  if (game_mode::is_creative_or_spectator(p.game_mode)) p.fire_ticks = std::min<std::int16_t>(p.fire_ticks, 1);
  if (p.fire_ticks >= 0) survival::ignite_player(PlayerHitRecords(game), 160);
}

}  // namespace

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  // Kept from before any contact, since the extinguish sound and the final reset compare against
  // it.
  const std::int16_t fire_before = p.fire_ticks;
  const std::array<double, 3>& movement = s.travel_result.movement;
  std::vector<OrderedContact> ordered;

  // A missing list means the contacts are unknown, unlike an empty one, which means there were
  // none.
  if (!s.fire_contacts) {
    game.ticks.fire_inexact = 1;
  } else {
    for (const FireContact& c : *s.fire_contacts) {
      // Any kind above the bubble column ends the list; entries behind it are not read.
      if (c.kind > ContactBlock::BubbleColumn) break;
      switch (c.kind) {
        case ContactBlock::Fire:
          game.ticks.fire_inexact = 1;
          // Held back rather than applied, because water or lava met earlier must act first.
          ordered.push_back(OrderedContact{box_fluids::contact_key(s.start_box, movement, c.order, c.block), c.order,
                                           ContactKind::Fire, c.amount});
          break;
        case ContactBlock::Campfire:
          game.ticks.fire_inexact = 1;
          if (alive(game.survival))
            bubble_push::damage_player(PlayerHitRecords(game), static_cast<float>(c.amount), "voxelmoor:campfire",
                                       DeathCause::Campfire);
          break;
        case ContactBlock::Honey: honey_slide(game, c.block); break;
        case ContactBlock::BubbleColumn: {
          if (p.flying != 0) break;
          const box_fluids::ColumnContact answer =
              box_fluids::bubble_column_contact(BlockReads(game), s.start_box, movement, c.order, c.block);
          if (answer == box_fluids::ColumnContact::Inside || answer == box_fluids::ColumnContact::Surface) {
            const std::optional<IVec3> column = BlockReads(game).absolute_position(c.block);
            if (column) {
              bubble_push::push(PlayerHitRecords(game), c.amount != 0, answer == box_fluids::ColumnContact::Surface,
                                *column);
              break;
            }
          }
          // Reached when the column no longer answers as inside or surface, or has no absolute
          // position; the change is noted and no push is given.
          s.bubble_columns_changed = 1;
          break;
        }
      }
    }
  }

  if (!s.fluid_contacts) {
    game.ticks.fire_inexact = 1;
  } else {
    for (const FluidCellContact& c : *s.fluid_contacts) {
      if (c.kind == FluidCellKind::End) break;
      ordered.push_back(OrderedContact{box_fluids::contact_key(s.start_box, movement, c.order, c.block), c.order,
                                       c.kind == FluidCellKind::Water ? ContactKind::Water : ContactKind::Lava, 0});
    }
  }

  sort_contacts(ordered);
  // Points into `ordered`, so the list must not grow or be re-sorted during this loop.
  const OrderedContact* last_fire = nullptr;
  for (const OrderedContact& c : ordered) {
    if (c.kind == ContactKind::End || !alive(game.survival)) break;
    if (c.kind == ContactKind::Water) {
      // Puts out a burning player (120 becomes 0) but leaves a negative count alone.
      p.fire_ticks = std::min<std::int16_t>(p.fire_ticks, 0);
    } else if (c.kind == ContactKind::Lava) {
      game.ticks.fire_inexact = 1;
      survival::ignite_player(PlayerHitRecords(game), 300);
      const bool hurt = bubble_push::damage_player(PlayerHitRecords(game), 4.0f, "voxelmoor:lava", DeathCause::Lava);
      if (hurt && p.silent == 0) {
        // Drawn only when the hit landed and the player isn't silent, so the player random doesn't
        // advance otherwise.
        const float draw = game.randoms.player_random.next_float();
        bounded_sound_queue::push_static(game.queues.sound_events, world_point(game.world, game.player.position),
                                         "entity.generic.burn", 0.4f, 2.0f + 0.4f * draw);
      }
    } else if (c.kind == ContactKind::Fire) {
      game.ticks.fire_inexact = 1;
      // Fire entries sharing order and key raise the fire ticks once, though each still deals its
      // damage.
      if (last_fire == nullptr || last_fire->key != c.key || last_fire->order != c.order) ignite_from_fire(game);
      last_fire = &c;
      bubble_push::damage_player(PlayerHitRecords(game), static_cast<float>(c.amount), "voxelmoor:in_fire",
                                 DeathCause::Fire);
    }
  }

  if (p.fire_ticks >= 1 && p.game_mode != GameMode::Spectator) {
    const Rain rain =
        rain_at_player(game, p.position, pose_box_height(p.pose), raining_value(game.restores, game.setup));
    if (rain == Rain::Raining) p.fire_ticks = 0;
    if (rain == Rain::Unknown) game.ticks.fire_inexact = 1;
  }

  if (fire_before > 0 && p.fire_ticks <= 0) {
    // Two statements fix which draw is f1; inside one expression the order would be unspecified.
    // Draws of 0.75 and 0.25 give pitch 1.8.
    const float f1 = game.randoms.player_random.next_float();
    const float f2 = game.randoms.player_random.next_float();
    bounded_sound_queue::push_static(game.queues.sound_events, world_point(game.world, game.player.position),
                                     "entity.generic.extinguish_fire", 0.7f, 1.6f + 0.4f * (f1 - f2));
  }

  // Resets the count unless it rose this tick: -20 raised to -19 by fire stays, and a next tick
  // without fire takes it back to -20.
  if (p.game_mode != GameMode::Spectator && p.fire_ticks <= 0 && p.fire_ticks <= fire_before) p.fire_ticks = -20;
}

}  // namespace loam::contacts
