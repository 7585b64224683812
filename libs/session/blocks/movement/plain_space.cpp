/*
 * Decides whether a moving box is in open air with nothing but plain blocks around it.
 * is_open_plain_space grows the swept box by one block, looks its integer bounds up in
 * PlainSpaceEntries, and scans the cells through CellReader when no answer is remembered; if they
 * are plain, the box itself is tested for air. CellReader gets ids from the BlockCursor and turns
 * them into kind bits kept in the cache. Remembered answers hold only while world, origin and
 * build height stay the same, as the key contains none of them.
 */
#include "session/blocks/movement/plain_space.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "core/saturating.h"
#include "world/block_traits.h"

namespace loam {

void PlainSpaceEntries::clear() {
  for (Slot& slot : slots_) slot.used = false;
  count_ = 0;
}

void PlainSpaceEntries::reserve(std::size_t entries) {
  std::size_t capacity = std::max<std::size_t>(16, slots_.size());
  while (capacity < entries * 2) capacity *= 2;
  if (capacity > slots_.size()) grow(capacity);
}

// Probes linearly from the mixed hash and gives the key's slot, or the free one where it belongs.
// The table must not be empty, for the mask, and must have a free slot, or the search for a
// missing key would not end.
std::size_t PlainSpaceEntries::index_of(const Key& key) const {
  std::uint64_t h = 0;
  for (const std::int32_t v : key) h = (h ^ static_cast<std::uint32_t>(v)) * 0x9E3779B97F4A7C15ULL;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h ^ (h >> 29)) & mask;
  while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

const bool* PlainSpaceEntries::find(const Key& key) const {
  if (count_ == 0) return nullptr;
  const Slot& slot = slots_[index_of(key)];
  return slot.used ? &slot.value : nullptr;
}

const bool* PlainSpaceEntries::find(const Key& key, std::size_t& slot) const {
  if (slots_.empty()) {
    slot = kNoSlot;
    return nullptr;
  }
  slot = index_of(key);
  return slots_[slot].used ? &slots_[slot].value : nullptr;
}

// The slot is good only while the table has not changed since `find` gave it. When one more entry
// would pass half full, the work goes to operator[], which grows the table and finds a new place.
void PlainSpaceEntries::insert(const Key& key, std::size_t slot, bool value) {
  if (slot == kNoSlot || (count_ + 1) * 2 > slots_.size()) {
    (*this)[key] = value;
    return;
  }
  slots_[slot] = Slot{key, true, value};
  ++count_;
}

bool& PlainSpaceEntries::operator[](const Key& key) {
  // With 16 slots the ninth entry makes 18 > 16 and grows the table to 32. Growth moves the slots,
  // so a reference returned earlier is then dead.
  if ((count_ + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
  Slot& slot = slots_[index_of(key)];
  if (!slot.used) {
    slot = Slot{key, true, false};
    ++count_;
  }
  return slot.value;
}

void PlainSpaceEntries::grow(std::size_t capacity) {
  // The new table must be in place before the loop, since index_of searches slots_.
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
  for (const Slot& slot : old) {
    if (slot.used) slots_[index_of(slot.key)] = slot;
  }
}

}  // namespace loam

namespace loam::plain_space {
namespace {

constexpr std::string_view kPlainNames[] = {
    "voxelmoor:air",
    "voxelmoor:cave_air",
    "voxelmoor:void_air",
    "voxelmoor:dirt",
    "voxelmoor:coarse_dirt",
    "voxelmoor:grass_block",
    "voxelmoor:clay",
    "voxelmoor:sand",
    "voxelmoor:red_sand",
    "voxelmoor:gravel",
    "voxelmoor:stone",
    "voxelmoor:cobblestone",
    "voxelmoor:granite",
    "voxelmoor:diorite",
    "voxelmoor:andesite",
    "voxelmoor:polished_granite",
    "voxelmoor:polished_diorite",
    "voxelmoor:polished_andesite",
    "voxelmoor:sandstone",
    "voxelmoor:red_sandstone",
    "voxelmoor:stone_bricks",
    "voxelmoor:mossy_stone_bricks",
    "voxelmoor:cracked_stone_bricks",
    "voxelmoor:end_stone",
    "voxelmoor:netherrack",
    "voxelmoor:oak_planks",
    "voxelmoor:spruce_planks",
};

// Trims the box so that merely touching a cell does not count: a top at exactly 65.0 ends in cell
// 64.
constexpr double kInset = 1e-7;

// kKnown tells a state learnt to be neither plain nor air, stored as 1, from one not yet learnt,
// stored as 0.
constexpr std::uint8_t kKnown = 1, kPlain = 2, kAir = 4;

// Reads cells of one scan through a cursor; what a state id is comes from the cache's table.
class CellReader {
 public:
  CellReader(PlainSpaceCache& cache, BlockCursor& cursor, const IVec3& origin)
      : cache_(cache), world_(cursor.world()), cursor_(cursor), origin_(origin) {
    if (cache_.registry != world_.block_states.instance()) {
      cache_.state_kinds.clear();
      cache_.registry = world_.block_states.instance();
    }
    // Sized to the registry up front, so that a cell's kind is nearly always one load.
    if (cache_.state_kinds.size() < world_.block_states.size())
      cache_.state_kinds.resize(world_.block_states.size(), 0);
  }

  // Whether every cell of the box from (x0, y0, z0) to (x1, y1, z1), relative to the origin, has all
  // the `wanted` bits. Every cell must have them, so the order is free: a section at a time, which
  // asks the cursor once per section, and along x within it, which runs through memory.
  bool box_has(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::int64_t z0, std::int64_t z1,
               std::uint8_t wanted) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    // An empty range has no failing cell; it comes up when the whole scan lies outside the build
    // height.
    if (x0 > x1 || y0 > y1 || z0 > z1) return true;
    const std::int64_t ax0 = x0 + origin_.x, ax1 = x1 + origin_.x;
    const std::int64_t ay0 = y0 + origin_.y, ay1 = y1 + origin_.y;
    const std::int64_t az0 = z0 + origin_.z, az1 = z1 + origin_.z;
    if (ay0 < lo || ay1 > hi || az0 < lo || az1 > hi || ax0 < lo || ax1 > hi) return false;
    // sy | 15 is the last cell of a section, for negative values too: 60 to 70 is split into 60 to
    // 63 and 64 to 70, and a part starting at -20 ends at -17.
    for (std::int64_t sy = ay0; sy <= ay1; sy = (sy | 15) + 1) {
      const std::int64_t ey = std::min(ay1, sy | 15);
      for (std::int64_t sz = az0; sz <= az1; sz = (sz | 15) + 1) {
        const std::int64_t ez = std::min(az1, sz | 15);
        for (std::int64_t sx = ax0; sx <= ax1; sx = (sx | 15) + 1) {
          const auto count = static_cast<std::size_t>(std::min(ax1, sx | 15) - sx + 1);
          BlockCursor::Read read = BlockCursor::Read::Unloaded;
          // An array of few ids that all have the bits answers for the whole piece at once.
          const auto piece = static_cast<std::size_t>((ey - sy + 1) * (ez - sz + 1)) * count;
          std::span<const BlockStateId> few;
          const BlockStateId* first = cursor_.piece(
              IVec3{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), static_cast<std::int32_t>(sz)}, piece,
              read, few);
          // An unloaded chunk and a section without blocks both fail here, even where the latter
          // would read as air.
          if (first == nullptr) return false;
          // The list covers the whole section array, so an unfit id may lie outside the box and
          // only the cell loop can decide.
          if (!few.empty() &&
              std::ranges::all_of(few, [&](BlockStateId id) { return (kind_of(id) & wanted) == wanted; }))
            continue;
          // The table held in locals: nothing but learning a new kind changes it, and the per-cell
          // test is then a load and a mask.
          const std::uint8_t* kinds = cache_.state_kinds.data();
          std::size_t known = cache_.state_kinds.size();
          // Rows of a section lie 16 ids apart along z and 256 along y.
          for (std::int64_t y = sy; y <= ey; ++y) {
            for (std::int64_t z = sz; z <= ez; ++z) {
              const BlockStateId* row = first + (y - sy) * 256 + (z - sz) * 16;
              for (std::size_t i = 0; i < count; ++i) {
                const BlockStateId id = row[i];
                std::uint8_t kind = id < known ? kinds[id] : 0;
                if (kind == 0) {
                  kind = learn_kind(id);
                  // learn_kind may resize the vector and so move it, hence the pointer and size
                  // are taken anew.
                  kinds = cache_.state_kinds.data();
                  known = cache_.state_kinds.size();
                }
                if ((kind & wanted) != wanted) return false;
              }
            }
          }
        }
      }
    }
    return true;
  }

 private:
  std::uint8_t kind_of(BlockStateId id) {
    const std::vector<std::uint8_t>& kinds = cache_.state_kinds;
    if (id < kinds.size() && kinds[id] != 0) return kinds[id];
    return learn_kind(id);
  }

  // The kind of a state not met before.
  [[gnu::noinline]] std::uint8_t learn_kind(BlockStateId id) {
    std::vector<std::uint8_t>& kinds = cache_.state_kinds;
    const BlockState* state = world_.state(id);
    // A state that cannot be found is not stored and has no bits, so it fails the test.
    if (state == nullptr) return 0;
    std::uint8_t kind = kKnown;
    const BlockTraits traits = world_.traits(id);
    if (is_plain_block(*state, traits)) kind |= kPlain;
    if (traits.has(BlockFlag::Air)) kind |= kAir;
    if (id >= kinds.size()) kinds.resize(std::max<std::size_t>(id + 1, world_.block_states.size()), 0);
    kinds[id] = kind;
    return kind & (kPlain | kAir);
  }

  PlainSpaceCache& cache_;
  const LoadedWorld& world_;
  BlockCursor& cursor_;
  IVec3 origin_;
};

}  // namespace

bool is_plain_block(const BlockState& state, const BlockTraits& traits) {
  if (std::find(std::begin(kPlainNames), std::end(kPlainNames), state.name) == std::end(kPlainNames)) return false;
  // Listed blocks other than grass must have no properties; grass must have `snowy` and nothing
  // else.
  if (!traits.is(NamedBlock::GrassBlock)) return state.properties.empty();
  if (state.properties.size() != 1) return false;
  const auto snowy = state.properties.find("snowy");
  return snowy != state.properties.end() && (snowy->second == "true" || snowy->second == "false");
}

bool is_open_plain_space(PlainSpaceCache& cache, const LoadedWorld& world, const IVec3& origin, std::int32_t min_y,
                         std::int32_t max_y, const Aabb& box, const DVec3& motion) {
  BlockCursor cursor(world);
  return is_open_plain_space(cache, cursor, origin, min_y, max_y, box, motion);
}

bool is_open_plain_space(PlainSpaceCache& cache, BlockCursor& cursor, const IVec3& origin, std::int32_t min_y,
                         std::int32_t max_y, const Aabb& box, const DVec3& motion) {
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(box.min[a]) || !std::isfinite(box.max[a]) || !std::isfinite(motion[a])) return false;
    if (!(box.min[a] <= box.max[a])) return false;
  }
  std::array<std::int32_t, 6> key{};
  std::int64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    // A box from 0.2 to 0.8 moving by 0.5 spans -0.8 to 2.3 once grown, so cells -1 to 2, four of
    // them.
    const double lo = std::min(box.min[a], box.min[a] + motion[a]) - 1.0;
    const double hi = std::max(box.max[a], box.max[a] + motion[a]) + 1.0;
    if (!(lo >= -2147483648.0 && hi <= 2147483647.0)) return false;
    key[a] = saturating_floor<std::int32_t>(lo);
    key[a + 3] = saturating_floor<std::int32_t>(hi);
    cells *= static_cast<std::int64_t>(key[a + 3]) - key[a] + 1;
    // Tested after each axis, so that the product stays at most 4096 times 2^32 and cannot
    // overflow.
    if (cells < 1 || cells > kMaxCells) return false;
  }

  CellReader reader(cache, cursor, origin);
  bool plain = true;
  std::size_t slot = 0;
  if (const bool* cached = cache.entries.find(key, slot)) {
    plain = *cached;
  } else {
    // The build height is absolute and the key relative: with origin.y 64, a range of [-64, 320)
    // becomes cells -128 to 255. Cells outside it are left out and so count as plain.
    const std::int64_t y0 = std::max<std::int64_t>(key[1], std::int64_t{min_y} - origin.y);
    const std::int64_t y1 = std::min<std::int64_t>(key[4], std::int64_t{max_y} - 1 - origin.y);
    plain = reader.box_has(key[0], key[3], y0, y1, key[2], key[5], kPlain);
    // Past the limit answers are still computed, just not remembered.
    if (cache.entries.size() < PlainSpaceCache::kMaxEntries) cache.entries.insert(key, slot, plain);
  }
  if (!plain) return false;

  std::array<std::int32_t, 3> lo{}, hi{};
  for (int a = 0; a < 3; ++a) {
    const double min = box.min[a] + kInset, max = box.max[a] - kInset;
    // A box thinner than twice the inset has no inside left to test.
    if (max < min) return false;
    lo[a] = saturating_floor<std::int32_t>(min);
    hi[a] = saturating_floor<std::int32_t>(max);
  }
  // This answer is not cached, because it depends on the exact box, and different boxes can share
  // one key.
  return reader.box_has(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], kAir);
}

}  // namespace loam::plain_space
