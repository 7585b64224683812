#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "session/entities/published_view.h"
#include "session/game/state/gamemode_command.h"
#include "session/game/state/weather_command.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/residency/tick_queues.h"

namespace loam {

struct LoadedGame;
struct PlayerState;

struct TimeCommand;

// What the player asks of a game state between two ticks. Both game states take the same kinds.
enum class InputKind : std::uint8_t {
  SetGameMode = 0,
  SetWeather = 1,
  TimeCommand = 2,
  ShowSeed = 3,
  Respawn = 4,
  Movement = 5,
  KeyStates = 6,
  SneakState = 7,
  Look = 8,
  SelectBlockKind = 9,
  SelectHotbarSlot = 10,
  FlyingSpeed = 11,
  ToggleInventory = 12,
  ClickSlot = 13,
  ShiftClickSlot = 14,
  DragSlots = 15,
  RecipeBookSettings = 16,
  PlaceRecipe = 17,
  SwapOffhand = 18,
  NumberKeySwap = 19,
  DropSelected = 20,
  DropFromSlot = 21,
  DropCarried = 22,
  PickBlock = 23,
  Attack = 24,
  StopBreaking = 25,
  StopUsing = 26,
  UseButtonState = 27,
  Use = 28,
};

inline constexpr std::uint8_t kInputKindCount = 29;

// The payload of each kind that has one. Every payload starts with the kind so that the record is one
// union of them with the kind read through any member; fields follow in the kind's order.
namespace input {

struct GameMode {
  static constexpr InputKind kKind = InputKind::SetGameMode;
  InputKind kind = kKind;
  loam::GameMode mode = loam::GameMode::Survival;
};
struct Weather {
  static constexpr InputKind kKind = InputKind::SetWeather;
  InputKind kind = kKind;
  std::uint32_t has_duration = 0;
  std::int32_t duration = 0;
  WeatherKind weather = WeatherKind::Clear;
};
struct Time {
  static constexpr InputKind kKind = InputKind::TimeCommand;
  InputKind kind = kKind;
  Shared<TimeCommand> command;
};
struct Movement {
  static constexpr InputKind kKind = InputKind::Movement;
  InputKind kind = kKind;
  std::uint8_t jump = 0;
  float forward = 0.0f;
  float sideways = 0.0f;
};
struct KeyStates {
  static constexpr InputKind kKind = InputKind::KeyStates;
  InputKind kind = kKind;
  std::uint8_t sprint = 0;
  std::uint8_t backward = 0;
};
struct Sneak {
  static constexpr InputKind kKind = InputKind::SneakState;
  InputKind kind = kKind;
  std::uint8_t sneak = 0;
};
struct Look {
  static constexpr InputKind kKind = InputKind::Look;
  InputKind kind = kKind;
  float yaw_change = 0.0f;
  float pitch_change = 0.0f;
};
struct SelectBlockKind {
  static constexpr InputKind kKind = InputKind::SelectBlockKind;
  InputKind kind = kKind;
  std::uint32_t block_kind = 0;
};
struct SelectHotbarSlot {
  static constexpr InputKind kKind = InputKind::SelectHotbarSlot;
  InputKind kind = kKind;
  std::uint8_t slot = 0;
};
struct FlyingSpeed {
  static constexpr InputKind kKind = InputKind::FlyingSpeed;
  InputKind kind = kKind;
  std::int32_t steps = 0;
};
struct ClickSlot {
  static constexpr InputKind kKind = InputKind::ClickSlot;
  InputKind kind = kKind;
  std::uint8_t slot_kind = 0;
  std::uint8_t slot_index = 0;
  std::uint8_t button = 0;
};
struct ShiftClickSlot {
  static constexpr InputKind kKind = InputKind::ShiftClickSlot;
  InputKind kind = kKind;
  std::uint8_t slot_kind = 0;
  std::uint8_t slot_index = 0;
};
struct DragSlots {
  static constexpr InputKind kKind = InputKind::DragSlots;
  InputKind kind = kKind;
  DragPhase phase = DragPhase::Start;
  std::uint8_t slot_kind = 0;
  std::uint8_t slot_index = 0;
  std::uint8_t button = 0;
  std::uint8_t flag = 0;
};
struct RecipeBookSettings {
  static constexpr InputKind kKind = InputKind::RecipeBookSettings;
  InputKind kind = kKind;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};
struct PlaceRecipe {
  static constexpr InputKind kKind = InputKind::PlaceRecipe;
  InputKind kind = kKind;
  std::uint8_t shift = 0;
  std::uint64_t recipe_index = 0;
};
struct NumberKeySwap {
  static constexpr InputKind kKind = InputKind::NumberKeySwap;
  InputKind kind = kKind;
  std::uint8_t slot_kind = 0;
  std::uint8_t slot_index = 0;
  std::uint8_t hotbar_index = 0;
  std::uint8_t offhand = 0;
};
struct DropSelected {
  static constexpr InputKind kKind = InputKind::DropSelected;
  InputKind kind = kKind;
  std::uint8_t whole_stack = 0;
  // Only 1 takes the whole stack; any other value drops one item, in both games.
  bool whole() const { return whole_stack == 1; }
};
struct DropFromSlot {
  static constexpr InputKind kKind = InputKind::DropFromSlot;
  InputKind kind = kKind;
  std::uint8_t slot_kind = 0;
  std::uint8_t slot_index = 0;
  std::uint8_t whole_stack = 0;
};
struct DropCarried {
  static constexpr InputKind kKind = InputKind::DropCarried;
  InputKind kind = kKind;
  std::uint8_t one_item = 0;  // the mouse button: 1 drops one item, any other value the whole stack
  bool whole() const { return (one_item ^ 1) != 0; }
};
struct UseButtonState {
  static constexpr InputKind kKind = InputKind::UseButtonState;
  InputKind kind = kKind;
  std::uint8_t held = 0;
};

}  // namespace input

// One input record: a fixed 16 bytes copied by value, the kind byte first and the kind's payload
// after it. Only the time command owns anything (a shared handle), released exactly once when the
// record holding it goes.
class PlayerInput {
 public:
  // A kind without payload (3, 4, 12, 18, 23 to 26, 28).
  explicit PlayerInput(InputKind kind);
  template <typename Payload>
  requires(!std::is_same_v<Payload, input::Time> && std::is_same_v<decltype(Payload::kKind), const InputKind>)
      PlayerInput(const Payload& payload) {  // NOLINT(google-explicit-constructor): a payload is a record
    static_assert(sizeof(Payload) <= kSize && alignof(Payload) <= kAlign && std::is_trivially_copyable_v<Payload>);
    std::memset(bytes_, 0, kSize);
    Payload* stored = new (bytes_) Payload(payload);
    stored->kind = Payload::kKind;  // the kind always names the payload, however it was written
  }
  explicit PlayerInput(Shared<TimeCommand> command);

  PlayerInput(const PlayerInput& other);
  PlayerInput(PlayerInput&& other) noexcept;
  PlayerInput& operator=(const PlayerInput& other);
  PlayerInput& operator=(PlayerInput&& other) noexcept;
  ~PlayerInput();

  InputKind kind() const {
    InputKind k;
    std::memcpy(&k, bytes_, 1);
    return k;
  }

  // The payload when the record is of its kind, else null.
  template <typename Payload>
  const Payload* get() const {
    if (kind() != Payload::kKind) return nullptr;
    return std::launder(reinterpret_cast<const Payload*>(bytes_));
  }

 private:
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kAlign = 8;

  input::Time* time() { return std::launder(reinterpret_cast<input::Time*>(bytes_)); }
  const input::Time* time() const { return std::launder(reinterpret_cast<const input::Time*>(bytes_)); }
  void destroy() noexcept;
  void copy_from(const PlayerInput& other);
  void move_from(PlayerInput&& other) noexcept;

  alignas(kAlign) std::byte bytes_[kSize];
};

static_assert(sizeof(PlayerInput) == 16);

// A frame's wall-clock time, or the time not yet turned into ticks.
struct FrameDuration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;  // below 1,000,000,000

  friend bool operator==(const FrameDuration&, const FrameDuration&) = default;
};

inline constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
inline constexpr std::uint32_t kTickNanos = 50'000'000;
inline constexpr std::uint32_t kMaxTicksPerFrame = 5;

namespace frame_driver {

// accumulator + elapsed, nanoseconds carried; an overflow of the seconds saturates to the largest
// duration, which then stays.
FrameDuration add_saturating(FrameDuration accumulator, FrameDuration elapsed);
bool holds_a_tick(const FrameDuration& accumulator);
// accumulator - 50 ms; the accumulator must hold a tick.
FrameDuration take_a_tick(FrameDuration accumulator);

// Builds a whole new view from the game state, keeping the attack bases, the last-death location
// and the world spawn of the current one.
void rebuild_published_view(LoadedGame& game);

// The published list of the player's effects: one entry for every occupied slot, the sixteen first
// and the breathing effects after them.
Shared<std::vector<EffectView>> effect_views(const PlayerState& player);

}  // namespace frame_driver

// What both games keep to turn frames into ticks: the time not yet run, the ticks run, the inputs
// waiting for the next tick and the view the client reads.
struct FrameDriver {
  FrameDuration accumulator;
  std::uint64_t ticks_completed = 0;
  RingQueue<PlayerInput> input_ring;
  Shared<PublishedView> published_view;
};

// The saved world's frame driver: beside the shared part, the flag that a tick is running, which
// the clock of its scheduled ticks reads, and the game time its save restores.
struct DriverState : FrameDriver {
  std::uint8_t in_tick = 0;
  std::int64_t game_time = 0;
};

namespace frame_driver {

// The clock scheduled ticks fall due by: the completed ticks, one more while a tick runs.
TickClock tick_clock(const DriverState& driver);

// The renderer's interpolation fraction: the time not yet run as a share of a tick, at most 1.
float partial_tick(const FrameDriver& driver);

// Adds the frame's time and runs `tick` once for each whole tick it holds, at most five; the rest is
// left for later frames, however large. True when a tick ran, so the caller publishes a new view.
template <typename Tick>
bool run_ticks(FrameDriver& driver, FrameDuration elapsed, Tick&& tick) {
  driver.accumulator = add_saturating(driver.accumulator, elapsed);
  std::uint32_t ran = 0;
  while (ran < kMaxTicksPerFrame && holds_a_tick(driver.accumulator)) {
    driver.accumulator = take_a_tick(driver.accumulator);
    tick();
    ++ran;
  }
  return ran != 0;
}

}  // namespace frame_driver

}  // namespace loam
