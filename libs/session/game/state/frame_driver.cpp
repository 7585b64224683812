/*
 * Turns frame time into whole ticks, carries the player's inputs to them and assembles the view
 * the client reads. A frame's time is added to the accumulator, then run_ticks takes 50 ms off it
 * before each tick, and what remains becomes the renderer's fraction. PlayerInput manages its raw
 * bytes by hand: the kind byte decides whether a live shared handle sits in them, so each copy,
 * move and destruction checks it first. rebuild_published_view gathers the game's sub-states into
 * a new view and carries three fields over from the previous one, which therefore has to stay in
 * place until the new view is ready.
 */
#include "session/game/state/frame_driver.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/error.h"
#include "session/entities/pickup_records.h"
#include "session/entities/published_view.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/time_command.h"
#include "session/items/event_queues.h"

namespace loam {

PlayerInput::PlayerInput(InputKind kind) {
  std::memset(bytes_, 0, kSize);
  if (kind == InputKind::TimeCommand) {
    // A record of this kind must hold a constructed handle, even an empty one, because the
    // destructor runs ~Time on the strength of the kind byte alone.
    new (bytes_) input::Time{};
  } else {
    std::memcpy(bytes_, &kind, 1);
  }
}

PlayerInput::PlayerInput(Shared<TimeCommand> command) {
  std::memset(bytes_, 0, kSize);
  new (bytes_) input::Time{input::Time::kKind, std::move(command)};
}

PlayerInput::PlayerInput(const PlayerInput& other) { copy_from(other); }
PlayerInput::PlayerInput(PlayerInput&& other) noexcept { move_from(std::move(other)); }

PlayerInput& PlayerInput::operator=(const PlayerInput& other) {
  if (this != &other) {
    // Copying into a local first means that self's old payload is destroyed only once the copy
    // exists; the move that follows cannot throw.
    PlayerInput copy(other);
    destroy();
    move_from(std::move(copy));
  }
  return *this;
}

PlayerInput& PlayerInput::operator=(PlayerInput&& other) noexcept {
  if (this != &other) {
    destroy();
    move_from(std::move(other));
  }
  return *this;
}

PlayerInput::~PlayerInput() { destroy(); }

// Leaves the kind byte as it was, so an assignment must refill the bytes straight away or the
// handle would be destroyed a second time.
void PlayerInput::destroy() noexcept {
  if (kind() == InputKind::TimeCommand) time()->~Time();
}

void PlayerInput::copy_from(const PlayerInput& other) {
  if (other.kind() == InputKind::TimeCommand) {
    // Treats the bytes as raw storage and releases nothing, so any previous payload must already
    // have been destroyed.
    std::memset(bytes_, 0, kSize);
    new (bytes_) input::Time(*other.time());
  } else {
    std::memcpy(bytes_, other.bytes_, kSize);
  }
}

// The source keeps its kind and a moved-from handle, which its own destructor still ends; the
// other kinds are plain bytes and are simply copied.
void PlayerInput::move_from(PlayerInput&& other) noexcept {
  if (other.kind() == InputKind::TimeCommand) {
    std::memset(bytes_, 0, kSize);
    new (bytes_) input::Time(std::move(*other.time()));
  } else {
    std::memcpy(bytes_, other.bytes_, kSize);
  }
}

namespace frame_driver {

FrameDuration add_saturating(FrameDuration accumulator, FrameDuration elapsed) {
  constexpr FrameDuration kLargest{std::numeric_limits<std::uint64_t>::max(), kNanosPerSecond - 1};
  // With both parts below one second the sum carries at most one: 980,000,000 + 40,000,000 gives 1
  // second and 20,000,000 ns.
  const std::uint64_t nanos = static_cast<std::uint64_t>(accumulator.nanos) + elapsed.nanos;
  std::uint64_t seconds = 0;
  // Either addition can overflow: the two seconds counts, or the carry from the nanoseconds on top
  // of them.
  if (__builtin_add_overflow(accumulator.seconds, elapsed.seconds, &seconds) ||
      __builtin_add_overflow(seconds, nanos / kNanosPerSecond, &seconds)) {
    return kLargest;
  }
  return {seconds, static_cast<std::uint32_t>(nanos % kNanosPerSecond)};
}

bool holds_a_tick(const FrameDuration& accumulator) {
  return accumulator.seconds != 0 || accumulator.nanos >= kTickNanos;
}

FrameDuration take_a_tick(FrameDuration accumulator) {
  // Without 50 ms in the nanoseconds a second is borrowed: 2 s and 10,000,000 ns become 1 s and
  // 960,000,000 ns, still below a full second.
  if (accumulator.nanos >= kTickNanos) return {accumulator.seconds, accumulator.nanos - kTickNanos};
  if (accumulator.seconds == 0) fatal("frame accumulator holds less than one tick");
  return {accumulator.seconds - 1, accumulator.nanos + (kNanosPerSecond - kTickNanos)};
}

TickClock tick_clock(const DriverState& driver) {
  return static_cast<TickClock>(driver.ticks_completed) + static_cast<TickClock>(driver.in_tick);
}

float partial_tick(const FrameDriver& driver) {
  const float elapsed =
      static_cast<float>(driver.accumulator.seconds) + static_cast<float>(driver.accumulator.nanos) / 1'000'000'000.0f;
  // 20 ms left over gives 0.4; a backlog of 120 ms after the five-tick limit would give 2.4 and is
  // held at 1.
  return std::min(1.0f, elapsed / 0.05f);
}

}  // namespace frame_driver

void LoadedGame::push_input(PlayerInput input) { driver.input_ring.push_back(std::move(input)); }

float LoadedGame::partial_tick() const { return frame_driver::partial_tick(driver); }

// Vibrations reach the sculk sensors with the game events and chests; until then none arrive.

Shared<std::vector<EffectView>> frame_driver::effect_views(const PlayerState& player) {
  std::vector<EffectView> views;
  const auto add = [&](EffectSlotId id, const EffectSlot& slot) {
    if (!slot.effect) return;
    views.push_back(
        {effect_name(id), slot.effect->duration, slot.effect->amplifier, slot.effect->flags[0], slot.effect->flags[2]});
  };
  for (std::size_t i = 0; i < kActiveEffectSlots; ++i) add(static_cast<EffectSlotId>(i), player.effects.slots[i]);
  for (std::size_t i = 0; i < kBreathingEffectSlots; ++i) {
    // Breathing slots continue the id numbering where the active slots end, so slot 0 here has the
    // id kActiveEffectSlots.
    add(static_cast<EffectSlotId>(kActiveEffectSlots + i), player.breathing.slots[i]);
  }
  return Shared<std::vector<EffectView>>::make(std::move(views));
}

void frame_driver::rebuild_published_view(LoadedGame& game) {
  PublishedView view;
  // These fields have no other source here, so they come from the old view; on the first build
  // there is none, and the last death and world spawn keep their defaults.
  if (game.driver.published_view) {
    view.attack_bases = game.driver.published_view->attack_bases;
    view.last_death = game.driver.published_view->last_death;
    view.world_spawn = game.driver.published_view->world_spawn;
  } else {
    view.attack_bases = AttackBases{};
  }
  view.armor = game.survival.armor_values;
  view.hand_animation = game.player.hands;
  std::tie(view.using_hand, view.use_value) = published_view::item_use_of(game.player.active_use);
  if (const EffectSlot& night = game.player.effects.slot(EffectSlotId::NightVision); night.effect) {
    view.night_vision = night.effect->duration;
  }
  view.precipitation = game.restores.precipitation;
  if (game.survival.death.state != DeathState::Alive) view.death = game.survival.death;
  view.status_effects = frame_driver::effect_views(game.player);
  view.inventory = game.inventory;
  view.container_lids = game.chests.lids.published;
  view.dropped_items = game.items.snapshot;
  view.falling_blocks = falling_block_views(game.falling, *game.world.world);
  view.experience_orbs = game.orbs.snapshot;
  view.command_feedback = game.messages.command_feedback;
  view.world = game.world.world;
  view.player_view = game.player.view;
  view.game_time = game.driver.game_time;
  view.tick_counter = game.driver.ticks_completed;
  view.change_epoch = game.world.change_epoch;
  // A target with no progress yet publishes no mining stage.
  if (game.player.mining.breaking() && game.player.mining.target && game.player.mining.progress > 0.0f) {
    view.mining =
        MiningView{game.player.mining.target->position, published_view::mining_stage(game.player.mining.progress)};
  }
  // Participation 0 publishes default levels in place of the restored ones, 1 publishes the
  // restored ones, and any other value, or missing levels, leaves the field at its default.
  if (game.restores.weather_participation == 0 && game.restores.weather_levels) {
    view.weather_levels = WeatherLevels{};
  } else if (game.restores.weather_participation == 1 && game.restores.weather_levels) {
    view.weather_levels = game.restores.weather_levels;
  }
  view.placement = game.player.placement;
  view.health_and_food = game.survival.health_and_food;
  view.held_block_kind = game.inventory ? published_view::held_block_kind(*game.inventory) : kNoHeldBlockKind;
  view.experience = game.survival.experience;
  view.underwater_fraction =
      published_view::underwater_fraction(game.player.eyes_in_water != 0, game.player.underwater_counter);
  view.origin = game.world.origin;
  // The whole flag record is copied first, then the two fields the player state owns overwrite it;
  // the other order would lose them.
  view.flags = game.survival.flags;
  view.flags.eyes_in_water = game.player.eyes_in_water;
  view.flags.game_mode = game.player.game_mode;
  game.driver.published_view = Shared<PublishedView>::make(std::move(view));
}

}  // namespace loam
