#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/position.h"
#include "session/blocks/movement/movement_queries.h"
#include "world/loaded.h"
#include "world/movement.h"

namespace loam {

// The scans of one pass by their integer bounds: an open-addressed table, since a tick adds an entry
// for nearly every entity and a node per entry would cost an allocation each.
class PlainSpaceEntries {
 public:
  using Key = std::array<std::int32_t, 6>;

  std::size_t size() const { return count_; }
  void clear();
  // Room for `entries` answers without growing on the way.
  void reserve(std::size_t entries);
  // The remembered answer, or null.
  const bool* find(const Key& key) const;
  // The same, telling `insert` where the answer of a key not found goes.
  const bool* find(const Key& key, std::size_t& slot) const;
  // Remembers the answer of a key that `find` did not know, at the slot it gave.
  void insert(const Key& key, std::size_t slot, bool value);
  // The answer of `key`, false when it is new.
  bool& operator[](const Key& key);

 private:
  // Plain data, so that a new table is zeroed in one go.
  struct Slot {
    Key key;
    bool used;
    bool value;
  };
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::size_t index_of(const Key& key) const;
  void grow(std::size_t capacity);

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t count_ = 0;
};

// The grown swept boxes already scanned in this pass, by their integer bounds (x0, y0, z0, x1, y1,
// z1), with whether every cell was plain. The caller owns it and clears it each tick.
struct PlainSpaceCache {
  static constexpr std::size_t kMaxEntries = 4096;
  PlainSpaceEntries entries;
  // entity reads: what each block state id of `registry` is, learnt as met (0 not yet known). A
  // registry only grows, so its ids keep their meaning however blocks change.
  std::vector<std::uint8_t> state_kinds;
  std::uint64_t registry = 0;
};

namespace plain_space {

// The most cells a grown swept box may hold to be scanned.
inline constexpr std::int64_t kMaxCells = 4096;

// Whether a block state is air or plain full-cube terrain.
bool is_plain_block(const BlockState& state, const BlockTraits& traits);

// Whether the box swept by `motion` and grown by one block touches only air and plain terrain, and
// the box itself is in air. False only means that openness was not shown. Positions are relative to
// `origin`; the build height [min_y, max_y) is absolute.
bool is_open_plain_space(PlainSpaceCache& cache, const LoadedWorld& world, const IVec3& origin, std::int32_t min_y,
                         std::int32_t max_y, const Aabb& box, const DVec3& motion);
// The same through the caller's cursor of the world.
bool is_open_plain_space(PlainSpaceCache& cache, BlockCursor& cursor, const IVec3& origin, std::int32_t min_y,
                         std::int32_t max_y, const Aabb& box, const DVec3& motion);

}  // namespace plain_space
}  // namespace loam
