#pragma once

// The sounds one world viewer frame hands to the audio thread. The game keeps its block cues in six
// queues but stamps every record with one running sequence number; merging the queues on that
// number restores the order in which the game made them, so a lever clicked right after a button is
// heard after it.

#include <span>
#include <vector>

#include "audio/audio_thread.h"
#include "session/game/event_queues.h"

namespace loam {

// Where the frame's sounds go, one call per audio request, in the order they are to be heard.
class ViewerSoundSink {
 public:
  virtual ~ViewerSoundSink() = default;
  // Request 9 from the client's own effects (smoke, ambient bubbles).
  virtual void send_effect_sound(const SoundRecord& sound) = 0;
  virtual void send_button_sound(const ButtonSound& record) = 0;            // 2
  virtual void send_lever_sound(const LeverSound& record) = 0;              // 3
  virtual void send_chest_sound(const ChestSound& record) = 0;              // 4
  virtual void send_container_open_sound(const ContainerOpenSound& r) = 0;  // 5
  virtual void send_item_use_sound(const ItemUseSound& record) = 0;         // 6
  virtual void send_lodestone_sound(const LodestoneSound& record) = 0;      // 7
  virtual void send_sound_event(const SoundRecord& record) = 0;             // 8
  virtual void send_position_sound(const PositionSound& record) = 0;        // 9
  virtual void send_extinguish_sound(const ExtinguishRecord& record) = 0;   // 10
};

// The game's sound queues of one frame, each taken whole.
struct FrameSounds {
  std::vector<SoundRecord> effects;  // smoke effects, then ambient bubbles
  std::vector<ButtonSound> ring_d;
  std::vector<LeverSound> ring_b;
  std::vector<ChestSound> ring_a;
  std::vector<ContainerOpenSound> ring_e;
  std::vector<ItemUseSound> ring_c;
  std::vector<LodestoneSound> ring_f;
  std::vector<SoundRecord> ring_g;
  std::vector<PositionSound> positioned;
  std::vector<ExtinguishRecord> extinguish;
};

namespace viewer_sounds {

// The request of a named sound at a position.
AudioRequest::PositionedSound positioned_request(const SoundRecord& record);

// The six cue queues in one pass, smallest sequence number first; equal numbers go in the order
// d, b, a, e, c, f. Each queue is already in the game's order, so only their heads are compared.
void send_cues(std::span<const ButtonSound> d, std::span<const LeverSound> b, std::span<const ChestSound> a,
               std::span<const ContainerOpenSound> e, std::span<const ItemUseSound> c,
               std::span<const LodestoneSound> f, ViewerSoundSink& sink);

// Everything of the frame: the effect sounds, the merged cues, the sound events, the positioned
// sounds, the extinguish sounds.
void send_frame_sounds(const FrameSounds& sounds, ViewerSoundSink& sink);

}  // namespace viewer_sounds
}  // namespace loam
