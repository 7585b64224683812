/*
 * Keeps, for each chunk with scheduled ticks, the tick at which to look at it next, in an
 * open-addressing table with linear probing. Deletion closes the gap by shifting entries back, so
 * a probe may stop at the first empty slot. Key 0, the chunk {0, 0}, lives in its own fields but
 * is included in the count. take_due_chunks compares the entries with the containers, and a chunk
 * it reports leaves the index until it is inserted again.
 */
#include "session/residency/tick_index.h"

#include <utility>

#include "core/error.h"
#include "session/residency/chunk_ticks.h"
#include "world/loaded.h"

namespace loam {

std::uint64_t TickIndex::key_of(std::int32_t chunk_x, std::int32_t chunk_z) {
  // Going through uint32 first stops a negative x from spreading its sign into the half that holds
  // z: {-1, 0} becomes 0x00000000ffffffff.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(chunk_z)) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(chunk_x));
}

ChunkPos TickIndex::chunk_of_key(std::uint64_t key) {
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(key)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32))};
}

// The mask must be the slot count minus one, with the count a power of two. The shifts fold high
// bits, where z has its effect, into the low ones that are kept.
std::size_t TickIndex::home_slot(std::uint64_t key, std::size_t mask) {
  const std::uint64_t m = key * 0x9e3779b97f4a7c15ull;
  const std::uint64_t h = m ^ (m >> 32);
  return static_cast<std::size_t>((h ^ (h >> 16)) & mask);
}

std::optional<std::size_t> TickIndex::find(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends only because the growth rule in insert leaves some slots empty.
  for (std::size_t i = home_slot(key, mask); slots_[i].tag == SlotTag::Occupied; i = (i + 1) & mask) {
    if (slots_[i].key == key) return i;
  }
  return std::nullopt;
}

std::optional<std::int64_t> TickIndex::get(std::int32_t chunk_x, std::int32_t chunk_z) const {
  const std::uint64_t key = key_of(chunk_x, chunk_z);
  if (key == 0) return zero_present_ ? std::optional{zero_value_} : std::nullopt;
  if (const auto slot = find(key)) return slots_[*slot].value;
  return std::nullopt;
}

void TickIndex::insert(std::int32_t chunk_x, std::int32_t chunk_z, std::int64_t due) {
  const std::uint64_t key = key_of(chunk_x, chunk_z);
  const std::uint64_t before = count_;
  if (key == 0) {
    const bool was_present = zero_present_;
    zero_present_ = true;
    zero_value_ = due;
    if (was_present) return;
  } else {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home_slot(key, mask);
    while (slots_[i].tag == SlotTag::Occupied && slots_[i].key != key) i = (i + 1) & mask;
    if (slots_[i].tag == SlotTag::Occupied) {
      // The new value wins even if it is later than the old one.
      slots_[i].value = due;
      return;
    }
    slots_[i] = Slot{SlotTag::Occupied, key, due};
  }
  count_ = before + 1;
  // Tests the count before this insert: with 32 slots, the 25th entry is placed first and then the
  // table doubles.
  if (before >= (3 * slots_.size()) >> 2) resize(slots_.size() * 2);
}

bool TickIndex::remove(std::int32_t chunk_x, std::int32_t chunk_z) {
  const std::uint64_t key = key_of(chunk_x, chunk_z);
  if (key == 0) {
    if (!zero_present_) return false;
    zero_present_ = false;
  } else {
    const std::optional<std::size_t> slot = find(key);
    if (!slot) return false;
    delete_slot(*slot, nullptr);
  }
  --count_;
  // Shrinking at 3/16 but growing at 3/4 keeps the size from flipping back and forth around one
  // limit.
  if (slots_.size() > kMinSlots && count_ < (3 * slots_.size()) >> 4) resize(slots_.size() / 2);
  return true;
}

void TickIndex::resize(std::size_t slot_count) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
  const std::size_t mask = slot_count - 1;
  for (std::size_t n = old.size(); n-- > 0;) {
    if (old[n].tag != SlotTag::Occupied) continue;
    std::size_t i = home_slot(old[n].key, mask);
    while (slots_[i].tag == SlotTag::Occupied) i = (i + 1) & mask;
    slots_[i] = old[n];
  }
}

// Empties a slot and moves later entries of the run into the hole, so that none is cut off from
// its home slot. Keys that move from the low end of the table across to the high end are added to
// moved, if given.
void TickIndex::delete_slot(std::size_t hole, std::vector<std::uint64_t>* moved) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t h = hole;
  for (std::size_t j = (h + 1) & mask; slots_[j].tag == SlotTag::Occupied; j = (j + 1) & mask) {
    const std::size_t home = home_slot(slots_[j].key, mask);
    // An entry may fill the hole only if its home does not lie after the hole and up to its own
    // slot, counted around the end. With the hole at 5 and the entry at 7, home 4 may move but
    // home 6 may not, since a probe from 6 would never reach 5.
    const bool movable = h <= j ? (home <= h || home > j) : (home <= h && home > j);
    if (!movable) continue;
    if (moved && j < h) moved->push_back(slots_[j].key);
    slots_[h] = slots_[j];
    h = j;
  }
  slots_[h] = Slot{};
}

namespace {

enum class Visit : std::uint8_t { Stay, Update, Remove, Take };

bool chunk_full(const LoadedWorld& world, ChunkPos pos) {
  const auto it = world.chunks.find(pos);
  return it != world.chunks.end() && it->second->status == "voxelmoor:full";
}

}  // namespace

std::vector<ChunkPos> TickIndex::take_due_chunks(std::int64_t now, const std::map<ChunkPos, ChunkTicks>& containers,
                                                 const LoadedWorld& world) {
  std::vector<ChunkPos> due;
  const std::uint64_t total = count_;
  std::uint64_t visited = 0;
  std::int64_t corrected = 0;
  const auto judge = [&](std::uint64_t key, std::int64_t value) {
    // The container is not consulted here, so a value later than its real head delays the chunk.
    // Whoever adds an earlier tick must insert it.
    if (value > now) return Visit::Stay;
    const ChunkPos pos = chunk_of_key(key);
    const auto it = containers.find(pos);
    if (it == containers.end() || it->second.empty()) return Visit::Remove;
    if (it->second.head()->due > now) {
      corrected = it->second.head()->due;
      return Visit::Update;
    }
    // The entry stays due, so the chunk is reported by the first call that finds it full.
    if (!chunk_full(world, pos)) return Visit::Stay;
    due.push_back(pos);
    return Visit::Take;
  };

  if (zero_present_ && visited < total) {
    ++visited;
    const Visit v = judge(0, zero_value_);
    if (v == Visit::Update) zero_value_ = corrected;
    if (v == Visit::Remove || v == Visit::Take) {
      zero_present_ = false;
      --count_;
    }
  }
  std::vector<std::uint64_t> moved;
  // Going down, a deletion normally shifts in only entries already seen, except those that wrap
  // from the low end, which are collected in moved.
  for (std::size_t i = slots_.size(); i-- > 0 && visited < total;) {
    if (slots_[i].tag != SlotTag::Occupied) continue;
    ++visited;
    const Visit v = judge(slots_[i].key, slots_[i].value);
    if (v == Visit::Update) slots_[i].value = corrected;
    if (v == Visit::Remove || v == Visit::Take) {
      // Calls delete_slot rather than remove, because a resize would rearrange the slots under
      // this walk.
      delete_slot(i, &moved);
      --count_;
    }
  }
  for (std::size_t n = 0; n < moved.size() && visited < total; ++n) {
    ++visited;
    // Looked up by key, as later deletions may have shifted the entry again and remove below may
    // shrink the table.
    const std::optional<std::size_t> slot = find(moved[n]);
    if (!slot) fatal("iterator entry is present");
    const Visit v = judge(moved[n], slots_[*slot].value);
    if (v == Visit::Update) slots_[*slot].value = corrected;
    if (v == Visit::Remove || v == Visit::Take) {
      const ChunkPos pos = chunk_of_key(moved[n]);
      remove(pos.x, pos.z);
    }
  }
  return due;
}

}  // namespace loam
