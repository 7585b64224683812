#pragma once

#include <concepts>

#include "core/random.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/game_messages.h"
#include "session/game/state/gamemode_command.h"
#include "session/game/state/setup_state.h"
#include "session/residency/world_tables.h"

namespace loam {

struct PlayerFlags;
struct PlayerState;
struct TimeCommand;
namespace input {
struct Weather;
}

// What the commands that answer about the world touch: whether commands are on with the restored seed
// and clocks, the weather and clock sources set up at opening, the installed clocks and markers, the
// world random a weather's length draws from, and the feedback stamped with the driver's tick.
struct CommandRecords {
  RestoreSlots& restores;
  SetupState& setup;
  const WorldTables& installed;
  Lcg48Random& world_random;
  DriverState& driver;
  GameMessages& messages;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.restores } -> std::convertible_to<RestoreSlots&>;
    { h.setup } -> std::convertible_to<SetupState&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.randoms.world_random } -> std::convertible_to<Lcg48Random&>;
    { h.driver } -> std::convertible_to<DriverState&>;
    { h.messages } -> std::convertible_to<GameMessages&>;
  }
  explicit CommandRecords(Holder& holder)
      : restores(holder.restores),
        setup(holder.setup),
        installed(holder.installed),
        world_random(holder.randoms.world_random),
        driver(holder.driver),
        messages(holder.messages) {}
};

// The four chat commands of the saved-world tick. Each answers with one chat entry (a /gamemode
// naming the current mode answers nothing); no command fails the tick.
namespace chat_commands {

// Sets the player's mode, with its flight, the survival flags and the published view; the world is read
// for whether a creative player stands on the ground.
void game_mode(const CommandRecords& commands, const BlockReads& reads, PlayerState& player, PlayerFlags& flags,
               GameMode mode);
void weather(const CommandRecords& commands, const input::Weather& command);
void seed(const CommandRecords& commands);
void time(const CommandRecords& commands, const TimeCommand& command);

}  // namespace chat_commands
}  // namespace loam
