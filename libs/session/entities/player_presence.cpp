/*
 * Turns the player's state into the small values other systems take: a game-event source, a
 * vibration entity, a placement box and a queued sound. Nothing is kept between calls, and only
 * the sound function writes, into the queues it is handed.
 */
#include "session/entities/player_presence.h"

namespace loam {

namespace game_events {

EventSource player_source(const PlayerState& player) {
  return EventSource{static_cast<std::uint8_t>(player.game_mode == GameMode::Spectator ? 1 : 0),
                     static_cast<std::uint8_t>(player.actions.sneaking != 0 ? 1 : 0), 0};
}

EventSourceEntity player_entity(const PlayerState& player) {
  EventSourceEntity entity;
  if (player.identity) {
    VibrationEntityId id{};
    // The cast keeps each word's bits, so 0xFFFFFFFF becomes -1. Without an identity the source
    // stays as the entity's default.
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::int32_t>((*player.identity)[i]);
    entity.source = id;
  }
  return entity;
}

}  // namespace game_events

PlacerBox player_box_of(const PlayerState& player) {
  const auto& p = player.position;
  return PlacerBox::of({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])}, player.pose);
}

namespace survival {

void play_sound_at_player(const GameWorld& world, const PlayerState& player, EventQueues& queues,
                          std::string_view static_sound) {
  bounded_sound_queue::push_static(queues.sound_events, world_point(world, player.position), static_sound, 0.5f, 0.75f);
}

}  // namespace survival
}  // namespace loam
