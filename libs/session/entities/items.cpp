/*
 * Creates, restores and publishes the dropped items of an ItemStore. Spawned items pass through
 * append_spawned, which draws an identity, takes the next entity id and section stamp and appends
 * the record; imported ones make the same draws but keep their saved identity. The store's
 * generators and counters are shared by these paths, so the order of calls decides the results.
 * The resident chunk set limits what a snapshot contains, and replacing it re-initialises items
 * whose chunk has just become resident.
 */
#include "session/entities/items.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.h"
#include "core/saturating.h"
#include "platform/fs.h"
#include "session/entities/resident_lookup.h"
#include "session/entities/saved_entities.h"
#include "world/plain_blocks.h"

namespace loam {

ItemStore::ItemStore() = default;
ItemStore::~ItemStore() = default;
ItemStore::ItemStore(ItemStore&&) noexcept = default;
ItemStore& ItemStore::operator=(ItemStore&&) noexcept = default;
ItemStore::ItemStore(const ItemStore&) = default;
ItemStore& ItemStore::operator=(const ItemStore&) = default;

// random_bytes gives no result to check, so returning counts as success. The fallback in
// new_entity_identity is therefore reached only with another source or an empty function.
SystemRandomSource platform_random_source() {
  return [](std::span<std::uint8_t> out) {
    platform::random_bytes(out);
    return true;
  };
}

namespace items {
namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSeedXor = 0x6A09E667F3BCC909ULL;

// Every step is reversible modulo 2^64 (a xor with a right shift, a product with an odd constant),
// so different inputs give different outputs.
std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Both without std::floor, which the baseline x86-64 target makes a library call: every entity asks
// for its chunk several times a tick.
std::int32_t floor_to_i32(double v) { return saturating_floor<std::int32_t>(v); }

// floor(v / 16) when it fits in 32 bits.
std::optional<std::int32_t> chunk_coordinate(double v) {
  // -0.5 gives -0.03125, which floors to chunk -1. The range test below is a negated conjunction
  // so that NaN, which fails both comparisons, is rejected as well.
  const double q = v / 16.0;
  // floor(q) fits exactly when q does not reach past the range's ends.
  if (!(q >= -2147483648.0 && q < 2147483648.0)) return std::nullopt;
  return saturating_floor<std::int32_t>(q);
}

// Returns the value before the increment. The counter is unsigned, so it wraps to 0 instead of
// overflowing.
std::uint32_t advance_counter(std::uint32_t& counter) { return counter++; }

// Most significant word first. The shifts work on unsigned values, so no sign bits spread: msb
// 0x0000000100000002 gives the words 1 and 2.
SavedUuid uuid_words(std::int64_t msb, std::int64_t lsb) {
  const auto m = static_cast<std::uint64_t>(msb);
  const auto l = static_cast<std::uint64_t>(lsb);
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(m >> 32)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(m)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(l >> 32)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(l))};
}

}  // namespace

// y only has to be finite. The bound on x and z also keeps the 32-bit floors in chunk_of_position
// from saturating.
bool position_valid(const DVec3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::abs(p[0]) <= kMaxTracedCoordinate &&
         std::abs(p[2]) <= kMaxTracedCoordinate;
}

std::optional<ChunkPos> chunk_of_position(const DVec3& p) {
  if (!position_valid(p)) return std::nullopt;
  // The shift rounds towards negative infinity, unlike a division by 16: x = -0.5 floors to -1 and
  // stays in chunk -1.
  return ChunkPos{floor_to_i32(p[0]) >> 4, floor_to_i32(p[2]) >> 4};
}

// Reaches further than chunk_of_position: an item beyond kMaxTracedCoordinate still has a chunk
// here, and y is not looked at.
std::optional<ChunkPos> resident_chunk_of(const DVec3& p) {
  const std::optional<std::int32_t> x = chunk_coordinate(p[0]);
  const std::optional<std::int32_t> z = chunk_coordinate(p[2]);
  if (!x || !z) return std::nullopt;
  return ChunkPos{*x, *z};
}

// Without a set everything is resident, even a position that has no chunk; with one, such a
// position is not.
bool is_resident(const std::optional<std::set<ChunkPos>>& resident, const DVec3& p) {
  if (!resident) return true;
  const std::optional<ChunkPos> chunk = resident_chunk_of(p);
  return chunk && resident->contains(*chunk);
}

// Flattens the set into a row-major bitmap over its bounding rectangle, or keeps a pointer to the
// set when that rectangle is too large.
ResidentLookup::ResidentLookup(const std::optional<std::set<ChunkPos>>& resident) {
  if (!resident) return;
  present_ = true;
  if (resident->empty()) return;  // an empty bitmap: nothing is resident
  std::int32_t x1 = resident->begin()->x, z1 = resident->begin()->z;
  x0_ = x1;
  z0_ = z1;
  for (const ChunkPos& c : *resident) {
    x0_ = std::min(x0_, c.x);
    x1 = std::max(x1, c.x);
    z0_ = std::min(z0_, c.z);
    z1 = std::max(z1, c.z);
  }
  // Widened to 64 bits because the corners may lie a full 32-bit range apart. x from -2 to 3 gives
  // a width of 6.
  width_ = std::int64_t{x1} - x0_ + 1;
  depth_ = std::int64_t{z1} - z0_ + 1;
  // The single sides are tested first, so the product is formed only when both are within
  // kMaxBitmap and cannot overflow.
  if (width_ > kMaxBitmap || depth_ > kMaxBitmap || width_ * depth_ > kMaxBitmap) {
    // Points at the caller's set without copying it, so that set must outlive this lookup.
    set_ = &*resident;
    return;
  }
  bits_.assign(static_cast<std::size_t>(width_ * depth_), 0);
  // With x0 = -2, z0 = 5 and width 6, chunk (1, 6) lands at 1 * 6 + 3 = 9.
  for (const ChunkPos& c : *resident)
    bits_[static_cast<std::size_t>((std::int64_t{c.z} - z0_) * width_ + (std::int64_t{c.x} - x0_))] = 1;
}

XoroshiroRandom seeded_entity_random(std::uint64_t v) {
  const std::uint64_t base = v ^ kSeedXor;
  XoroshiroRandom r{mix64(base), mix64(base + kGoldenGamma)};
  if (r.low == 0 && r.high == 0) r = {kGoldenGamma, kSeedXor};
  return r;
}

// One draw from the store's generator seeds a private generator, which then yields the UUID, bob
// offset and yaw in that order; reordering the draws changes all later values. Callers advance
// next_entity_id afterwards.
EntityIdentity new_entity_identity(ItemStore& store) {
  if (!store.entity_random_seeded) {
    // Set before the attempt, so a failing source is asked only once per store.
    store.entity_random_seeded = true;
    std::array<std::uint8_t, 8> bytes{};
    if (store.system_random && store.system_random(bytes)) {
      std::uint64_t seed = 0;
      for (std::uint8_t b : bytes) seed = (seed << 8) | b;
      store.entity_random = seeded_entity_random(seed);
      store.entity_random_ready = true;
    }
  }
  EntityIdentity out;
  std::uint64_t v = 0;
  if (store.entity_random_ready) {
    v = store.entity_random.next();
    out.identity = EntityIdentityTag::OwnUuid;
  } else {
    // Seeded by the upcoming entity id, so entities differ only because each caller advances that
    // counter. The tag None marks the UUID as not being an identity.
    XoroshiroRandom fallback = seeded_entity_random(store.next_entity_id);
    v = fallback.next();
    out.identity = EntityIdentityTag::None;
  }
  out.random = Lcg48Random(v);
  std::int64_t msb = out.random.next_long();
  std::int64_t lsb = out.random.next_long();
  // Sets the version 4 nibble, and the next line the variant bits 10, of a random UUID. Low bits
  // 0xABCD become 0x4BCD.
  msb = static_cast<std::int64_t>((static_cast<std::uint64_t>(msb) & ~std::uint64_t{0xF000}) | 0x4000);
  lsb = static_cast<std::int64_t>((static_cast<std::uint64_t>(lsb) & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL);
  out.uuid = uuid_words(msb, lsb);
  out.bob_offset = out.random.next_float() * 3.1415927f * 2.0f;
  out.yaw = out.random.next_float() * 360.0f;
  return out;
}

// The returned reference points into store.items and is good only until the next append, which may
// reallocate the vector.
ItemEntity& append_spawned(ItemStore& store, const DVec3& position, ItemStack stack, const DVec3& motion,
                           std::int32_t pickup_delay) {
  const EntityIdentity id = new_entity_identity(store);
  ItemEntity item;
  item.random = id.random;
  item.identity = id.identity;
  item.uuid = id.uuid;
  item.bob_offset = id.bob_offset;
  item.yaw = id.yaw;
  item.entity_id = static_cast<std::int32_t>(advance_counter(store.next_entity_id));
  item.section_stamp = store.next_section_stamp++;
  item.spawn_position = item.trace_position = item.position = item.previous_position = position;
  // An invalid position leaves trace_chunks empty and trace_intact false, yet the item is still
  // appended.
  if (const std::optional<ChunkPos> chunk = chunk_of_position(position)) item.trace_chunks.insert(*chunk);
  item.trace_intact = position_valid(position);
  item.stack = std::move(stack);
  item.motion = motion;
  item.pickup_delay = pickup_delay;
  store.items.push_back(std::move(item));
  return store.items.back();
}

void drop_item_at(ItemStore& store, const DVec3& position, ItemStack stack) {
  ItemEntity& item = append_spawned(store, position, std::move(stack), {}, 10);
  // Drawn from the item's own generator after its identity draws, so drop_random does not advance.
  // A draw of 0.75 gives a speed of 0.05.
  const double x = item.random.next_double() * 0.2 - 0.1;
  const double z = item.random.next_double() * 0.2 - 0.1;
  item.motion = {x, 0.2, z};
}

void append_thrown_item(ItemStore& store, const DVec3& position, const DVec3& motion, ItemStack stack,
                        bool has_thrower) {
  ItemEntity& item = append_spawned(store, position, std::move(stack), motion, 40);
  if (!has_thrower) return;
  if (store.player_uuid) {
    item.thrower = Thrower::Player;
    item.thrower_uuid = *store.player_uuid;
  } else {
    item.thrower = Thrower::Unknown;
  }
}

namespace {

// Overwrites an existing key in place, so no duplicate name arises. A tag that is not a compound
// is replaced by an empty one first, losing its old value.
void set_component(NbtTag& components, std::string_view key, NbtTag value) {
  NbtCompound* compound = components.get_if<NbtCompound>();
  if (!compound) {
    components = NbtCompound{};
    compound = components.get_if<NbtCompound>();
  }
  const TarnString name = tarn::from_str(key);
  for (NbtEntry& entry : compound->entries) {
    if (entry.name == name) {
      entry.value = std::move(value);
      return;
    }
  }
  compound->entries.push_back(NbtEntry{name, std::move(value)});
}

}  // namespace

// Splits each loot stack into portions of at most the item's maximum, each its own entity: 40
// items with a maximum of 16 become 16, 16 and 8.
void spawn_item_entities(ItemStore& store, const IVec3& block, const IVec3& face_step, bool from_face,
                         std::span<const BlockLootStack> loot, const std::optional<NbtTag>& custom_name) {
  for (const BlockLootStack& entry : loot) {
    NbtTag components = entry.stack.components;
    if (custom_name && entry.copy_name) set_component(components, "voxelmoor:custom_name", *custom_name);
    std::optional<std::uint32_t> max = item_defaults::default_max_stack_size(entry.stack.id);
    if (!max && plain_blocks::is_plain_block_id(entry.stack.id)) max = 64;
    // With no known maximum the stack is cut at the general limit and built unresolved.
    const std::int32_t cut = max ? static_cast<std::int32_t>(*max) : static_cast<std::int32_t>(kMaxStackSizeLimit);
    std::int32_t remaining = entry.stack.count;
    do {
      const std::int32_t portion = std::min(remaining, cut);
      remaining -= portion;
      std::optional<ItemStack> stack = max ? ItemStack::make(entry.stack.id, portion, *max, components)
                                           : ItemStack::new_unresolved(entry.stack.id, portion, components);
      if (!stack || (max && stack->count > static_cast<std::int32_t>(*max))) fatal("validated loot stack");
      DVec3 offset{};
      DVec3 motion{};
      // Shared by all portions and calls. A step along one axis takes four draws per portion, a
      // drop without a face five.
      Lcg48Random& r = store.drop_random;
      if (from_face) {
        // A step puts the 0.25-wide box flush outside the face: x = 1 gives 1.125, less the half
        // width 0.125 is 1.0. Vertically, up gives 1.0 and down -0.25, one box height below the
        // block.
        offset[0] = 0.5 + (face_step.x != 0 ? face_step.x * 0.625 : r.next_double() * 0.5 - 0.25);
        offset[1] = 0.375 + (face_step.y != 0 ? face_step.y * 0.625 : r.next_double() * 0.5 - 0.25);
        offset[2] = 0.5 + (face_step.z != 0 ? face_step.z * 0.625 : r.next_double() * 0.5 - 0.25);
        motion[0] = face_step.x != 0 ? face_step.x * 0.1 : r.next_double() * 0.2 - 0.1;
        // An upward face gives 0.2 and a downward one 0, so the item starts falling from rest.
        motion[1] = face_step.y != 0 ? face_step.y * 0.1 + 0.1 : r.next_double() * 0.1;
        motion[2] = face_step.z != 0 ? face_step.z * 0.1 : r.next_double() * 0.2 - 0.1;
      } else {
        offset[0] = 0.5 + r.next_double() * 0.5 - 0.25;
        offset[1] = 0.375 + r.next_double() * 0.5 - 0.25;
        offset[2] = 0.5 + r.next_double() * 0.5 - 0.25;
        motion[0] = r.next_double() * 0.2 - 0.1;
        motion[2] = r.next_double() * 0.2 - 0.1;
        motion[1] = 0.2;
      }
      const DVec3 at{block.x + offset[0], block.y + offset[1], block.z + offset[2]};
      append_spawned(store, at, std::move(*stack), motion, 10);
    } while (remaining > 0);
  }
}

// Only the generator and bob offset of the fresh identity are used; its UUID and yaw are dropped,
// as the identity lies in the saved compound.
void import_entity(ItemStore& store, const SavedItemRecord& saved) {
  const EntityIdentity id = new_entity_identity(store);
  ItemEntity item;
  item.identity = EntityIdentityTag::Saved;
  item.saved_compound = saved.saved;
  item.random = id.random;
  item.bob_offset = id.bob_offset;
  item.entity_id = static_cast<std::int32_t>(advance_counter(store.next_entity_id));
  item.section_stamp = store.next_section_stamp++;
  item.stack = saved.stack;
  item.position = item.previous_position = saved.position;
  item.motion = saved.motion;
  item.on_ground = saved.on_ground;
  item.no_gravity = saved.no_gravity;
  item.age = saved.age;
  item.pickup_delay = saved.pickup_delay;
  item.health = saved.health;
  item.fire_ticks = saved.fire;
  item.invulnerable = saved.invulnerable;
  item.invulnerable_time = saved.invulnerable_time;
  item.owner = saved.owner;
  if (saved.saved) {
    // A failed read leaves saved_fall_distance empty and the import goes on.
    if (Result<double> fall = saved_entities::read_fall_distance(*saved.saved)) item.saved_fall_distance = *fall;
  }
  store.items.push_back(std::move(item));
}

// Items whose chunk was outside the old set and is in the new one are restarted with new ids and
// generators, while stack, motion and age stay. The first call has no old set and resets nothing.
void set_resident_chunks(ItemStore& store, std::set<ChunkPos> resident) {
  if (store.resident_chunks) {
    std::vector<std::size_t> collected;
    for (std::size_t i = 0; i < store.items.size(); ++i) {
      const std::optional<ChunkPos> chunk = resident_chunk_of(store.items[i].position);
      if (chunk && !store.resident_chunks->contains(*chunk) && resident.contains(*chunk)) collected.push_back(i);
    }
    // Ids and stamps are handed out in the order of the old stamps, not of the vector: stamps 7
    // and 3 are served 3 first.
    std::ranges::stable_sort(collected, {}, [&](std::size_t i) { return store.items[i].section_stamp; });
    for (std::size_t i : collected) {
      ItemEntity& item = store.items[i];
      const EntityIdentity id = new_entity_identity(store);
      item.random = id.random;
      item.bob_offset = id.bob_offset;
      item.tick_count = 0;
      item.previous_position = item.position;
      item.first_tick = true;
      item.in_water = false;
      item.unsupported_on_ground = false;
      item.entity_id = static_cast<std::int32_t>(advance_counter(store.next_entity_id));
      item.section_stamp = store.next_section_stamp++;
    }
  }
  // Replaced last, because the loop above compares against the old set.
  store.resident_chunks = std::move(resident);
}

bool any_item_in_chunk(const ItemStore& store, std::int32_t cx, std::int32_t cz) {
  return std::ranges::any_of(store.items, [&](const ItemEntity& item) {
    // An item without a chunk compares unequal to every chunk, so it never matches.
    return resident_chunk_of(item.position) == ChunkPos{cx, cz};
  });
}

std::pair<Shared<std::vector<ItemSnapshot>>, std::size_t> item_entity_snapshot(ItemStore& store) {
  std::vector<ItemSnapshot> out;
  out.reserve(store.items.size());
  for (const ItemEntity& item : store.items) {
    if (!is_resident(store.resident_chunks, item.position)) continue;
    out.push_back({item.stack, item.position, item.previous_position, item.entity_id, item.age, item.tick_count,
                   item.bob_offset});
  }
  // Counted before the move, after which the vector's size can no longer be relied on.
  const std::size_t n = out.size();
  store.snapshot = Shared<std::vector<ItemSnapshot>>::make(std::move(out));
  return {store.snapshot, n};
}

}  // namespace items
}  // namespace loam
