#include "session/game/player/bubble_push.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/blocks/entity_rain.h"
#include "session/entities/damage.h"
#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"

namespace loam::bubble_push {

void push(LoadedGame& game, bool drag_down, bool at_top, const IVec3& column) {
  double& vy = game.player.motion[1];
  if (drag_down) {
    vy -= 0.03;
    vy = std::max(vy, at_top ? -0.9 : -0.3);
  } else {
    vy = at_top ? std::min(vy + 0.1, 1.8) : std::min(vy + 0.06, 0.7);
  }
  if (!at_top) {
    game.player.fall_distance = 0.0;
    return;
  }
  bubble_column_surface_effects(game.queues.bubble_surfaces, game.randoms.world_random, game.driver.ticks_completed,
                                column);
}

EffectJournal& journal(PlayerState& player, SurvivalState& survival, PlayerPhaseState& player_phases) {
  std::optional<EffectJournal>& slot = player_phases.effect_journal;
  if (slot) return *slot;
  EffectJournal opened;
  opened.breathing = player.breathing;
  opened.effects = player.effects;
  const PlayerAttributes& a = player.attributes;
  opened.attributes = {a.max_health,
                       a.movement_speed,
                       a.attack_speed,
                       a.armor,
                       a.armor_toughness,
                       a.knockback_resistance,
                       survival.fall_damage.safe_fall_distance,
                       a.luck};
  slot = std::move(opened);
  return *slot;
}

namespace {

float widened_product(double distance) { return static_cast<float>(distance * static_cast<double>(0.6f)); }

float advance_from(float walked) {
  if (std::isnan(walked)) return 1.0f;
  if (walked >= 2147483647.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::max()) + 1.0f;
  if (walked <= -2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::min()) + 1.0f;
  return static_cast<float>(static_cast<std::int32_t>(walked)) + 1.0f;
}

}  // namespace

MovementEvent movement_event_kind(StepAccumulator& acc, const MovementRecord& r) {
  if (!acc.enabled || !r.e) return MovementEvent::None;
  if (!r.a || !std::isfinite(r.dx) || !std::isfinite(r.dy) || !std::isfinite(r.dz)) {
    acc.enabled = false;
    return MovementEvent::None;
  }
  const double full = std::sqrt(r.dx * r.dx + r.dy * r.dy + r.dz * r.dz);
  const double horizontal = std::sqrt(r.dz * r.dz + r.dx * r.dx);
  acc.walked += widened_product(r.b ? full : horizontal);
  acc.total += widened_product(full);
  if (!std::isfinite(acc.walked) || !std::isfinite(acc.total)) {
    acc.enabled = false;
    return MovementEvent::None;
  }
  if (acc.walked <= acc.next_event || *r.a) return MovementEvent::None;
  if (!r.c) {
    acc.enabled = false;
    return MovementEvent::None;
  }
  const bool flat_h = r.h && r.dy == 0.0;
  const bool step = !*r.c && !r.j && (r.d || r.g || r.i || flat_h);
  const auto advance = [&] { acc.next_event = advance_from(acc.walked); };
  if (r.f) {
    if (step) {
      advance();
      return MovementEvent::Step;
    }
  } else if (!r.b && !r.g && !r.i && !flat_h) {
    if (step) {
      advance();
      return MovementEvent::None;
    }
  } else if (!r.j) {
    advance();
    return MovementEvent::Step;
  }
  if (r.k) {
    advance();
    return MovementEvent::Swim;
  }
  return MovementEvent::None;
}

}  // namespace loam::bubble_push

namespace loam {

bool bubble_push::damage_player(LoadedGame& game, float amount, std::string_view damage_type, DeathCause cause) {
  Result<float> taken = damage::damage_taken(game, amount, damage_type, cause);
  if (!taken) {
    game.messages.status.push_back(damage::damage_failure_message(damage_type, taken.error()));
    game.ticks.damage_inexact = 1;
    return false;
  }
  return *taken > 0.0f;
}

}  // namespace loam
