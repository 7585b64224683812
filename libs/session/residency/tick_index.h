#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/position.h"

namespace loam {

class ChunkTicks;
struct LoadedWorld;

// Chunk to the due time of its container's earliest tick: an open-addressing table with linear
// probing and a fixed hash, so that its walks are deterministic. A value may be earlier than the
// head (stale) but never later. Chunk (0, 0), key 0, lives beside the slots.
class TickIndex {
 public:
  enum class SlotTag : std::uint64_t { Empty = 0, Occupied = 1 };
  struct Slot {
    SlotTag tag = SlotTag::Empty;
    std::uint64_t key = 0;
    std::int64_t value = 0;
  };

  static constexpr std::size_t kMinSlots = 32;

  TickIndex() : slots_(kMinSlots) {}

  static std::uint64_t key_of(std::int32_t chunk_x, std::int32_t chunk_z);
  static ChunkPos chunk_of_key(std::uint64_t key);
  static std::size_t home_slot(std::uint64_t key, std::size_t mask);

  void insert(std::int32_t chunk_x, std::int32_t chunk_z, std::int64_t due);
  bool remove(std::int32_t chunk_x, std::int32_t chunk_z);
  void resize(std::size_t slot_count);
  // Backward-shift deletion of the occupied slot `hole`; entries that move from the low end of the
  // table across its end get their keys appended to `moved`.
  void delete_slot(std::size_t hole, std::vector<std::uint64_t>* moved);
  // Removes and returns the chunks whose containers have due heads in full chunks, correcting
  // stale entries on the way.
  std::vector<ChunkPos> take_due_chunks(std::int64_t now, const std::map<ChunkPos, ChunkTicks>& containers,
                                        const LoadedWorld& world);

  std::optional<std::int64_t> get(std::int32_t chunk_x, std::int32_t chunk_z) const;
  std::uint64_t count() const { return count_; }
  std::size_t slot_count() const { return slots_.size(); }
  const std::vector<Slot>& slots() const { return slots_; }

 private:
  // The slot holding `key`, or none.
  std::optional<std::size_t> find(std::uint64_t key) const;

  bool zero_present_ = false;
  std::int64_t zero_value_ = 0;
  std::vector<Slot> slots_;
  std::uint64_t count_ = 0;
};

}  // namespace loam
