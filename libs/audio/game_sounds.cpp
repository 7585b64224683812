#include "audio/game_sounds.h"

#include <string>

namespace loam::audio {
namespace {

void send(AudioHandle& h, const SoundRecord& r) {
  send_sound_request_9(h, {std::string(r.sound.view()), r.volume, r.pitch, r.category, r.x, r.y, r.z});
}
void send(AudioHandle& h, const ButtonSound& r) {
  send_sound_request_2(h, {r.block_id, r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.pressed != 0});
}
void send(AudioHandle& h, const LeverSound& r) {
  send_sound_request_3(h, {r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.powered != 0});
}
void send(AudioHandle& h, const ChestSound& r) {
  send_sound_request_4(h, {r.x, r.y, r.z, r.tick, r.sequence, r.pitch, r.kind != 0});
}
void send(AudioHandle& h, const ContainerOpenSound& r) { send_sound_request_5(h, {r.x, r.y, r.z, r.sequence}); }
void send(AudioHandle& h, const ItemUseSound& r) {
  send_sound_request_6(h, {r.x, r.y, r.z, r.sequence, r.volume, r.pitch, r.kind});
}
void send(AudioHandle& h, const LodestoneSound& r) { send_lodestone_lock_sound(h, {r.x, r.y, r.z, r.sequence}); }
void send(AudioHandle& h, const PositionSound& r) {
  send_sound_request_8(h, r.source, r.record.x, r.record.y, r.record.z);
}
void send(AudioHandle& h, const ExtinguishRecord& r) { send_extinguish_fire_sound(h, {r.x, r.y, r.z}); }

}  // namespace

void send_game_sounds(AudioHandle& handle, const GameSounds& sounds) {
  if (!handle.has_audio()) return;
  for_each_game_sound(sounds, [&](const auto& record) { send(handle, record); });
}

}  // namespace loam::audio
