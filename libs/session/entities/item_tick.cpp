/*
 * Runs one tick for the dropped items of a store. tick_items walks the list by index and takes
 * each item through fluids, burning, motion, contacts, merging, ageing and pickup; both public
 * tick functions end there, and the Variant they pass decides whether fluids, rain and bounces are
 * asked of the world. ItemTick holds marks parallel to the list, so an item that burns, merges,
 * despawns or is picked up is flagged, skipped from then on and erased at the end. Indexes thus
 * stay steady for the marks, the column grid and the merge search, which all name items by index.
 */
#include "session/entities/item_tick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/saturating.h"
#include "gamedata/enchantments/damage_types.h"
#include "session/entities/entity_tick_stages.h"
#include "session/entities/item_drops.h"
#include "session/entities/movement_attributes.h"
#include "session/entities/orbs.h"
#include "session/entities/resident_lookup.h"
#include "session/items/damage_resistance.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// Widened from float on purpose: 0.3f as a double is not the double 0.3, and the pickup box edges
// are compared in double.
constexpr double kWidened03 = static_cast<double>(0.3f);
constexpr double kAirFriction = static_cast<double>(0.98f);
constexpr double kDefaultGroundFriction = 0.5880000591278076;
constexpr double kWaterDrag = static_cast<double>(0.99f);
constexpr double kLavaDrag = static_cast<double>(0.95f);
// Added to the vertical speed per tick in deep fluid, in place of gravity, while that speed is
// below kFluidRiseCap.
constexpr double kFluidRise = 0.0005000000237487257;
constexpr double kFluidRiseCap = 0.05999999865889549;
constexpr double kDeepFluid = static_cast<double>(0.1f);
// Serves two tests with different units: the squared horizontal speed below which a grounded item
// may rest, and the gap between wanted and actual movement that counts as a collision.
constexpr double kStillSpeed = 9.999999747378752e-6;
constexpr double kSplashWeight = static_cast<double>(0.2f);
constexpr double kLavaPushFast = 0.007;
constexpr double kLavaPushSlow = 0.0023333333333333335;
constexpr double kWaterPush = 0.014;

constexpr std::string_view kInFire = "voxelmoor:in_fire";
constexpr std::string_view kOnFire = "voxelmoor:on_fire";
constexpr std::string_view kLava = "voxelmoor:lava";
constexpr std::string_view kBypassesInvulnerability = "voxelmoor:bypasses_invulnerability";

// The subtraction is done in float and the cast saturates, so an extreme result clamps instead of
// overflowing the integer.
std::int32_t health_after(std::int32_t health, float amount) {
  return saturating_cast<std::int32_t>(static_cast<float>(health) - amount);
}

// A box 0.25 wide and high, standing on the position and relative to the origin: x 100.5 with
// origin 96 spans 4.375 to 4.625. Boxes passed to the world or compared with the pickup box must
// share that origin.
Aabb item_box(const DVec3& p, const IVec3& o) {
  const double x = p[0] - o.x, y = p[1] - o.y, z = p[2] - o.z;
  return Aabb{{x - 0.125, y, z - 0.125}, {x + 0.125, y + 0.25, z + 0.125}};
}

// Water pushes first and lava works on the motion water has already changed, so swapping the two
// calls could change the result.
DVec3 push_fluids(const DVec3& motion, const EntityFluids& f, double lava_strength) {
  DVec3 v = movement::apply_fluid_push(f.water, motion, kWaterPush);
  return movement::apply_fluid_push(f.lava, v, lava_strength);
}

struct ColumnKey {
  std::int64_t x = 0;
  std::int64_t z = 0;
  friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
};

// The items of each column, as lists threaded through per-item links, found through an
// open-addressed table of the columns met in the tick: building it for thousands of items costs no
// allocation per column, and a column that empties keeps its slot with an empty list.
class ColumnGrid {
 public:
  // Needs the full item count up front: links are indexed by item and are not resized later.
  explicit ColumnGrid(std::size_t items) : links_(items) {}

  // Puts the item in the column, out of the one it was in.
  void place(std::size_t item, const ColumnKey& column) {
    // Unlinking first lets a caller place an item again without knowing where it was. It also has
    // to happen before the link's column is overwritten, because remove finds the old list through
    // it.
    remove(item);
    Link& link = links_[item];
    link.linked = true;
    link.column = column;
    link.previous = kNone;
    // Taken after remove and used before any further lookup, since head_of may grow the table and
    // leave older Head references dangling. The link reference survives that, as links_ does not
    // move.
    Head& head = head_of(column);
    link.next = head.first;
    if (head.first != kNone) links_[head.first].previous = item;
    head.first = item;
  }

  void remove(std::size_t item) {
    Link& link = links_[item];
    // Makes removal of an item that was not placed, or was already removed, do nothing.
    if (!link.linked) return;
    link.linked = false;
    if (link.previous != kNone) {
      links_[link.previous].next = link.next;
    } else {
      // No previous item means this one was first in its list, so the head moves on. The slot
      // stays used even if the list is now empty; freeing it would cut the probe path to columns
      // stored behind it.
      head_of(link.column).first = link.next;
    }
    if (link.next != kNone) links_[link.next].previous = link.previous;
  }

  // Appends the items of a column to `out`, in no particular order.
  void append(const ColumnKey& column, std::vector<std::size_t>& out) const {
    // With no slots the mask would wrap to the largest value and the loop would read outside the
    // table.
    if (heads_.empty()) return;
    const std::size_t mask = heads_.size() - 1;
    // The probe stops at the first unused slot, which exists because the table is at most half
    // full. A column not yet met adds nothing and, unlike in head_of, claims no slot.
    for (std::size_t i = slot_of(column) & mask; heads_[i].used; i = (i + 1) & mask) {
      if (heads_[i].column != column) continue;
      for (std::size_t k = heads_[i].first; k != kNone; k = links_[k].next) out.push_back(k);
      return;
    }
  }

 private:
  // Marks the end of a list; no item can have this index.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Link {
    bool linked = false;
    ColumnKey column;
    std::size_t previous = kNone;
    std::size_t next = kNone;
  };
  struct Head {
    ColumnKey column;
    std::size_t first = kNone;
    bool used = false;
  };

  static std::size_t slot_of(const ColumnKey& k) {
    // Unsigned arithmetic lets negative coordinates and overflow wrap without undefined behaviour.
    // The final shift folds high bits into the low ones, which are all that the mask keeps.
    const std::uint64_t h = (static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL) ^
                            (static_cast<std::uint64_t>(k.z) * 0xC2B2AE3D27D4EB4FULL);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }

  Head& head_of(const ColumnKey& column) {
    // Checked before the lookup, even if the column turns out to exist. With 64 slots, 32 columns
    // fit (32 * 2 = 64) and a call made with 32 in use doubles the table first.
    if ((used_ + 1) * 2 > heads_.size()) grow();
    const std::size_t mask = heads_.size() - 1;
    std::size_t i = slot_of(column) & mask;
    while (heads_[i].used && heads_[i].column != column) i = (i + 1) & mask;
    if (!heads_[i].used) {
      heads_[i] = Head{column, kNone, true};
      ++used_;
    }
    return heads_[i];
  }

  void grow() {
    // The new size is computed from the old table before the exchange: 64 at first, then double,
    // which keeps it a power of two as the masks require.
    std::vector<Head> old = std::exchange(heads_, std::vector<Head>(std::max<std::size_t>(64, heads_.size() * 2)));
    const std::size_t mask = heads_.size() - 1;
    for (const Head& head : old) {
      if (!head.used) continue;
      std::size_t i = slot_of(head.column) & mask;
      while (heads_[i].used) i = (i + 1) & mask;
      // Only the head is copied. Lists survive the growth untouched because they are chained by
      // item index, not by slot.
      heads_[i] = head;
    }
  }

  std::vector<Link> links_;
  std::vector<Head> heads_;  // a power of two in size, at most half full
  // Counts claimed slots, including columns that have emptied, so it does not fall when items
  // leave.
  std::size_t used_ = 0;
};

ColumnKey column_of(const DVec3& p) {
  // Floors rather than truncates, so x -0.5 falls in column -1 and not in 0. Positions beyond the
  // 64-bit range clamp to its ends.
  return {saturating_floor<std::int64_t>(p[0]), saturating_floor<std::int64_t>(p[2])};
}

// The per-tick marks of the item list.
struct ItemTick {
  ItemStore& store;
  // Set when an item leaves the game during the tick; the entry itself stays in the store until
  // the end, so code that reaches items by index must check this flag.
  std::vector<bool> removed;
  // Why a removed item went. An empty reason, as for an item destroyed by fire, makes the final
  // bookkeeping mark whole chunks as changed.
  std::vector<std::optional<RemovalReason>> reasons;
  // Built at the first merge search in a tick with enough items, then kept in step with each later
  // change of column.
  std::optional<ColumnGrid> grid;
  items::ResidentLookup resident;
  std::vector<std::size_t> listed;  // the merge candidates of the column grid, kept for their storage

  explicit ItemTick(ItemStore& s)
      : store(s), removed(s.items.size(), false), reasons(s.items.size()), resident(s.resident_chunks) {}
};

// The items of the 3 x 3 columns round the position, ascending, into `out`; false when they reach
// the limit. A column beyond the 64-bit range holds nothing.
bool merge_candidates(const ColumnGrid& grid, const DVec3& position, std::size_t limit, std::vector<std::size_t>& out) {
  // One column on each side is enough because merging reaches less than 0.75: items at x 0.9 and
  // 1.6 are in columns 0 and 1.
  const ColumnKey centre = column_of(position);
  out.clear();
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    std::int64_t x = 0;
    if (__builtin_add_overflow(centre.x, dx, &x)) continue;
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      std::int64_t z = 0;
      if (__builtin_add_overflow(centre.z, dz, &z)) continue;
      grid.append(ColumnKey{x, z}, out);
    }
  }
  // Restores list order, so the caller meets candidates in the same order as in a full scan.
  std::ranges::sort(out);
  // With 1000 items and a limit of 500, 499 hits are used; at 500 the caller scans the whole list
  // instead.
  return out.size() < limit;
}

bool mergeable(const ItemEntity& item) {
  // A full stack is excluded, so with a maximum of 64 a count of 63 passes and 64 does not.
  // Passing also guarantees that max_stack_size is set, which the merge relies on when it
  // dereferences it.
  return item.pickup_delay != kNeverPickUp && item.age != kNeverAge && item.age <= kDespawnAge &&
         item.stack.max_stack_size && item.stack.count < static_cast<std::int32_t>(*item.stack.max_stack_size);
}

// A saved item is identified by its compound, another by its uuid if it is traceable. An empty
// result makes the merge go unrecorded and sets merge_unrecorded on the store.
std::optional<MergeIdentity> merge_identity(const ItemEntity& item) {
  if (item.identity == EntityIdentityTag::Saved && item.saved_compound)
    return MergeIdentity{item.saved_compound, {}, item.position};
  if (items::is_traceable(item)) return MergeIdentity{{}, item.uuid, item.position};
  return std::nullopt;
}

void merge_with_neighbours(ItemTick& tick, std::size_t i) {
  ItemStore& store = tick.store;
  if (!mergeable(store.items[i])) return;
  // Small lists are scanned directly. The grid takes current positions, so moves made earlier in
  // this tick need no replay.
  if (!tick.grid && store.items.size() >= kItemGridThreshold) {
    tick.grid.emplace(store.items.size());
    for (std::size_t k = 0; k < store.items.size(); ++k) {
      if (!tick.removed[k]) tick.grid->place(k, column_of(store.items[k].position));
    }
  }
  const bool listed =
      tick.grid && merge_candidates(*tick.grid, store.items[i].position, store.items.size() / 2, tick.listed);
  // Gathered before anything merges, so a candidate can fill up or vanish while the list is worked
  // through; the loop below tests each one again.
  std::vector<std::size_t> candidates;
  const DVec3& at = store.items[i].position;
  const auto consider = [&](std::size_t c) {
    // The distance test the candidate rule ends with, made first: most items are far away, and the
    // rule's residency lookup costs more.
    if (c < store.items.size()) {
      const DVec3& p = store.items[c].position;
      if (!(std::abs(at[0] - p[0]) < 0.75 && std::abs(at[1] - p[1]) < 0.25 && std::abs(at[2] - p[2]) < 0.75)) return;
    }
    if (items::is_merge_candidate(store, tick.removed, c, i)) candidates.push_back(c);
  };
  if (listed) {
    for (std::size_t c : tick.listed) consider(c);
  } else {
    for (std::size_t c = 0; c < store.items.size(); ++c) consider(c);
  }
  // Orders neighbours by section, then by when they entered it, then by index. The order matters
  // because the first partner that fits is merged first and may leave no room for the next.
  std::ranges::stable_sort(candidates, [&](std::size_t x, std::size_t y) {
    const ItemEntity& p = store.items[x];
    const ItemEntity& q = store.items[y];
    const auto kp = std::tuple(section_key(p.position), p.section_stamp, x);
    const auto kq = std::tuple(section_key(q.position), q.section_stamp, y);
    return kp < kq;
  });
  // An item removed after the grid was built is still linked there, so the removed flag has to be
  // tested here.
  for (std::size_t c : candidates) {
    if (tick.removed[i]) break;
    if (tick.removed[c]) continue;
    ItemEntity& ci = store.items[c];
    ItemEntity& ii = store.items[i];
    if (!mergeable(ci)) continue;
    if (ci.owner != ii.owner) continue;
    if (!ci.stack.can_stack_with(ii.stack) || !ci.stack.max_stack_size) continue;
    // Widened to 64 bits so that the sum of two counts cannot overflow. Both stacks must fit into
    // one: 40 and 30 with a maximum of 64 do not merge.
    const auto c_max = static_cast<std::int64_t>(*ci.stack.max_stack_size);
    if (static_cast<std::int64_t>(ci.stack.count) + ii.stack.count > c_max) continue;
    // The larger stack takes from the smaller, and a tie goes to the neighbour. With 10 in the
    // neighbour and 20 here, this item is the target and the neighbour disappears.
    const bool c_is_target = ci.stack.count >= ii.stack.count;
    const std::size_t t_index = c_is_target ? c : i;
    const std::size_t s_index = c_is_target ? i : c;
    ItemEntity& t = store.items[t_index];
    ItemEntity& s = store.items[s_index];
    const std::int32_t t_max = static_cast<std::int32_t>(*t.stack.max_stack_size);
    // The target is filled to 64 at most, even when its maximum is higher. With a maximum of 99, a
    // target of 60 and a source of 20 move 4 and leave 16; a target of 70 moves 0.
    const std::int32_t n = std::min(s.stack.count, std::max(0, std::min(t_max, 64) - t.stack.count));
    // True when the merge changes anything, be it the count, the delay or the age, so a pairing
    // without effect leaves no record.
    if (n > 0 || t.pickup_delay < s.pickup_delay || s.age < t.age) {
      std::optional<MergeIdentity> ti = merge_identity(t);
      std::optional<MergeIdentity> si = merge_identity(s);
      if (ti && si) {
        store.merge_records.push_back({std::move(*ti), std::move(*si)});
        // The Merged reason is given only if both sides were recorded and the source is used up;
        // without it the source's chunks are marked as changed at the end of the tick.
        if (s.identity != EntityIdentityTag::Saved && n == s.stack.count) tick.reasons[s_index] = RemovalReason::Merged;
      } else {
        store.merge_unrecorded = true;
      }
      if (n > 0) {
        std::optional<ItemStack> merged = t.stack.with_count(t.stack.count + n);
        if (!merged) fatal("valid merged stack");
        t.stack = std::move(*merged);
      }
    }
    // The target keeps the longer delay and the younger age: delays 0 and 40 give 40, ages 500 and
    // 100 give 100. This happens even when no items move.
    t.pickup_delay = std::max(t.pickup_delay, s.pickup_delay);
    t.age = std::min(t.age, s.age);
    if (n == s.stack.count) {
      tick.removed[s_index] = true;
      // This item was the source and is gone, so it must not go on to merge with further
      // neighbours.
      if (s_index == i) break;
    } else if (n > 0) {
      std::optional<ItemStack> rest = s.stack.with_count(s.stack.count - n);
      if (!rest) fatal("valid remainder");
      s.stack = std::move(*rest);
    }
  }
}

std::set<ChunkPos> bookkeeping_chunks(const ItemEntity& item) {
  // The union of traced, spawn and current chunks; the set folds duplicates, and a position
  // without a chunk adds nothing.
  std::set<ChunkPos> chunks = item.trace_chunks;
  if (const std::optional<ChunkPos> c = items::chunk_of_position(item.spawn_position)) chunks.insert(*c);
  if (const std::optional<ChunkPos> c = items::chunk_of_position(item.position)) chunks.insert(*c);
  return chunks;
}

std::optional<SavedUuid> splash_uuid(const ItemEntity& item) {
  // The saved UUID comes first; if it is missing or unreadable, the item's own is used, provided
  // its identity says it has one.
  if (item.saved_compound) {
    Result<std::optional<SavedUuid>> read = nbt_uuid::read(*item.saved_compound, "UUID");
    if (read && *read) return **read;
  }
  if (item.identity == EntityIdentityTag::OwnUuid) return item.uuid;
  return std::nullopt;
}

// A resistance answer that an error or an undecided reading leaves open.
std::optional<bool> resistance(EntityWorld& world, const ItemStack& stack, const EnchantmentRegistry& damage,
                               std::string_view type) {
  // Callers compare the result with false, so an open answer counts neither as resistant nor as
  // vulnerable.
  Result<Resistance> r = world.damage_resistance(stack, damage, type);
  if (!r || *r == Resistance::Undecided) return std::nullopt;
  return *r == Resistance::Yes;
}

// The bubble columns met by the item's last real move; true when one was touched (or the query failed).
bool apply_bubble_columns(ItemEntity& item, EntityWorld& world, const IVec3& o) {
  // Reads last_move without a check, so callers must make sure it is set.
  std::optional<std::vector<BubbleContact>> columns =
      world.bubble_columns(item_box(item.last_move->from, o), item.last_move->movement, item.last_move->requested);
  // A failed query is noted and reported as contact, which makes the caller give up a saved fall
  // distance rather than keep a doubtful one.
  if (!columns) {
    world.note_bubble_column_contact();
    return true;
  }
  for (const BubbleContact& c : *columns) entity_stages::meet_bubble_column(item, c, world, o);
  return !columns->empty();
}

// Saved asks the world about fluids, blocks below, bubble columns and rain; Demo skips those
// queries and uses fixed choices such as the default ground friction.
enum class Variant : std::uint8_t { Saved, Demo };

void tick_items(ItemStore& store, const ItemTickInputs& in, EntityWorld& world, Variant variant) {
  const bool saved = variant == Variant::Saved;
  ItemTick tick(store);
  const DVec3& pp = in.player_position;
  // Reaches 1.3 sideways from the player and 0.5 beyond feet and head. It is compared with
  // origin-relative item boxes, so player_position must be relative to the same origin.
  const Aabb pickup_box{{pp[0] - kWidened03 - 1.0, pp[1] - 0.5, pp[2] - kWidened03 - 1.0},
                        {pp[0] + kWidened03 + 1.0, pp[1] + pose_box_height(in.pose) + 0.5, pp[2] + kWidened03 + 1.0}};
  const double lava_strength = saved && in.fast_lava ? kLavaPushFast : kLavaPushSlow;
  const IVec3& o = in.origin;
  // Fixed for the whole tick; the marks cover exactly these entries, and erase_marked leaves
  // anything beyond them alone.
  const std::size_t n = store.items.size();

  for (std::size_t i = 0; i < n; ++i) {
    // An earlier item in the list may already have absorbed this one.
    if (tick.removed[i]) continue;
    ItemEntity& item = store.items[i];
    // 1-3
    if (!tick.resident.contains(item.position)) continue;
    // Reached only in resident chunks; elsewhere an item is frozen, with no timers, motion or
    // ageing.
    if (item.invulnerable_time > 0) --item.invulnerable_time;
    if (item.pickup_delay > 0 && item.pickup_delay != kNeverPickUp) --item.pickup_delay;
    // Must precede the move: the sweeps, the block comparison and the section and column updates
    // below all measure from here.
    item.previous_position = item.position;

    // 4-6: fluids before the move.
    EntityFluids before;
    if (saved) before = world.fluids(item_box(item.position, o), item.position[1] - o.y);
    const double water = before.water.height;
    const double lava = before.lava.height;
    if (water > 0 && !item.in_water) {
      // An item that is already in water on its first tick enters silently.
      const bool splashes = !item.first_tick;
      item.in_water = true;
      item.first_tick = false;
      if (splashes) {
        const DVec3& v = item.motion;
        // Horizontal speed counts less than vertical: falling at 1 gives volume 0.2, while
        // drifting at 1 gives about 0.09.
        const double speed = std::sqrt(v[0] * v[0] * kSplashWeight + v[1] * v[1] + v[2] * v[2] * kSplashWeight);
        const float volume = std::min(1.0f, static_cast<float>(speed) * 0.2f);
        // Two separate statements fix the order of the draws, which a single expression would
        // leave to the compiler.
        const float a = item.random.next_float();
        const float b = item.random.next_float();
        const float pitch = 1.0f + (a - b) * 0.4f;
        // Moves the generator on, so later draws of this item, such as the extinguish pitch,
        // depend on this jump.
        item.random.advance(Lcg48Random::jump(60));
        store.splash_events.push_back({item.position, item.motion, item.entity_id, splash_uuid(item)});
        if (!items::is_silent(item.saved_compound))
          push_ring(store.splash_sounds, PositionedSound{"entity.generic.splash", volume, pitch, 2, item.position});
      }
    } else {
      // Clearing in_water on leaving is what allows another splash on the next entry.
      item.first_tick = false;
      item.in_water = water > 0;
    }
    entity_stages::settle_fall_in_fluids(item, water, lava);

    // 7: burning.
    if (store.damage_context) {
      Result<bool> destroyed = items::burn_tick(item, **store.damage_context, saved && lava > 0, world);
      // An error from burn_tick counts as survival. A destroyed item skips the rest of its tick
      // and gets no removal reason.
      if (destroyed && *destroyed) {
        tick.removed[i] = true;
        continue;
      }
    }

    // 8-9
    item.motion = push_fluids(item.motion, before, lava_strength);
    if (water > kDeepFluid || lava > kDeepFluid) {
      // Water wins when both fluids are deep. Drag here is horizontal only, and gravity is not
      // applied in this branch.
      const double f = water > kDeepFluid ? kWaterDrag : kLavaDrag;
      item.motion[0] *= f;
      item.motion[2] *= f;
      if (item.motion[1] < kFluidRiseCap) item.motion[1] += kFluidRise;
    } else if (!item.no_gravity) {
      item.motion[1] -= 0.04;
    }

    // 10: a resting item moves one tick in four.
    const DVec3& v0 = item.motion;
    // The sum uses the count this tick will reach, and the entity id spreads the moves of resting
    // items over different ticks: id 6 with tick_count 5 gives 12, so it moves. Unsigned addition
    // wraps where signed would overflow.
    const bool rest = item.on_ground && v0[0] * v0[0] + v0[2] * v0[2] <= kStillSpeed &&
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(item.tick_count) +
                                                static_cast<std::uint32_t>(item.entity_id) + 1u) %
                              4 !=
                          0;
    // Stays zero for a resting item, so the later steps treat it as not having moved.
    DVec3 m{};
    bool bubble_touched = false;
    if (!rest) {
      // 11-12
      const DVec3 v = item.motion;
      // Returns the movement left after collisions, while v keeps what was asked for; the landing
      // test and last_move need both.
      m = world.move_box(item_box(item.position, o), v, item.on_ground);
      for (int a = 0; a < 3; ++a) item.position[a] += m[a];
      // Landed means a downward move was cut short: asked -0.04 and got 0. Hitting a ceiling does
      // not count.
      item.on_ground = v[1] != m[1] && v[1] < 0;
      // 13
      const bool dry = !saved || water <= 0;
      if (item.saved_fall_distance && item.on_ground) {
        // The limit is zero or negative, so a stored 0 survives a landing without downward
        // movement (0 > 0 fails) but is dropped after sinking 0.1 (0 > -0.1).
        const double landed = dry && m[1] < 0 ? static_cast<double>(static_cast<float>(m[1])) : 0.0;
        if (*item.saved_fall_distance > landed) item.saved_fall_distance.reset();
      }
      // 14
      const DVec3 rel{item.position[0] - o.x, item.position[1] - o.y, item.position[2] - o.z};
      const std::optional<IVec3> support = entity_stages::find_support(item, world, rel, 0.125, m);
      std::optional<EntityBlock> below;
      if (saved && item.on_ground) below = entity_stages::block_below(world, rel, support);
      // 15
      if (item.on_ground) {
        entity_stages::reset_fall(item);
      } else if (dry && m[1] < 0) {
        // Goes through float so that the distance accumulates with float precision per step.
        const double fell = -static_cast<double>(static_cast<float>(m[1]));
        if (item.identity != EntityIdentityTag::Saved) item.fall_distance += fell;
        if (item.saved_fall_distance) *item.saved_fall_distance += fell;
      }
      // 16
      if (std::abs(item.motion[0] - m[0]) >= kStillSpeed) item.motion[0] = 0;
      // Each axis is tested alone, so an item stopped along z keeps its x speed and slides along
      // the wall.
      if (std::abs(item.motion[2] - m[2]) >= kStillSpeed) item.motion[2] = 0;
      // 17
      if (item.motion[1] != m[1]) {
        double vy = 0.0;
        if (saved && item.on_ground && below && item.motion[1] < -0.04) {
          // An unanswered query leaves this empty, and the item then stops instead of bouncing.
          const std::optional<bool> suppressed = world.suppresses_bounce(*below);
          // The player's landing rule: an item bounces off a shelf mushroom as the player does.
          const float f = block_bounce_factor(below->traits) * 0.8f;
          if (suppressed && !*suppressed && f > 0.0f) {
            // The share of the wanted fall that was covered before landing. With motion -0.5 and
            // movement -0.25 it is 0.5, and a bounce factor of 1 gives (0.02 + 0.5) * 0.99 * 0.8,
            // about 0.41 upward.
            const double t = m[1] / item.motion[1];
            vy = (t * 0.04 - item.motion[1]) * (1.0 - 0.019999980926513672 * t) * static_cast<double>(f);
          }
        }
        item.motion[1] = vy;
      }
      // 18
      double friction = kAirFriction;
      if (item.on_ground) {
        friction = !saved || !below ? kDefaultGroundFriction
                                    : static_cast<double>(items::block_slipperiness(below->traits) * 0.98f);
      }
      // Has to be stored before the bubble column step, which reads it, and is kept for the ticks
      // in which the item rests.
      item.last_move = LastMove{item.previous_position, m, v};
      // 19
      if (saved) bubble_touched = apply_bubble_columns(item, world, o);
      // 20
      item.motion[0] *= friction;
      // Vertical speed uses air friction even on the ground. Friction comes after the bubble
      // columns, so it also damps what they added.
      item.motion[1] *= kAirFriction;
      item.motion[2] *= friction;
      if (item.on_ground && item.motion[1] < 0) item.motion[1] *= -0.5;
    } else if (saved && item.last_move) {
      // 19 for a resting item, from its last real move.
      bubble_touched = apply_bubble_columns(item, world, o);
    }

    // 21: trace bookkeeping.
    const bool calm = saved && water <= 0 && lava <= 0 && item.fire_ticks == 0;
    if (item.identity != EntityIdentityTag::Saved) {
      bool plain = false;
      // The sweep is queried only for a calm item with an intact trace; otherwise the move is
      // reported as not plain.
      if (calm && item.trace_intact) plain = world.sweep_is_plain(item_box(item.previous_position, o), m);
      world.trace_movement(item, item.previous_position, item.position, plain);
    } else if (item.saved_fall_distance) {
      // A saved fall distance lasts only through a calm, plain move without bubble contact; any
      // doubt drops it.
      if (!(calm && !bubble_touched && world.sweep_is_plain(item_box(item.previous_position, o), m)))
        item.saved_fall_distance.reset();
    }

    // 22-23
    const bool same_block =
        saturating_floor<std::int64_t>(item.previous_position[0]) == saturating_floor<std::int64_t>(item.position[0]) &&
        saturating_floor<std::int64_t>(item.previous_position[1]) == saturating_floor<std::int64_t>(item.position[1]) &&
        saturating_floor<std::int64_t>(item.previous_position[2]) == saturating_floor<std::int64_t>(item.position[2]);
    // Sets how often the item looks for partners: every second tick after changing block, every
    // fortieth otherwise.
    const std::int32_t interval = same_block ? 40 : 2;
    EntityFluids after = before;
    const bool moved = m[0] != 0 || m[1] != 0 || m[2] != 0;
    // Fluids are read again only after a real move; otherwise the earlier reading still holds for
    // the second push and the contact fallback.
    if (saved && moved) after = world.fluids(item_box(item.position, o), item.position[1] - o.y);

    // 24: fluid contacts of the move.
    bool was_burning = false;
    if (saved) {
      if (item.fire_ticks > 0 && store.damage_context)
        was_burning = resistance(world, item.stack, **store.damage_context, kInFire) == false;
      // last_move is set in the non-resting branch above, so it can be read here whenever the item
      // did not rest.
      std::optional<std::vector<std::uint8_t>> kinds =
          world.fluid_contacts(item_box(item.previous_position, o), m, rest ? DVec3{} : item.last_move->requested);
      // The fallback uses the fluids at the end position. Lava goes in before water, so an item
      // touching both is hurt and lit, then put out.
      if (!kinds) {
        kinds.emplace();
        if (after.lava.height > 0) kinds->push_back(1);
        if (after.water.height > 0) kinds->push_back(0);
      }
      for (std::uint8_t kind : *kinds) {
        if (kind == 0) {
          // Puts out a burning item but leaves a negative value as it is.
          item.fire_ticks = std::min(item.fire_ticks, 0);
          continue;
        }
        if (!store.damage_context) continue;
        const EnchantmentRegistry& damage = **store.damage_context;
        // Lava acts only when the item is known not to resist fire; an open answer skips the
        // contact.
        if (resistance(world, item.stack, damage, kInFire) != false) continue;
        const std::optional<bool> r = resistance(world, item.stack, damage, kLava);
        if (!r) continue;
        if (!item.invulnerable && item.invulnerable_time <= 0) {
          item.fire_ticks = std::max(item.fire_ticks, 300);
          if (!*r) item.health = health_after(item.health, 4.0f);
        } else {
          // An invulnerable item still catches fire, but loses health only if lava damage carries
          // the bypass tag. If the tag cannot be read, neither happens.
          Result<bool> bypass = damage_types::has_tag(damage, kBypassesInvulnerability, kLava);
          if (!bypass) continue;
          item.fire_ticks = std::max(item.fire_ticks, 300);
          if (*bypass && !*r) item.health = health_after(item.health, 4.0f);
        }
        if (item.health <= 0) {
          tick.removed[i] = true;
          break;
        }
      }
    }
    // 25: rain.
    if (!tick.removed[i] && item.fire_ticks > 0) {
      const DVec3 rel{item.position[0] - o.x, item.position[1] - o.y, item.position[2] - o.z};
      if (saved) {
        // Only rain that is certain puts the fire out. An unknown answer keeps it burning and
        // flags the store.
        const Rain rain = world.rain_exposure(rel, 0.25);
        if (rain == Rain::Raining) item.fire_ticks = 0;
        if (rain == Rain::Unknown) store.weather_unknown = true;
      } else if (entity_stages::rain_cell_unknown(rel, 0.25)) {
        store.weather_unknown = true;
      }
    }
    // 26
    if (tick.removed[i]) continue;
    // Plays when water or rain ended a fire this tick; was_burning was read before the contacts
    // for this reason.
    if (was_burning && item.fire_ticks <= 0) {
      const float a = item.random.next_float();
      const float b = item.random.next_float();
      push_ring(store.extinguish_sounds, ExtinguishSound{item.position, 1.6f + (a - b) * 0.4f});
    }
    // 27-28; an item that stayed where it was keeps its section and column.
    const bool stayed = item.previous_position == item.position;
    // A new stamp on crossing into another section places the item behind those already there in
    // the merge order.
    if (!stayed && section_key(item.previous_position) != section_key(item.position))
      item.section_stamp = store.next_section_stamp++;
    if (tick.grid && !stayed) {
      // Skipping this would leave the item in its old column, where later merge searches nearby
      // would miss it.
      const ColumnKey from = column_of(item.previous_position);
      const ColumnKey to = column_of(item.position);
      if (from != to) tick.grid->place(i, to);
    }
    // 29
    if ((static_cast<std::int64_t>(item.tick_count) + 1) % interval == 0) {
      merge_with_neighbours(tick, i);
      // The neighbour may have absorbed this item, which must then not age or be picked up.
      if (tick.removed[i]) continue;
    }
    ItemEntity& it = store.items[i];
    // 30-31
    it.tick_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(it.tick_count) + 1u);
    // Stops at the largest integer instead of overflowing, and leaves the never-age marker
    // unchanged.
    if (it.age != kNeverAge && it.age != std::numeric_limits<std::int32_t>::max()) ++it.age;
    // A second push, this time from the fluids at the position after the move.
    it.motion = push_fluids(it.motion, after, lava_strength);
    // 32
    if (it.age > kDespawnAge) {
      tick.removed[i] = true;
      tick.reasons[i] = RemovalReason::Despawned;
      continue;
    }
    // 33: pickup.
    if (it.pickup_delay != 0 || in.mode == GameMode::Spectator || !in.inventory) continue;
    // An owned item goes only to its owner; if the player's uuid is unknown, it is refused.
    if (it.owner && (!store.player_uuid || *it.owner != *store.player_uuid)) continue;
    if (!entity_stages::strictly_overlap(item_box(it.position, o), pickup_box)) continue;
    // add_stack changes the offered stack, and the record needs the stack as it lay on the ground.
    const ItemStack before_pickup = it.stack;
    std::optional<ItemStack> offered = it.stack;
    const AddStackResult added =
        PlayerInventory::make_mut(*in.inventory).add_stack(offered, in.mode == GameMode::Creative);
    const bool whole = added.all_placed || !offered;
    const auto inserted = static_cast<std::int32_t>(added.placed);
    if (whole && !items::is_silent(it.saved_compound)) push_ring(store.pickup_sounds, it.position);
    if ((inserted > 0 || whole) && items::is_traceable(it) && items::chunk_of_position(it.spawn_position) &&
        items::chunk_of_position(it.position)) {
      const std::int32_t remainder = offered && !added.all_placed ? offered->count : 0;
      // The fourth value counts items that were neither placed nor left over: of 10, with 6 placed
      // and 4 left it is 0, with 6 placed and none left it is 4.
      store.pickup_records.push_back({before_pickup, it.uuid, inserted, before_pickup.count - remainder - inserted,
                                      whole, bookkeeping_chunks(it)});
    }
    if (whole) {
      tick.removed[i] = true;
      tick.reasons[i] = RemovalReason::PickedUp;
    } else {
      // The offer cannot be empty here, because an empty one counts as whole.
      it.stack = std::move(*offered);
    }
  }

  // End of the tick: bookkeeping of the removed items, then their removal.
  for (std::size_t i = 0; i < n; ++i) {
    // Copied before the erase below, which would lose them.
    if (tick.removed[i] && store.items[i].saved_compound) store.removed_saved_items.push_back(store.items[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ItemEntity& item = store.items[i];
    if (!tick.removed[i] || item.identity == EntityIdentityTag::Saved) continue;
    // A removed item with a known reason and an intact trace gets a precise record. Any other has
    // its chunks marked as changed, which is coarser but needs no trust in the trace.
    if (item.identity == EntityIdentityTag::OwnUuid && tick.reasons[i] &&
        items::chunk_of_position(item.spawn_position) && item.trace_intact && item.position == item.trace_position &&
        item.thrower != Thrower::Unknown) {
      store.removed_traced_items.push_back({item.uuid, bookkeeping_chunks(item), *tick.reasons[i]});
      continue;
    }
    store.changed_chunks.insert(item.trace_chunks.begin(), item.trace_chunks.end());
    for (const DVec3* p : {&item.spawn_position, &item.position}) {
      if (const std::optional<ChunkPos> c = items::chunk_of_position(*p)) {
        store.changed_chunks.insert(*c);
      } else {
        // A position without a chunk cannot be marked, so the store is told that its list of
        // changes has gaps.
        store.bookkeeping_incomplete = true;
      }
    }
  }
  // Comes last because the loops above still match items to marks by index.
  erase_marked(store.items, tick.removed, n);
}

}  // namespace

Result<Resistance> EntityWorld::damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                                  std::string_view damage_type) {
  // Answers from the stack and the registry alone; no world state is read.
  return items::resists_damage_with_default(stack, ResistanceDefault::No, NbtTag{}, &damage, damage_type);
}

Result<RepairOutcome> EntityWorld::repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                          Lcg48Random& random) {
  return inventory::repair_with_experience(inventory, value, random);
}

void ItemEntity::tick(ItemStore& store, const ItemTickInputs& inputs, EntityWorld& world) {
  tick_items(store, inputs, world, Variant::Saved);
}

void ItemEntity::tick_session(ItemStore& store, const ItemTickInputs& inputs, EntityWorld& demo) {
  tick_items(store, inputs, demo, Variant::Demo);
}

namespace items {

// Returns true when the fire has used up the item's health; the caller does the removal. An error
// or an undecided resistance returns before fire_ticks changes, so the same fire tick is tried
// again next time.
Result<bool> burn_tick(ItemEntity& item, const EnchantmentRegistry& damage, bool in_lava, EntityWorld& world) {
  if (item.fire_ticks <= 0) return false;
  const Resistance fire = LOAM_TRY(world.damage_resistance(item.stack, damage, kInFire));
  if (fire == Resistance::Yes) {
    item.fire_ticks = 0;
    return false;
  }
  if (fire == Resistance::Undecided) return false;
  // Damage falls on multiples of 20 outside lava: a fire of 300 ticks hurts at 300, 280 and so on
  // down to 20, 15 points in all. In lava the timer only counts down here, and the lava contact
  // does the harm.
  if (in_lava || item.fire_ticks % 20 != 0) {
    --item.fire_ticks;
    return false;
  }
  const Resistance on_fire = LOAM_TRY(world.damage_resistance(item.stack, damage, kOnFire));
  if (on_fire == Resistance::Undecided) return false;
  if (on_fire == Resistance::Yes) {
    --item.fire_ticks;
    return false;
  }
  bool hurts = !item.invulnerable && item.invulnerable_time <= 0;
  // The tag matters only for a protected item. It is read before the decrement, so a failed lookup
  // leaves the timer as it was.
  if (!hurts) hurts = LOAM_TRY(damage_types::has_tag(damage, kBypassesInvulnerability, kOnFire));
  --item.fire_ticks;
  if (!hurts) return false;
  item.health = health_after(item.health, 1.0f);
  return item.health <= 0;
}

Rain rain_exposure(const DVec3& position, double height, const std::function<Rain(const IVec3&)>& rain_at) {
  // Rejects positions whose cells do not fit 32 bits, so the saturating floors below cannot clamp
  // to a wrong cell.
  if (!checked_floor_i32(position[0]).has_value() || !checked_floor_i32(position[1]).has_value() ||
      !checked_floor_i32(position[2]).has_value() || !checked_floor_i32(position[1] + height).has_value())
    return Rain::Unknown;
  const IVec3 low{saturating_floor<std::int32_t>(position[0]), saturating_floor<std::int32_t>(position[1]),
                  saturating_floor<std::int32_t>(position[2])};
  const Rain lower = rain_at(low);
  if (lower == Rain::Raining) return Rain::Raining;
  // The box may span two cells: y 63.9 with height 0.25 tests 63 and 64, while y 63.5 tests only
  // 63.
  const std::int32_t top = saturating_floor<std::int32_t>(position[1] + height);
  if (top == low.y) return lower;
  const Rain upper = rain_at({low.x, top, low.z});
  // Rain in either cell wins, then an unknown in either; the result is dry only if both cells are.
  return upper == Rain::Raining || upper == Rain::Unknown ? upper : lower;
}

bool is_traceable(const ItemEntity& item) {
  // The position must equal the traced one exactly; any move the trace did not follow makes the
  // item untraceable.
  return item.identity == EntityIdentityTag::OwnUuid && item.thrower != Thrower::Unknown && item.trace_intact &&
         item.position == item.trace_position;
}

std::optional<std::uint8_t> number_low_byte(const NbtTag& tag) {
  // Keeps only the low byte: -1 becomes 255 and the integer 256 becomes 0. Floating values are
  // floored first, so 0.5 gives 0. A tag that is not a number gives nothing.
  if (const auto* b = tag.get_if<std::int8_t>()) return static_cast<std::uint8_t>(*b);
  if (const auto* s = tag.get_if<std::int16_t>()) return static_cast<std::uint8_t>(*s);
  if (const auto* i = tag.get_if<std::int32_t>()) return static_cast<std::uint8_t>(*i);
  if (const auto* l = tag.get_if<std::int64_t>()) return static_cast<std::uint8_t>(*l);
  if (const auto* f = tag.get_if<float>()) return static_cast<std::uint8_t>(saturating_floor<std::int32_t>(*f));
  if (const auto* d = tag.get_if<double>()) return static_cast<std::uint8_t>(saturating_floor<std::int32_t>(*d));
  return std::nullopt;
}

bool is_silent(const Shared<NbtTag>& saved) {
  if (!saved) return false;
  const NbtTag* silent = saved->compound_get("Silent");
  if (!silent) return false;
  // A missing or non-numeric tag means not silent, and so does 256, whose low byte is 0.
  const std::optional<std::uint8_t> b = number_low_byte(*silent);
  return b && *b != 0;
}

}  // namespace items
}  // namespace loam
