#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "session/items/item_stack.h"

namespace loam {

using EntityUuid = std::array<std::uint8_t, 16>;

// A splash of a dropped item that the client shows as particles; the frame driver makes one of each
// splash event of the item store, stamped with the tick counter.
struct WorldEvent {
  std::uint64_t stamp = 0;
  double x = 0, y = 0, z = 0;     // world coordinates
  double vx = 0, vy = 0, vz = 0;  // the item's motion
  std::uint32_t key = 0;
  std::optional<EntityUuid> source;

  friend bool operator==(const WorldEvent&, const WorldEvent&) = default;
};

// A double-ended queue on one ring buffer that grows when full and never shrinks, so that a queue
// emptied every frame keeps its buffer for the next one. Slots are optional so that a removed record
// releases what it owns at once.
template <typename T>
class RingQueue {
 public:
  RingQueue() = default;
  RingQueue(const RingQueue&) = default;
  RingQueue& operator=(const RingQueue&) = default;
  // A moved buffer leaves its counts behind unless they go with it: the source would keep a length
  // over an empty buffer, and its next push would index modulo zero.
  RingQueue(RingQueue&& other) noexcept
      : slots_(std::move(other.slots_)),
        head_(std::exchange(other.head_, 0)),
        length_(std::exchange(other.length_, 0)) {
    other.slots_.clear();
  }
  RingQueue& operator=(RingQueue&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      other.slots_.clear();
      head_ = std::exchange(other.head_, 0);
      length_ = std::exchange(other.length_, 0);
    }
    return *this;
  }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::size_t capacity() const { return slots_.size(); }

  void push_back(T value) {
    if (length_ == slots_.size()) grow();
    slots_[(head_ + length_) % slots_.size()].emplace(std::move(value));
    ++length_;
  }

  std::optional<T> pop_front() {
    if (length_ == 0) return std::nullopt;
    std::optional<T> out = std::move(slots_[head_]);
    slots_[head_].reset();
    head_ = (head_ + 1) % slots_.size();
    --length_;
    return out;
  }

  const T& operator[](std::size_t i) const { return *slots_[(head_ + i) % slots_.size()]; }
  T& operator[](std::size_t i) { return *slots_[(head_ + i) % slots_.size()]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[length_ - 1]; }

  // Every record, oldest first; the queue is left empty with its buffer.
  std::vector<T> take_all() {
    std::vector<T> out;
    out.reserve(length_);
    for (; length_ != 0; --length_) {
      std::optional<T>& slot = slots_[head_];
      out.push_back(std::move(*slot));
      slot.reset();
      head_ = (head_ + 1) % slots_.size();
    }
    head_ = 0;
    return out;
  }

  // fluids
  std::optional<T> pop_back() {
    if (length_ == 0) return std::nullopt;
    std::optional<T>& slot = slots_[(head_ + length_ - 1) % slots_.size()];
    std::optional<T> out = std::move(slot);
    slot.reset();
    --length_;
    return out;
  }
  void push_front(T value) {
    if (length_ == slots_.size()) grow();
    head_ = (head_ + slots_.size() - 1) % slots_.size();
    slots_[head_].emplace(std::move(value));
    ++length_;
  }

 private:
  void grow() {
    std::vector<std::optional<T>> bigger(slots_.empty() ? 16 : slots_.size() * 2);
    for (std::size_t i = 0; i < length_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<std::optional<T>> slots_;
  std::size_t head_ = 0;
  std::size_t length_ = 0;
};

// Every client queue holds at most this many records, so a client that stops taking them cannot grow
// memory without limit.
inline constexpr std::size_t kEventQueueBound = 4096;

// A `RingQueue` that drops (and releases) its oldest record before an append to a full queue.
template <typename T>
class BoundedQueue {
 public:
  void push(T value) {
    if (ring_.size() >= kEventQueueBound) ring_.pop_front();
    ring_.push_back(std::move(value));
  }
  std::vector<T> take() { return ring_.take_all(); }
  std::size_t size() const { return ring_.size(); }
  bool empty() const { return ring_.empty(); }
  std::size_t capacity() const { return ring_.capacity(); }
  const T& operator[](std::size_t i) const { return ring_[i]; }
  const T& front() const { return ring_.front(); }
  const T& back() const { return ring_.back(); }
  // fluids
  // Appends like `push` and hands back the record it dropped to make room, if any.
  std::optional<T> push_dropping(T value) {
    std::optional<T> dropped;
    if (ring_.size() >= kEventQueueBound) dropped = ring_.pop_front();
    ring_.push_back(std::move(value));
    return dropped;
  }
  // Undoes the last `push_dropping`, restoring the record it dropped.
  void take_back(std::optional<T> dropped) {
    ring_.pop_back();
    if (dropped) ring_.push_front(std::move(*dropped));
  }

 private:
  RingQueue<T> ring_;
};

// A sound id that is either a static text nobody frees or a text the record owns.
class SoundText {
 public:
  SoundText() = default;
  static SoundText fixed(std::string_view static_text) { return SoundText(static_text); }
  static SoundText owned(std::string text) { return SoundText(std::move(text)); }

  std::string_view view() const {
    if (const auto* s = std::get_if<std::string>(&text_)) return *s;
    return std::get<std::string_view>(text_);
  }
  bool is_owned() const { return std::holds_alternative<std::string>(text_); }

 private:
  explicit SoundText(std::string_view s) : text_(s) {}
  explicit SoundText(std::string s) : text_(std::move(s)) {}
  std::variant<std::string_view, std::string> text_;
};

// Which volume a positioned sound plays at; the audio thread reads it from every record the game, the
// particles and the play windows fill, and any other byte plays at the block volume.
enum class PositionedSoundCategory : std::uint8_t { Player = 0, Neutral = 1, Ambient = 2, Block = 3 };

struct SoundRecord {
  SoundText sound;
  float volume = 1.0f;
  float pitch = 1.0f;
  PositionedSoundCategory category = PositionedSoundCategory::Player;
  double x = 0, y = 0, z = 0;  // world coordinates
};

// A sound the game state or its entity store asks for at a position.
struct PositionRecord {
  std::string_view sound;  // static text
  double x = 0, y = 0, z = 0;
  float volume = 1.0f;
  float pitch = 1.0f;
  friend bool operator==(const PositionRecord&, const PositionRecord&) = default;
};

// Who queued a positioned sound; the audio thread reads the number as the request's tag.
enum class PositionSource : std::uint8_t { Game = 0, Entities = 1 };

struct PositionSound {
  PositionSource source = PositionSource::Game;
  PositionRecord record;
};

// Where fire or lava on an entity went out.
struct ExtinguishRecord {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const ExtinguishRecord&, const ExtinguishRecord&) = default;
};

struct ParticleBurst {
  Shared<ItemStack> stack;
  double x = 0, y = 0, z = 0;
  double vx = 0, vy = 0, vz = 0;
  std::uint64_t stamp = 0;
};

struct ButtonSound {
  std::string_view block_id;  // the registry's name
  std::uint64_t tick = 0;
  std::uint64_t sequence = 0;
  IVec3 position;
  std::uint8_t pressed = 0;
};

struct LeverSound {
  std::uint64_t tick = 0;
  std::uint64_t sequence = 0;
  IVec3 position;
  std::uint8_t powered = 0;
};

struct ChestSound {
  double x = 0, y = 0, z = 0;
  std::uint64_t tick = 0;
  std::uint64_t sequence = 0;
  float pitch = 1.0f;
  std::uint8_t kind = 0;
};

struct ContainerOpenSound {
  double x = 0, y = 0, z = 0;
  std::uint64_t sequence = 0;
};

struct ItemUseSound {
  double x = 0, y = 0, z = 0;
  std::uint64_t sequence = 0;
  float volume = 1.0f;
  float pitch = 1.0f;
  std::uint8_t kind = 0;
};

struct LodestoneSound {
  double x = 0, y = 0, z = 0;  // the block centre
  std::uint64_t sequence = 0;
};

// Water poured on lava, lava mixing with water, and water placed from a bucket.
struct BlockEffect {
  std::uint64_t stamp = 0;
  IVec3 position;  // world coordinates
  friend bool operator==(const BlockEffect&, const BlockEffect&) = default;
};

struct HoneySlide {
  double x = 0, y = 0, z = 0;
  std::uint64_t stamp = 0;
  std::uint8_t kind = 0;
};

struct PlantParticle {
  std::uint64_t stamp = 0;
  double x = 0, y = 0, z = 0;
  double spread_x = 0, spread_y = 0, spread_z = 0;
};

struct BubbleParticle {
  std::uint64_t stamp = 0;
  double x = 0, y = 0, z = 0;
  double vx = 0, vy = 0, vz = 0;
};

// The particles a bubble column's top face throws up: the renderer files each kind in its own system.
enum class SurfaceBurst : std::uint8_t { Splash = 0, Bubbles = 1 };

struct BubbleSurface {
  std::uint64_t stamp = 0;
  double x = 0, y = 0, z = 0;
  SurfaceBurst kind = SurfaceBurst::Splash;
};

// use chain and block breaking
// A short grass (0), fern (1) or dead bush (2) washed away by a poured bucket, at world coordinates.
struct WashedPlantEvent {
  std::uint64_t stamp = 0;
  IVec3 position;
  std::uint8_t plant = 0;
  friend bool operator==(const WashedPlantEvent&, const WashedPlantEvent&) = default;
};

// The eighteen client queues of a saved-world game, in the game state's order, and the sequence
// counter that orders the six block-sound queues against each other.
struct EventQueues {
  // Out of line: compiled once rather than in every file that holds one.
  EventQueues();
  ~EventQueues();
  EventQueues(EventQueues&&) noexcept;
  EventQueues& operator=(EventQueues&&) noexcept;

  BoundedQueue<PositionSound> position_sounds;
  BoundedQueue<ExtinguishRecord> extinguish_sounds;
  BoundedQueue<SoundRecord> sound_events;
  BoundedQueue<WorldEvent> world_events;
  BoundedQueue<ParticleBurst> particle_bursts;
  BoundedQueue<ButtonSound> button_sounds;
  BoundedQueue<LeverSound> lever_sounds;
  BoundedQueue<ChestSound> chest_sounds;
  BoundedQueue<ContainerOpenSound> container_open_sounds;
  BoundedQueue<ItemUseSound> item_use_sounds;
  BoundedQueue<LodestoneSound> lodestone_sounds;
  BoundedQueue<BlockEffect> water_extinguish;
  BoundedQueue<BlockEffect> lava_mix;
  BoundedQueue<BlockEffect> fluid_placement;
  BoundedQueue<HoneySlide> honey_slides;
  BoundedQueue<PlantParticle> plant_particles;
  BoundedQueue<BubbleParticle> bubble_particles;
  BoundedQueue<BubbleSurface> bubble_surfaces;

  std::uint64_t event_serial = 0;
  // use chain and block breaking
  BoundedQueue<WashedPlantEvent> washed_plants;

  // The sequence number for the next block-sound record.
  std::uint64_t next_serial() { return event_serial++; }
};

// The per-tick lists that the queue transfers empty after every tick.
struct TickOutputs {
  std::vector<PositionRecord> positions;
  std::vector<PositionRecord> entity_positions;
  std::vector<ExtinguishRecord> extinguishes;
  std::vector<ExtinguishRecord> entity_extinguishes;
  std::vector<SoundRecord> sounds;
};

namespace bounded_sound_queue {

void push_owned(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position, std::string sound,
                float volume, float pitch);
void push_static(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position, std::string_view static_sound,
                 float volume, float pitch);

}  // namespace bounded_sound_queue

// The three transfers the drivers run after every tick, in this order; each empties its lists.
void transfer_position_records(BoundedQueue<PositionSound>& queue, std::vector<PositionRecord>& own,
                               std::vector<PositionRecord>& entities);
void transfer_extinguish_records(BoundedQueue<ExtinguishRecord>& queue, std::vector<ExtinguishRecord>& own,
                                 std::vector<ExtinguishRecord>& entities);
void transfer_sound_records(BoundedQueue<SoundRecord>& queue, std::vector<SoundRecord>& own);

// One entry of a sound triple: a sound, a gap that is skipped, or the end of the list.
struct SoundTripleEntry {
  enum class Kind : std::uint8_t { Sound = 0, Absent = 1, End = 2 };
  Kind kind = Kind::Absent;
  std::string_view sound;  // static text
  float volume = 1.0f;
  float pitch = 1.0f;
};

void queue_sound_triple(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position,
                        std::span<const SoundTripleEntry, 3> entries);

namespace particle_event_queue {

void push(BoundedQueue<ParticleBurst>& queue, Shared<ItemStack> stack, const std::array<double, 3>& position,
          const std::array<double, 3>& velocity, std::uint64_t stamp);

}  // namespace particle_event_queue

// The stamp of records made during a tick for the client's next frame: the tick counter plus 1,
// held at the largest value.
constexpr std::uint64_t next_tick_stamp(std::uint64_t ticks_completed) {
  return ticks_completed == UINT64_MAX ? UINT64_MAX : ticks_completed + 1;
}

}  // namespace loam
