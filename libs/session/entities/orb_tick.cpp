/*
 * Advances the resident experience orbs by one tick: fluids, fire, merging, the pull toward the
 * player, collision, contacts, friction, ageing and pickup, in an order that matters because later
 * steps read what earlier ones wrote. Both public ticks run tick_orbs, and the Demo variant leaves
 * out the steps that read fluids, bubble columns and ground blocks. Orbs that go are only marked
 * in a vector parallel to the store, so indices and the grid stay valid until the erase at the
 * end. Removals that can be accounted for are recorded in the store; if a marked orb has no
 * record, bookkeeping_incomplete is set.
 */
#include "session/entities/orb_tick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/saturating.h"
#include "gamedata/enchantments/damage_types.h"
#include "resources/resource_id.h"
#include "session/entities/entity_tick_stages.h"
#include "session/entities/resident_lookup.h"
#include "session/items/damage_resistance.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The digits matter: writing 0.98 for 0.9800000190734863 would shift an orb's path a little more
// with each tick.
constexpr double kEyeOffset = 0.42500001192092896;
constexpr double kWaterDrag = 0.9900000095367432;
constexpr double kFluidRise = 0.0005000000237487257;
constexpr double kFluidRiseCap = 0.05999999865889549;
constexpr double kAirFriction = 0.9800000190734863;
constexpr double kGroundFriction = 0.5880000591278076;
constexpr double kStillSpeed = 9.999999747378752e-06;
constexpr double kPlayerHalfWidth = 0.30000001192092896;
constexpr double kWaterPush = 0.014;

// The grid is filled, searched and updated through this one function, so an orb is found under the
// cell it was filed in.
OrbCell cell_of(const DVec3& p) {
  return {saturating_floor<std::int64_t>(p[0]), saturating_floor<std::int64_t>(p[1]),
          saturating_floor<std::int64_t>(p[2])};
}

using entity_stages::strictly_overlap;

Aabb grown(const Aabb& b, double x, double y, double z) {
  return Aabb{{b.min[0] - x, b.min[1] - y, b.min[2] - z}, {b.max[0] + x, b.max[1] + y, b.max[2] + z}};
}

// The share of its velocity an orb on the ground keeps each tick, so a larger value is more
// slippery: 0.1 becomes about 0.097 on blue ice and 0.059 on an ordinary block.
double ground_friction(const BlockTraits& traits) {
  if (traits.is(BlockGroup::SlipperyIce)) return 0.9604000449180603;
  if (traits.is(NamedBlock::BlueIce)) return 0.9692200422286987;
  if (traits.is(NamedBlock::SlimeBlock)) return 0.784000039100647;
  return kGroundFriction;
}

// Scratch state of one tick. The marks and the grid hold indices into store.orbs, so that vector
// must not grow, shrink or be reordered while this lives.
struct OrbTick {
  OrbStore& store;
  std::vector<bool> removed;
  std::optional<OrbGrid> grid;
  items::ResidentLookup resident;
  explicit OrbTick(OrbStore& s) : store(s), removed(s.orbs.size(), false), resident(s.resident_chunks) {}
};

// Absorbs neighbours into the orb at s_index. A neighbour qualifies if it has the same value, is
// resident, overlaps the widened box and has an entity id that differs by a multiple of 40: ids 5
// and 45 can merge, 5 and 46 cannot.
void merge_with_neighbours(OrbTick& tick, std::size_t s_index, EntityWorld& world, bool saved, const IVec3& o) {
  OrbStore& store = tick.store;
  std::vector<std::size_t> all;
  const std::vector<std::size_t>* candidates = nullptr;
  std::vector<std::size_t> listed;
  if (store.orbs.size() >= kOrbGridThreshold) {
    // Built at the first merge of the tick that needs it, from the positions at that moment;
    // tick_orbs refiles orbs that change cell afterwards.
    if (!tick.grid) {
      tick.grid.emplace();
      for (std::size_t k = 0; k < store.orbs.size(); ++k) {
        if (!tick.removed[k] && tick.resident.contains(store.orbs[k].position))
          (*tick.grid)[cell_of(store.orbs[k].position)].push_back(k);
      }
    }
    listed = orbs::merge_candidates(*tick.grid, store.orbs[s_index].position);
    candidates = &listed;
  } else {
    all.resize(store.orbs.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    candidates = &all;
  }
  // Two orbs can meet only if they are less than 1 apart on each axis (0.25 + 0.5 + 0.25
  // sideways), so their cells differ by at most 1. A wider reach here would need more than the 27
  // cells merge_candidates reads.
  const Aabb reach = grown(orbs::orb_box(store.orbs[s_index].position, {}), 0.5, 0.5, 0.5);
  for (std::size_t c : *candidates) {
    if (c == s_index || tick.removed[c]) continue;
    ExperienceOrb& other = store.orbs[c];
    ExperienceOrb& s = store.orbs[s_index];
    // The cheap tests first: only the order of pure tests changes.
    if ((static_cast<std::int64_t>(other.entity_id) - s.entity_id) % 40 != 0) continue;
    // The merged orb keeps one value and a count, so orbs of different value could not be told
    // apart afterwards.
    if (other.value != s.value) continue;
    if (!strictly_overlap(orbs::orb_box(other.position, {}), reach)) continue;
    if (!tick.resident.contains(other.position)) continue;
    const std::optional<SavedUuid> su = orbs::known_uuid(s);
    const std::optional<SavedUuid> cu = orbs::known_uuid(other);
    if (su && cu && *su != *cu) {
      // The trace is completed on a copy, which is used only for the removal record; the absorbed
      // orb itself stays untouched.
      ExperienceOrb copy = other;
      // record_removal accepts only traced orbs, and one that has not moved yet has no trace. A
      // step from its position to itself supplies one, which stays intact only if the sweep is
      // plain.
      if (!copy.saved_compound && !copy.traced) {
        bool plain = false;
        if (saved && !copy.diverged && copy.fire_ticks == 0)
          plain = world.sweep_is_plain(orbs::orb_box(copy.position, o), {0, 0, 0});
        orbs::trace_movement(copy, copy.position, copy.position, plain);
      }
      // record_removal may add nothing, so the list sizes before and after tell whether a record
      // was made. The merge is noted only then.
      const std::size_t before = store.removed_saved_orbs.size() + store.removed_traced_orbs.size();
      orbs::record_removal(copy, RemovalReason::Merged, store.removed_saved_orbs, store.removed_traced_orbs);
      if (store.removed_saved_orbs.size() + store.removed_traced_orbs.size() != before)
        store.merge_records.push_back({*su, *cu, s.position, other.position});
    }
    // Added as unsigned so that an overflowing count wraps instead of being undefined behaviour.
    s.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.count) + static_cast<std::uint32_t>(other.count));
    // The younger age wins, so merging never brings an orb closer to despawning.
    s.age = std::min(s.age, other.age);
    s.diverged = s.diverged || other.diverged;
    // An absorbed orb with a higher index is skipped when the main loop reaches it; one with a
    // lower index has already had its tick.
    tick.removed[c] = true;
  }
}

enum class Variant : std::uint8_t { Demo, Saved };

void tick_orbs(OrbStore& store, const OrbTickInputs& in, EntityWorld& world, Variant variant) {
  const bool saved = variant == Variant::Saved;
  // Counts down before the early return, so the cooldown runs out even while there are no orbs.
  store.pickup_cooldown = store.pickup_cooldown > 0 ? static_cast<std::uint8_t>(store.pickup_cooldown - 1) : 0;
  if (store.orbs.empty()) return;
  OrbTick tick(store);
  const std::size_t n = store.orbs.size();
  const std::size_t removed_before = store.removed_saved_orbs.size() + store.removed_traced_orbs.size();
  // Orb positions are absolute, while the player and the boxes given to the world are relative to
  // this origin. Merging compares orbs with each other and uses a zero origin instead.
  const IVec3& o = in.origin;
  const bool pickup = in.pickup_allowed && in.mode != GameMode::Spectator;
  const double lava_strength = saved && in.fast_lava ? 0.007 : 0.0023333333333333335;
  const DVec3& pp = in.player_position;
  const double height = pose_box_height(in.pose);
  const Aabb player_reach{{pp[0] - kPlayerHalfWidth - 1.0, pp[1] - 0.5, pp[2] - kPlayerHalfWidth - 1.0},
                          {pp[0] + kPlayerHalfWidth + 1.0, pp[1] + height + 0.5, pp[2] + kPlayerHalfWidth + 1.0}};

  for (std::size_t i = 0; i < n; ++i) {
    if (tick.removed[i]) continue;
    // Orbs outside the resident chunks are frozen: they neither move, burn nor age.
    if (!tick.resident.contains(store.orbs[i].position)) continue;
    ExperienceOrb& orb = store.orbs[i];
    const Aabb box = orbs::orb_box(orb.position, o);
    // 5-6
    orb.previous_position = orb.position;
    EntityFluids fluids;
    if (saved) fluids = world.fluids(box, box.min[1] + kEyeOffset);
    const double water = fluids.water.height;
    const double lava = fluids.lava.height;
    entity_stages::settle_fall_in_fluids(orb, water, lava);
    // 7-8
    if (orb.invulnerable_time > 0) --orb.invulnerable_time;
    const EnchantmentRegistry* damage = store.damage_context ? store.damage_context->get() : nullptr;
    // Without the registry the damage rules cannot be checked, so the state of a burning orb is no
    // longer certain.
    if (!damage && orb.fire_ticks > 0) orb.diverged = true;
    if (orb.fire_ticks > 0) {
      // Burning hurts once per 20 ticks of fire: 300 ticks give hits at 300, 280 and so on down to
      // 20, 15 in all. In lava the fire only counts down here.
      if (orb.fire_ticks % 20 == 0 && (!saved || lava <= 0)) {
        const ExperienceOrb::HitOutcome hurt = ExperienceOrb::hurt(orb, 1.0f, "voxelmoor:on_fire", damage);
        --orb.fire_ticks;
        if (hurt == ExperienceOrb::HitOutcome::Killed) {
          // No removal record is made for a burnt orb, so the tally at the tick end sets
          // bookkeeping_incomplete.
          tick.removed[i] = true;
          continue;
        }
        if (hurt == ExperienceOrb::HitOutcome::Failed) orb.diverged = true;
      } else {
        --orb.fire_ticks;
      }
    }
    if (saved && (lava > 0 || fluids.lava_at_block)) orb.diverged = true;
    // 9-11
    orb.motion = movement::apply_fluid_push(fluids.water, orb.motion, kWaterPush);
    orb.motion = movement::apply_fluid_push(fluids.lava, orb.motion, lava_strength);
    // Water over the eyes replaces gravity with a slow rise up to a cap; the drag acts on the
    // horizontal axes only.
    if (saved && fluids.water.eyes) {
      orb.motion = {orb.motion[0] * kWaterDrag, std::min(orb.motion[1] + kFluidRise, kFluidRiseCap),
                    orb.motion[2] * kWaterDrag};
    } else if (!orb.no_gravity && world.box_is_free(box)) {
      orb.motion[1] -= 0.03;
    }
    if (saved && fluids.lava_at_block) {
      // The four draws are separate statements because their order decides which axis gets which
      // number; inside one expression the order would not be fixed.
      const float a = orb.random.next_float();
      const float b = orb.random.next_float();
      const float c = orb.random.next_float();
      const float d = orb.random.next_float();
      orb.motion = {static_cast<double>((a - b) * 0.2f), static_cast<double>(0.2f),
                    static_cast<double>((c - d) * 0.2f)};
    }
    // 12
    const std::int32_t t = static_cast<std::int32_t>(static_cast<std::uint32_t>(orb.tick_count) + 1u);
    // Merging is tried on ticks 1, 21, 41 and so on, so a new orb tries in its first tick. The
    // stored tick_count changes only near the end of the pass.
    if (t % 20 == 1) merge_with_neighbours(tick, i, world, saved, o);
    ExperienceOrb& me = store.orbs[i];
    // 13
    if (pickup) {
      const DVec3 rel{me.position[0] - o.x, me.position[1] - o.y, me.position[2] - o.z};
      const double dx = pp[0] - rel[0], dy = pp[1] - rel[1], dz = pp[2] - rel[2];
      // The distance to the player's feet decides whether the orb is pulled, while the pull itself
      // aims at half eye height.
      if (dx * dx + dy * dy + dz * dz < 64.0) {
        const DVec3 d{pp[0] - rel[0], pp[1] + pose_half_eye_height(in.pose) - rel[1], pp[2] - rel[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Avoids dividing by a length near zero when the orb is already at the target.
        if (l >= 1e-4) {
          // The pull grows as the orb comes closer: at distance 4 it is 0.5 * 0.5 * 0.1 = 0.025
          // per tick, and at 8 it is 0.
          const double k = (1.0 - l / 8.0) * (1.0 - l / 8.0) * 0.1;
          for (int a = 0; a < 3; ++a) me.motion[a] += d[a] / l * k;
        }
      }
    }
    // 14-15
    const Aabb start = orbs::orb_box(me.position, o);
    // The wanted motion is kept because me.motion changes below, while landing, contacts and the
    // bounce still need the value from before the collision.
    const DVec3 v = me.motion;
    const DVec3 m = world.move_box(start, v, me.on_ground);
    for (int a = 0; a < 3; ++a) me.position[a] += m[a];
    if (std::abs(me.motion[0] - m[0]) >= kStillSpeed) me.motion[0] = 0;
    if (std::abs(me.motion[2] - m[2]) >= kStillSpeed) me.motion[2] = 0;
    // Only a downward move that was cut short counts as landing; hitting a ceiling does not.
    me.on_ground = v[1] < 0 && m[1] != v[1];
    const double fell = static_cast<double>(static_cast<float>(m[1]));
    const bool in_water = saved && water > 0;
    bool skip_fall = false;
    if (me.saved_fall_distance) {
      // On landing, the saved distance stays known only if it does not exceed this value. A saved
      // 0 with no downward move gives 0 > 0, which is false, and it stays 0; a saved 0 after
      // moving down 0.1 gives 0 > -0.1, and it is dropped.
      const double landed = m[1] < 0 && !in_water ? fell : 0.0;
      if (me.on_ground && *me.saved_fall_distance > landed) {
        me.saved_fall_distance.reset();
      } else if (me.on_ground) {
        me.saved_fall_distance = 0.0;
        if (me.identity != EntityIdentityTag::Saved) me.fall_distance = 0.0;
        skip_fall = true;
      } else if (m[1] < 0 && !in_water) {
        *me.saved_fall_distance += -fell;
      }
    }
    if (!skip_fall && me.identity != EntityIdentityTag::Saved) {
      if (me.on_ground) {
        me.fall_distance = 0.0;
      } else if (m[1] < 0 && !in_water) {
        me.fall_distance += -fell;
      }
    }
    if (m[1] != v[1]) me.motion[1] = 0;
    // 16: bubble columns.
    if (saved) {
      std::optional<std::vector<BubbleContact>> columns = world.bubble_columns(start, m, v);
      // No list means the columns could not be determined, which is not the same as an empty list,
      // so the orb counts as diverged.
      if (!columns) {
        me.diverged = true;
        world.note_bubble_column_contact();
      } else {
        for (const BubbleContact& c : *columns) {
          me.diverged = true;  // a column's push leaves the path the trace can follow
          entity_stages::meet_bubble_column(me, c, world, o);
        }
      }
    }
    // 17: fluids met, rain and the extinguish sound.
    const DVec3 rel{me.position[0] - o.x, me.position[1] - o.y, me.position[2] - o.z};
    // Taken before the contacts, so an orb set alight and put out within this step makes no
    // extinguish sound.
    const bool burning_before = me.fire_ticks > 0;
    if (saved) {
      std::optional<std::vector<std::uint8_t>> kinds = world.fluid_contacts(start, m, v);
      bool killed = false;
      if (!kinds) {
        me.diverged = true;
      } else {
        for (std::uint8_t kind : *kinds) {
          // Contacts apply in list order: kind 0 after another kind leaves the fire out, the
          // reverse leaves it burning. The minimum keeps a fire value that is already negative.
          if (kind == 0) {
            me.fire_ticks = std::min(me.fire_ticks, 0);
            continue;
          }
          me.diverged = true;
          me.fire_ticks = std::max(me.fire_ticks, 300);
          const ExperienceOrb::HitOutcome hurt = ExperienceOrb::hurt(me, 4.0f, "voxelmoor:lava", damage);
          if (hurt == ExperienceOrb::HitOutcome::Killed) {
            killed = true;
            break;
          }
          if (hurt == ExperienceOrb::HitOutcome::Failed) me.diverged = true;
        }
      }
      // The flag carries the kill out of the contact loop, where continue would only move to the
      // next contact.
      if (killed) {
        tick.removed[i] = true;
        continue;
      }
      if (me.fire_ticks > 0) {
        const Rain rain = world.rain_exposure(rel, 0.5);
        if (rain == Rain::Raining) me.fire_ticks = 0;
        if (rain == Rain::Unknown) me.diverged = true;
      }
      if (burning_before && me.fire_ticks <= 0) {
        // Drawn only when the sound plays, so the orb's random sequence depends on this condition.
        // The pitch lies between 1.2 and 2.0.
        const float a = me.random.next_float();
        const float b = me.random.next_float();
        push_ring(store.extinguish_sounds, ExtinguishSound{me.position, 1.6f + (a - b) * 0.4f});
      }
    } else if (me.fire_ticks > 0 && entity_stages::rain_cell_unknown(rel, 0.5)) {
      me.diverged = true;
    }
    // 18; an orb that stayed where it was keeps its section and cell.
    const bool stayed = me.previous_position == me.position;
    // The new stamp places the orb behind those already in the section, an order that spawn
    // merging uses to choose between orbs.
    if (!stayed && section_key(me.previous_position) != section_key(me.position))
      me.section_stamp = store.next_section_stamp++;
    // Orbs that merge later in this tick read the grid, so the index must move to the new cell;
    // otherwise they would miss this orb.
    if (tick.grid && !stayed) {
      const OrbCell from = cell_of(me.previous_position);
      const OrbCell to = cell_of(me.position);
      if (from != to) {
        if (auto it = tick.grid->find(from); it != tick.grid->end()) {
          std::erase(it->second, i);
          if (it->second.empty()) tick.grid->erase(it);
        }
        (*tick.grid)[to].push_back(i);
      }
    }
    // 19-20
    const bool plain = saved && lava <= 0 && water <= 0 && !fluids.lava_at_block && me.fire_ticks == 0 &&
                       !me.diverged && world.sweep_is_plain(start, m);
    // In the Demo variant plain is false, so the first step breaks the trace for good.
    if (me.identity != EntityIdentityTag::Saved) orbs::trace_movement(me, me.previous_position, me.position, plain);
    if (me.saved_compound && !plain) me.saved_fall_distance.reset();
    // 21: support and friction.
    const std::optional<IVec3> support = entity_stages::find_support(me, world, rel, 0.25, m);
    double f = kAirFriction;
    if (me.on_ground) {
      f = kGroundFriction;
      if (saved) {
        if (const std::optional<EntityBlock> below = entity_stages::block_below(world, rel, support))
          f = ground_friction(below->traits);
      }
    }
    for (int a = 0; a < 3; ++a) me.motion[a] *= f;
    // Bounces with 0.4 of the speed before the collision: -0.5 becomes 0.2. An orb at rest reaches
    // exactly -0.03 through gravity, fails the strict test and stays down.
    if (me.on_ground && v[1] < -0.03) me.motion[1] = v[1] * -0.4;
    // 22
    me.tick_count = t;
    me.age = static_cast<std::int32_t>(static_cast<std::uint32_t>(me.age) + 1u);
    // An orb whose age equals the limit still lives; the next tick removes it.
    if (me.age > kDespawnAge) {
      tick.removed[i] = true;
      orbs::record_removal(me, RemovalReason::Despawned, store.removed_saved_orbs, store.removed_traced_orbs);
      continue;
    }
    // 23: pickup.
    if (!pickup || store.pickup_cooldown != 0 || !in.inventory || !in.player_random) continue;
    if (!strictly_overlap(orbs::orb_box(me.position, o), player_reach)) continue;
    // Draws are made on a copy that is written back only once the pickup has gone through, so a
    // failed attempt leaves the player's random sequence unchanged.
    Lcg48Random random = *in.player_random;
    Result<RepairOutcome> repaired = world.repair_with_experience(**in.inventory, me.value, random);
    if (!repaired) continue;
    // Must come before the inventory is changed: if the experience is refused, neither the items
    // nor the orb may be altered.
    if (repaired->remaining >= 1 && !world.add_experience(repaired->remaining)) continue;
    if (repaired->repaired) in.inventory->make_mut() = std::move(*repaired->repaired);
    *in.player_random = random;
    bool recorded = false;
    if (me.saved_compound && items::position_valid(me.position)) {
      Result<std::optional<SavedUuid>> uuid = nbt_uuid::read(*me.saved_compound, "UUID");
      if (uuid && *uuid) {
        store.picked_saved_orbs[**uuid].insert(*items::chunk_of_position(me.position));
        recorded = true;
      }
    }
    // An orb with its own uuid is recorded only if its trace is unbroken and ends exactly where it
    // was picked up.
    if (!recorded && me.identity == EntityIdentityTag::OwnUuid && me.traced && me.trace_intact &&
        me.position == me.trace_position && !me.diverged && items::position_valid(me.position)) {
      store.picked_traced_orbs[me.uuid].insert(*items::chunk_of_position(me.position));
      recorded = true;
    }
    if (!recorded) store.bookkeeping_incomplete = true;
    // Also blocks the remaining orbs of this tick. The next tick counts down to 1 and the one
    // after to 0, so at most one orb is picked up every two ticks.
    store.pickup_cooldown = 2;
    bool silent = false;
    if (me.saved_compound) {
      if (const NbtTag* tag = me.saved_compound->compound_get("Silent")) {
        const std::optional<std::uint8_t> b = orbs::nbt_number_as_byte(*tag);
        silent = b && *b != 0;
      }
    }
    if (!silent) push_ring(store.pickup_sounds, me.position);
    // A pickup takes one unit of a merged orb: with a count of 3 the orb stays for two more.
    if (--me.count <= 0) {
      tick.removed[i] = true;
      orbs::record_removal(me, RemovalReason::PickedUp, store.removed_saved_orbs, store.removed_traced_orbs);
    }
  }

  // Tick end.
  const std::size_t marked = static_cast<std::size_t>(std::ranges::count(tick.removed, true));
  // The lists carry over from earlier ticks, so only their growth is compared with the marks. A
  // difference means an orb went without a record.
  if (marked != store.removed_saved_orbs.size() + store.removed_traced_orbs.size() - removed_before)
    store.bookkeeping_incomplete = true;
  erase_marked(store.orbs, tick.removed, n);
  orb_snapshot(store);
}

}  // namespace

std::size_t OrbCellHash::operator()(const OrbCell& c) const {
  std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ULL;
  h ^= static_cast<std::uint64_t>(c.y) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
  // Hash collisions cost only time, because the map still compares whole cells.
  h ^= static_cast<std::uint64_t>(c.z) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h);
}

void ExperienceOrb::tick(OrbStore& store, const OrbTickInputs& inputs, EntityWorld& demo) {
  tick_orbs(store, inputs, demo, Variant::Demo);
}

void ExperienceOrb::tick_world(OrbStore& store, const OrbTickInputs& inputs, EntityWorld& world) {
  tick_orbs(store, inputs, world, Variant::Saved);
}

// Failed means the outcome could not be decided, and health is then untouched. Survived covers
// both an ignored hit and one that left health above 0.
ExperienceOrb::HitOutcome ExperienceOrb::hurt(ExperienceOrb& orb, float amount, std::string_view damage_type,
                                              const EnchantmentRegistry* context) {
  if (context) {
    Result<ResourceId> id = ResourceId::parse(damage_type);
    if (!id) return HitOutcome::Failed;
    Result<bool> defined = damage_types::lookup_or_unavailable(context, *id);
    if (!defined || !*defined) return HitOutcome::Failed;
    Result<bool> fall = damage_types::has_tag(*context, "voxelmoor:is_fall", damage_type);
    if (!fall) return HitOutcome::Failed;
    if (*fall) {
      Result<bool> immune = fall_immunity::tag_contains(&context->fall_damage_immune, "voxelmoor:experience_orb");
      if (!immune) return HitOutcome::Failed;
      if (*immune) return HitOutcome::Survived;
    }
    if (orb.invulnerable || orb.invulnerable_time > 0) {
      Result<bool> bypass = damage_types::has_tag(*context, "voxelmoor:bypasses_invulnerability", damage_type);
      if (!bypass) return HitOutcome::Failed;
      if (!*bypass) return HitOutcome::Survived;
    }
  } else if (orb.invulnerable || orb.invulnerable_time > 0) {
    // Without the registry it is unknown whether the damage bypasses invulnerability, so neither
    // answer would be right.
    return HitOutcome::Failed;
  }
  // Damage adds up across hits: health 5 falls to 1 after a hit of 4, and a second one kills.
  orb.health = saturating_cast<std::int32_t>(static_cast<float>(orb.health) - amount);
  return orb.health <= 0 ? HitOutcome::Killed : HitOutcome::Survived;
}

namespace orbs {

std::vector<std::size_t> merge_candidates(const OrbGrid& grid, const DVec3& position) {
  const OrbCell c = cell_of(position);
  std::vector<std::size_t> out;
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dz = -1; dz <= 1; ++dz) {
        // Saturating keeps neighbours of an extreme cell from overflowing. Such a cell can then be
        // listed twice, and the caller skips a repeat it has already absorbed.
        const auto it = grid.find(OrbCell{saturating_add(c.x, dx), saturating_add(c.y, dy), saturating_add(c.z, dz)});
        if (it != grid.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
    }
  }
  return out;
}

std::optional<std::uint8_t> nbt_number_as_byte(const NbtTag& tag) { return items::number_low_byte(tag); }

}  // namespace orbs
}  // namespace loam
