#pragma once

// The game's sound records of one frame step, handed to the audio thread in one call. The game keeps
// its block cues in six queues but stamps every record with one running sequence number; merging the
// queues on that number restores the order in which the game made them, so a lever clicked right after
// a button is heard after it. Each record becomes its audio request here, once.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/audio_thread.h"
#include "session/items/event_queues.h"

namespace loam {

// Every sound queue of a frame step, each taken whole, in the order they are heard: the client's own
// effect sounds (smoke, then ambient bubbles), the six merged cue queues, the sound events, the
// positioned sounds and the extinguished fires. The demo world fills only the last three.
struct GameSounds {
  std::vector<SoundRecord> effects;
  std::vector<ButtonSound> buttons;
  std::vector<LeverSound> levers;
  std::vector<ChestSound> chests;
  std::vector<ContainerOpenSound> container_opens;
  std::vector<ItemUseSound> item_uses;
  std::vector<LodestoneSound> lodestones;
  std::vector<SoundRecord> sound_events;
  std::vector<PositionSound> positioned;
  std::vector<ExtinguishRecord> extinguish;
};

// Where a frame's records go, one call per record, in the order they are heard.
class GameSoundVisitor {
 public:
  virtual ~GameSoundVisitor() = default;
  virtual void visit(const SoundRecord& record) = 0;
  virtual void visit(const ButtonSound& record) = 0;
  virtual void visit(const LeverSound& record) = 0;
  virtual void visit(const ChestSound& record) = 0;
  virtual void visit(const ContainerOpenSound& record) = 0;
  virtual void visit(const ItemUseSound& record) = 0;
  virtual void visit(const LodestoneSound& record) = 0;
  virtual void visit(const PositionSound& record) = 0;
  virtual void visit(const ExtinguishRecord& record) = 0;
};

namespace audio {

// The six cue queues in one pass, smallest sequence number first; equal numbers go in the order of the
// parameters. Each queue is already in the game's order, so only their heads are compared.
void for_each_cue(std::span<const ButtonSound> buttons, std::span<const LeverSound> levers,
                  std::span<const ChestSound> chests, std::span<const ContainerOpenSound> container_opens,
                  std::span<const ItemUseSound> item_uses, std::span<const LodestoneSound> lodestones,
                  GameSoundVisitor& visit);

// Every record of the frame in the order it is heard.
void for_each_game_sound(const GameSounds& sounds, GameSoundVisitor& visit);

// Offers every record's request, in that order, through the senders of its kind. A sound record names
// its sound, so it plays as a positioned sound of its own category; a position sound is a pickup, told
// apart by its source; an extinguished fire plays the extinguish sound at its position.
void send_game_sounds(AudioHandle& handle, const GameSounds& sounds);

}  // namespace audio
}  // namespace loam
