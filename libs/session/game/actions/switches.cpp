/*
 * Places levers and buttons against a sturdy face, and switches them when they are used. Pressing
 * and toggling both read the block, intern a copy of its state with a new "powered" value, then
 * plan and commit the change; swing, sound and game event follow only a change that was made. A
 * button goes through `set_powered` and then queues its own release tick, while a lever stays as
 * it was put. Positions come in relative to the world origin and are made absolute for ticks,
 * sounds and events.
 */
#include "session/game/actions/switches.h"

#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/switches.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_events.h"
#include "session/game/world/placement.h"
#include "session/game/world/tick_scheduling.h"
#include "world/block_traits.h"
#include "world/button_table.h"

namespace loam {
namespace {

// A block's position is its lowest corner, so half a block on each axis gives the centre: (4, 40,
// -1) becomes (4.5, 40.5, -0.5).
DVec3 centre_of(const IVec3& absolute) { return {absolute.x + 0.5, absolute.y + 0.5, absolute.z + 0.5}; }

void swing_main_hand(PlayerState& player) {
  player.hands.start_swing_for_hand(kSwingMainHand, player.effects, player.breathing);
}

// The release tick of a pressed button, queued once per position and name.
void schedule_release(DriverState& driver, ScheduledTicks& scheduled, TickState& ticks, const IVec3& absolute,
                      std::string_view name) {
  TickQueues& queues = scheduled.queues;
  const std::int32_t delay = button_release_delay(name);
  // The sequence number is used up even when the tick turns out to be a duplicate; the insertion
  // counter below moves only for a tick that is queued.
  const std::int64_t sequence = queues.next_sub_tick++;
  NamedTickPayload payload{std::string(name), absolute};
  // The payload set is what detects duplicates: inserting a name and position already there
  // reports false. The set gets a copy, which leaves `payload` free to be moved into the queue
  // afterwards.
  const bool already = !queues.button.payloads.insert(payload).second;
  scheduled_ticks::schedule_block_tick(scheduled, tick_scheduling::tick_clock(driver), name, absolute, delay, sequence,
                                       already);
  if (already) return;
  ticks.scheduled_tick_chunks.insert(chunk_of(absolute));
  const std::uint64_t order = queues.insertion_counter++;
  // The key starts with the due time, so at clock 100 a delay of 20 files the release under 120.
  // Sequence and order keep apart ticks that fall due together.
  queues.button.queue.insert_or_assign(TickKey{tick_scheduling::tick_clock(driver) + delay, 0, sequence, order},
                                       std::move(payload));
}

bool is_switch_item(std::string_view id) {
  return id == "voxelmoor:lever" || button_table::button_block_id(id).has_value();
}

}  // namespace

namespace switches {

PlaceAnswer place_lever_or_button(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(game, is_switch_item);
  if (!held) return previous;
  // The filter given to `held_stack` admits only the lever and ids that have a button block, so
  // the lookup has a value for any other id here.
  const std::string name = held->stack->id == "voxelmoor:lever"
                               ? held->stack->id
                               : std::string(*button_table::button_block_id(held->stack->id));
  const std::optional<placement::PlaceTarget> place = placement::place_target(game, hit, block_interaction_kind);
  if (!place) return previous;
  const std::optional<std::array<IVec3, 6>> directions =
      nearest_looking_directions(game.player.yaw, game.player.pitch, hit.face, place->clicked_kind);
  if (!directions) return previous;
  // Each direction points from the target to a possible support. For a target at (0, 41, 0), q =
  // (0, -1, 0) reads the block at (0, 40, 0) and asks about its (0, 1, 0) face, the one turned to
  // the switch.
  for (const IVec3& q : *directions) {
    const std::optional<IVec3> at = checked_add(place->target.position, q);
    if (!at) return previous;
    const std::optional<placement::ReadBlock> support = placement::read_full(game, *at);
    if (!support) return previous;
    const IVec3 from_support{-q.x, -q.y, -q.z};
    const Sturdiness sturdy = collision::face_is_sturdy(*support->state, from_support);
    if (sturdy == Sturdiness::NotSturdy) continue;
    // Only a face known not to be sturdy moves the search on. An undetermined one ends it, since
    // taking a later direction could attach the switch to the wrong side.
    if (sturdy == Sturdiness::Undetermined) return previous;
    std::optional<BlockState> state = attached_switch_state(name, from_support, game.player.yaw);
    if (!state) return previous;
    return placement::place_with_event(game, place->target.position, std::move(*state), held->hand);
  }
  return previous;
}

}  // namespace switches

// True only when the block was really changed. A different block at the position, a value already
// set or an empty plan all give false, and `press_button` relies on that to tell a fresh press
// from a repeated one.
bool switches::set_powered(LoadedGame& game, const IVec3& relative, std::string_view name, bool value) {
  const std::optional<placement::ReadBlock> block = read_switch(game, relative);
  if (!block || block->state->name != name) return false;
  const std::string wanted = value ? "true" : "false";
  const auto powered = block->state->properties.find("powered");
  // A state without the property counts as different, so "powered" is then added.
  if (powered != block->state->properties.end() && powered->second == wanted) return false;
  BlockState changed = *block->state;
  changed.properties["powered"] = wanted;
  const BlockStateId id = intern_block_state(game, std::move(changed));
  BlockChange change = plan_block_change(game, relative, id, true, false);
  if (change.empty()) return false;
  commit_block_change(game, relative, id, true, std::move(change));
  return true;
}

bool switches::press_button(LoadedGame& game, const IVec3& relative) {
  const std::optional<placement::ReadBlock> block = read_switch(game, relative);
  if (!block) return false;
  const std::optional<std::string_view> name = game.world.world->traits(block->id).button_id();
  if (!name) return false;
  // A button that is already down still takes the use, but gets no second release tick, swing,
  // sound or event.
  if (!switches::set_powered(game, relative, *name, true)) return true;
  const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative);
  if (!absolute) return true;
  schedule_release(game.driver, game.scheduled, game.ticks, *absolute, *name);
  swing_main_hand(game.player);
  game.queues.button_sounds.push(
      ButtonSound{*name, game.driver.ticks_completed, game.queues.next_serial(), *absolute, 1});
  game_events::emit_game_event_by(game, "voxelmoor:block_activate", centre_of(*absolute), EntityUuid{});
  return true;
}

// True means the lever took the use, even if the planned change was empty; false means there is no
// readable lever here.
bool switches::toggle_lever(LoadedGame& game, const IVec3& relative) {
  const std::optional<placement::ReadBlock> block = read_switch(game, relative);
  if (!block || !game.world.world->traits(block->id).is(NamedBlock::Lever)) return false;
  const auto powered = block->state->properties.find("powered");
  // The new value is the opposite of the stored one. A missing property reads as off, so the first
  // use turns the lever on.
  const bool value = !(powered != block->state->properties.end() && powered->second == "true");
  BlockState changed = *block->state;
  changed.properties["powered"] = value ? "true" : "false";
  const BlockStateId id = intern_block_state(game, std::move(changed));
  BlockChange change = plan_block_change(game, relative, id, true, false);
  if (change.empty()) return true;
  commit_block_change(game, relative, id, true, std::move(change));
  swing_main_hand(game.player);
  if (const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative))
    game.queues.lever_sounds.push(LeverSound{game.driver.ticks_completed, game.queues.next_serial(), *absolute,
                                             static_cast<std::uint8_t>(value ? 1 : 0)});
  switches::emit_lever_event(game, relative, value);
  return true;
}

namespace switches {

// The position is resolved before anything is emitted, so a lever without an absolute position
// gives no event.
void emit_lever_event(LoadedGame& game, const IVec3& relative, bool powered) {
  const std::optional<IVec3> absolute = BlockReads(game).absolute_position(relative);
  if (!absolute) return;
  game_events::emit_game_event_by(game, powered ? "voxelmoor:block_activate" : "voxelmoor:block_deactivate",
                                  centre_of(*absolute), std::nullopt);
}

}  // namespace switches
}  // namespace loam
