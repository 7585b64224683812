/*
 * Creates, restores and moves experience orbs in an OrbStore and keeps the records by which a
 * merged or removed orb can be accounted for. Ids, section stamps and random draws come from
 * counters and generators in the store, so the order of calls decides what each orb gets. A
 * spawned orb begins a trace that trace_movement extends step by step and record_removal checks,
 * while a restored orb is recorded whole. Functions that change what can be seen publish a new
 * snapshot of the resident orbs.
 */
#include "session/entities/orbs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/saturating.h"
#include "session/entities/resident_lookup.h"
#include "session/entities/saved_entities.h"

namespace loam {
OrbStore::OrbStore() = default;
OrbStore::~OrbStore() = default;
OrbStore::OrbStore(OrbStore&&) noexcept = default;
OrbStore& OrbStore::operator=(OrbStore&&) noexcept = default;
OrbStore::OrbStore(const OrbStore&) = default;
OrbStore& OrbStore::operator=(const OrbStore&) = default;

namespace {

// Strict on each side, so boxes that only touch do not overlap.
bool boxes_overlap(const Aabb& a, const Aabb& b) {
  return a.min[0] < b.max[0] && a.max[0] > b.min[0] && a.min[1] < b.max[1] && a.max[1] > b.min[1] &&
         a.min[2] < b.max[2] && a.max[2] > b.min[2];
}

// Counts in unsigned so that wrapping is defined; ids past the signed maximum come out negative.
std::int32_t next_id(std::uint32_t& counter) { return static_cast<std::int32_t>(counter++); }

void publish_if_any(OrbStore& store) {
  if (!store.orbs.empty()) orb_snapshot(store);
}

}  // namespace

// The masks turn negative z and y sections into large unsigned numbers: z = -5 is section -1 and
// becomes 0x3FFFFF, which is greater than the 0 of the section beside it.
EntitySectionKey section_key(const DVec3& p) {
  return {saturating_floor<std::int64_t>(p[0] / 16.0),
          static_cast<std::uint32_t>(saturating_floor<std::int64_t>(p[2] / 16.0)) & 0x3FFFFFu,
          static_cast<std::uint32_t>(saturating_floor<std::int64_t>(p[1] / 16.0)) & 0xFFFFFu};
}

namespace orbs {

// The position is the middle of the bottom face of a cube 0.5 wide.
Aabb orb_box(const DVec3& p, const IVec3& origin) {
  const double x = p[0] - origin.x, y = p[1] - origin.y, z = p[2] - origin.z;
  return Aabb{{x - 0.25, y, z - 0.25}, {x + 0.25, y + 0.5, z + 0.25}};
}

std::optional<SavedUuid> known_uuid(const ExperienceOrb& orb) {
  if (!orb.saved_compound) {
    if (orb.identity == EntityIdentityTag::OwnUuid) return orb.uuid;
    return std::nullopt;
  }
  if (orb.identity != EntityIdentityTag::Saved) return std::nullopt;  // conflicting identities
  Result<std::optional<SavedUuid>> read = nbt_uuid::read(*orb.saved_compound, "UUID");
  if (!read) return std::nullopt;
  return *read;
}

}  // namespace orbs

void spawn_experience_orbs(OrbStore& store, const DVec3& position, std::int32_t amount) {
  std::int32_t remaining = amount;
  while (remaining > 0) {
    // Takes the largest portion that still fits, which needs kOrbPortions in descending order and
    // ending in a value no greater than 1. Without a match the end iterator would be dereferenced.
    const std::int32_t portion = *std::ranges::find_if(kOrbPortions, [&](std::int32_t p) { return p <= remaining; });
    remaining -= portion;
    // Drawn once per portion, even with no orb nearby. Only orbs whose id has this remainder can
    // take the portion: 7 admits 7, 47 and 87, so most neighbours do not.
    const std::int32_t r = store.merge_random.next_int(40);
    const Aabb around{{position[0] - 0.5, position[1] - 0.5, position[2] - 0.5},
                      {position[0] + 0.5, position[1] + 0.5, position[2] + 0.5}};
    std::optional<std::size_t> winner;
    std::pair<EntitySectionKey, std::uint64_t> best{};
    for (std::size_t i = 0; i < store.orbs.size(); ++i) {
      const ExperienceOrb& orb = store.orbs[i];
      if (orb.value != portion) continue;
      if ((static_cast<std::int64_t>(orb.entity_id) - r) % 40 != 0) continue;
      if (!boxes_overlap(orbs::orb_box(orb.position, {}), around)) continue;
      if (!items::is_resident(store.resident_chunks, orb.position)) continue;
      const std::pair<EntitySectionKey, std::uint64_t> key{section_key(orb.position), orb.section_stamp};
      // The lowest section key wins, then the lowest stamp, so the position in the vector decides
      // only between equal keys and the whole list has to be scanned.
      if (!winner || key < best) {
        winner = i;
        best = key;
      }
    }
    if (winner) {
      ExperienceOrb& orb = store.orbs[*winner];
      ++orb.count;
      // The orb's lifetime starts again, unlike a merge during the tick, which keeps the younger
      // of two ages.
      orb.age = 0;
      const std::optional<SavedUuid> uuid = orbs::known_uuid(orb);
      if (uuid && items::position_valid(position) && items::position_valid(orb.position)) {
        store.spawn_merge_records.push_back({*uuid, position, orb.position});
      } else {
        store.bookkeeping_incomplete = true;
      }
      continue;
    }
    ExperienceOrb orb;
    // The order of these draws is part of the result. Horizontal motion falls between -0.2 and 0.2
    // and vertical motion between 0 and 0.4, so a new orb never starts downward.
    orb.yaw = store.motion_random.next_float() * 360.0f;
    orb.motion[0] = (store.motion_random.next_double() * 0.2 - 0.1) * 2.0;
    orb.motion[1] = store.motion_random.next_double() * 0.2 * 2.0;
    orb.motion[2] = (store.motion_random.next_double() * 0.2 - 0.1) * 2.0;
    orb.entity_id = next_id(store.next_entity_id);
    orb.section_stamp = store.next_section_stamp++;
    orb.random = Lcg48Random(static_cast<std::uint64_t>(store.seed_random.next_long()));
    std::array<std::uint8_t, 16> bytes{};
    // If no random bytes are available the orb still spawns, but without a uuid of its own, so its
    // merges and removal cannot be recorded.
    if (store.system_random && store.system_random(bytes)) {
      // Sets the version 4 and variant bits of a random UUID and leaves the other bits as drawn.
      bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
      bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
      for (std::size_t w = 0; w < 4; ++w) {
        // The first byte is the highest: 12 34 56 78 in hexadecimal becomes 0x12345678.
        const std::uint32_t word = static_cast<std::uint32_t>(bytes[4 * w]) << 24 |
                                   static_cast<std::uint32_t>(bytes[4 * w + 1]) << 16 |
                                   static_cast<std::uint32_t>(bytes[4 * w + 2]) << 8 | bytes[4 * w + 3];
        orb.uuid[w] = static_cast<std::int32_t>(word);
      }
      orb.identity = EntityIdentityTag::OwnUuid;
    }
    orb.trace_intact = items::position_valid(position);
    // The trace has to start exactly at the position, because the first step is accepted only if
    // it begins where the trace ends.
    orb.spawn_position = orb.trace_position = orb.position = orb.previous_position = position;
    if (const std::optional<ChunkPos> chunk = items::chunk_of_position(position)) orb.trace_chunks.insert(*chunk);
    orb.value = portion;
    store.orbs.push_back(std::move(orb));
  }
  publish_if_any(store);
}

std::uint8_t orb_size_class(const OrbSnapshot& orb) {
  // Counts down from 10 for the first portion, 9 for the second and so on. The last portion is
  // left out of the loop, so values below the one before it give 0.
  for (std::size_t i = 0; i < kOrbPortions.size() - 1; ++i) {
    if (orb.value >= kOrbPortions[i]) return static_cast<std::uint8_t>(10 - i);
  }
  return 0;
}

std::size_t orb_snapshot(OrbStore& store) {
  std::vector<OrbSnapshot> out;
  out.reserve(store.orbs.size());
  const items::ResidentLookup resident(store.resident_chunks);
  for (const ExperienceOrb& orb : store.orbs) {
    if (!resident.contains(orb.position)) continue;
    out.push_back({orb.position, orb.previous_position, orb.value, orb.tick_count});
  }
  const std::size_t n = out.size();
  store.snapshot = Shared<std::vector<OrbSnapshot>>::make(std::move(out));
  return n;
}

namespace orbs {

void set_resident_chunks(OrbStore& store, std::set<ChunkPos> resident) {
  // Without an earlier set there is nothing to compare with, so no orb counts as newly arrived.
  if (store.resident_chunks) {
    std::vector<std::size_t> collected;
    for (std::size_t i = 0; i < store.orbs.size(); ++i) {
      const std::optional<ChunkPos> chunk = items::resident_chunk_of(store.orbs[i].position);
      if (chunk && !store.resident_chunks->contains(*chunk) && resident.contains(*chunk)) collected.push_back(i);
    }
    // The orbs are collected and sorted by their old stamps before new ones are given out, so they
    // keep their relative order under the new ids and stamps.
    std::ranges::stable_sort(collected, {}, [&](std::size_t i) { return store.orbs[i].section_stamp; });
    for (std::size_t i : collected) {
      ExperienceOrb& orb = store.orbs[i];
      orb.tick_count = 0;
      orb.previous_position = orb.position;
      orb.unsupported_on_ground = false;
      orb.entity_id = next_id(store.next_entity_id);
      orb.section_stamp = store.next_section_stamp++;
    }
  }
  // Replaced only after the comparison above, which needs both the old and the new set, and before
  // the snapshot, which filters by it.
  store.resident_chunks = std::move(resident);
  orb_snapshot(store);
}

void push_out_of_blocks(OrbStore& store, const std::function<std::optional<double>(const Aabb&)>& lift) {
  bool moved = false;
  for (ExperienceOrb& orb : store.orbs) {
    if (!items::is_resident(store.resident_chunks, orb.position)) continue;
    const std::optional<double> up = lift(orb_box(orb.position, {}));
    if (!up) continue;
    const EntitySectionKey before = section_key(orb.position);
    orb.position[1] += *up;
    // Both positions move together, so the lift does not show up as movement between ticks.
    orb.previous_position = orb.position;
    if (section_key(orb.position) != before) orb.section_stamp = store.next_section_stamp++;
    moved = true;
  }
  if (moved) orb_snapshot(store);
}

// The orb gets a new id, stamp and random seed, while its physical state comes from the record.
// Each call publishes a snapshot.
void restore_saved_orb(OrbStore& store, const SavedOrbRecord& saved) {
  ExperienceOrb orb;
  orb.entity_id = next_id(store.next_entity_id);
  orb.section_stamp = store.next_section_stamp++;
  orb.random = Lcg48Random(static_cast<std::uint64_t>(store.seed_random.next_long()));
  orb.identity = EntityIdentityTag::Saved;
  if (saved.saved) {
    orb.saved_compound = saved.saved;
    // If the read fails the distance stays unset, which means unknown rather than 0.
    if (Result<double> fall = saved_entities::read_fall_distance(*saved.saved)) orb.saved_fall_distance = *fall;
  }
  orb.health = saved.health;
  orb.fire_ticks = saved.fire;
  orb.invulnerable_time = saved.invulnerable_time;
  orb.invulnerable = saved.invulnerable;
  orb.value = saved.value;
  orb.age = saved.age;
  orb.count = saved.count;
  orb.motion = saved.motion;
  orb.on_ground = saved.on_ground;
  orb.no_gravity = saved.no_gravity;
  orb.position = orb.previous_position = saved.position;
  store.orbs.push_back(std::move(orb));
  orb_snapshot(store);
}

void trace_movement(ExperienceOrb& orb, const DVec3& from, const DVec3& to, bool plain) {
  orb.traced = true;
  // Once broken, a trace never becomes intact again. A step that does not begin where the last one
  // ended breaks it too.
  orb.trace_intact = orb.trace_intact && plain && from == orb.trace_position;
  const std::optional<ChunkPos> a = items::chunk_of_position(from);
  const std::optional<ChunkPos> b = to == from ? a : items::chunk_of_position(to);
  if (!a || !b) {
    orb.trace_intact = false;
    return;
  }
  const std::int64_t x0 = std::min(a->x, b->x), x1 = std::max(a->x, b->x);
  const std::int64_t z0 = std::min(a->z, b->z), z1 = std::max(a->z, b->z);
  // Limits how many chunks one step may add: a rectangle of 8 by 8 is 64 and passes, 5 by 13 is 65
  // and breaks the trace.
  if ((x1 - x0 + 1) * (z1 - z0 + 1) >= 65) {
    orb.trace_intact = false;
    return;
  }
  for (std::int64_t x = x0; x <= x1; ++x) {
    for (std::int64_t z = z0; z <= z1; ++z)
      orb.trace_chunks.insert(ChunkPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
  }
  orb.trace_position = to;
}

void record_removal(const ExperienceOrb& orb, RemovalReason reason, std::vector<ExperienceOrb>& removed_saved,
                    std::vector<RemovedTracedOrb>& removed_traced) {
  if (orb.saved_compound && orb.identity == EntityIdentityTag::Saved) {
    removed_saved.push_back(orb);
    // The tick lowers the count to 0 before recording a pickup, so the copy is set back to the one
    // unit that was taken.
    if (reason == RemovalReason::PickedUp) removed_saved.back().count = 1;
    return;
  }
  // An orb that fails this test is dropped without a record; callers notice because the lists have
  // not grown.
  if (orb.identity == EntityIdentityTag::OwnUuid && !orb.saved_compound && orb.traced && orb.trace_intact &&
      orb.position == orb.trace_position && !orb.diverged) {
    removed_traced.push_back({orb.uuid, orb.trace_chunks, reason});
  }
}

}  // namespace orbs
}  // namespace loam
