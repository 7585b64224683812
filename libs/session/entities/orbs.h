#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "session/entities/items.h"
#include "world/movement.h"

namespace loam {

struct SavedOrbRecord;
struct OrbStore;
struct OrbTickInputs;
class EntityWorld;

// One experience orb; positions are absolute. The box is 0.5 wide and 0.5 high on the position.
struct ExperienceOrb {
  Lcg48Random random{0};
  std::optional<double> saved_fall_distance;
  // Only while `identity` is not `EntityIdentityTag::Saved`.
  DVec3 spawn_position{};
  double fall_distance = 0.0;
  DVec3 trace_position{};
  std::set<ChunkPos> trace_chunks;
  float yaw = 0.0f;
  EntityIdentityTag identity = EntityIdentityTag::None;
  SavedUuid uuid{};
  bool trace_intact = false;
  bool traced = false;

  std::int32_t health = 5;
  std::int32_t fire_ticks = 0;
  std::int32_t invulnerable_time = 0;
  bool invulnerable = false;
  std::uint64_t section_stamp = 0;
  DVec3 position{};
  DVec3 previous_position{};
  std::int32_t value = 0;
  std::int32_t tick_count = 0;
  DVec3 motion{};
  Shared<NbtTag> saved_compound;  // empty for spawned ones
  std::int32_t entity_id = 0;
  std::int32_t age = 0;
  std::int32_t count = 1;
  bool on_ground = false;
  bool unsupported_on_ground = false;
  bool no_gravity = false;
  bool diverged = false;

  // One tick of every orb: the demo world's, and the saved world's with fluids, bubble columns and
  // block friction.
  static void tick(OrbStore& store, const OrbTickInputs& inputs, EntityWorld& demo);
  static void tick_world(OrbStore& store, const OrbTickInputs& inputs, EntityWorld& world);
  // What one hit did to an orb (hurt or immune, it survives); `Failed` when the damage data could not
  // decide.
  enum class HitOutcome : std::uint8_t { Survived = 0, Killed = 1, Failed = 2 };
  static HitOutcome hurt(ExperienceOrb& orb, float amount, std::string_view damage_type,
                         const EnchantmentRegistry* context);
};

struct OrbMergeRecord {
  SavedUuid absorbing{};
  SavedUuid absorbed{};
  DVec3 absorbing_position{};
  DVec3 absorbed_position{};
};

struct OrbSpawnMergeRecord {
  SavedUuid orb{};
  DVec3 spawn_position{};
  DVec3 orb_position{};
};

struct RemovedTracedOrb {
  SavedUuid uuid{};
  std::set<ChunkPos> chunks;
  RemovalReason reason = RemovalReason::PickedUp;
};

// Every experience orb of one running game.
struct OrbStore {
  // Out of line: compiled once rather than in every file that holds one.
  OrbStore();
  ~OrbStore();
  OrbStore(OrbStore&&) noexcept;
  OrbStore& operator=(OrbStore&&) noexcept;
  OrbStore(const OrbStore&);
  OrbStore& operator=(const OrbStore&);

  Lcg48Random motion_random{0};
  Lcg48Random seed_random{0};
  Lcg48Random merge_random{0};
  std::optional<std::set<ChunkPos>> resident_chunks;
  std::vector<ExperienceOrb> orbs;
  std::deque<DVec3> pickup_sounds;
  std::deque<ExtinguishSound> extinguish_sounds;
  std::vector<OrbMergeRecord> merge_records;
  std::vector<OrbSpawnMergeRecord> spawn_merge_records;
  std::vector<ExperienceOrb> removed_saved_orbs;
  std::vector<RemovedTracedOrb> removed_traced_orbs;
  Shared<std::vector<OrbSnapshot>> snapshot = Shared<std::vector<OrbSnapshot>>::make();
  std::uint64_t next_section_stamp = 0;
  std::optional<EntityDamageContext> damage_context;
  std::map<SavedUuid, std::set<ChunkPos>> picked_saved_orbs;
  std::map<SavedUuid, std::set<ChunkPos>> picked_traced_orbs;
  std::uint32_t next_entity_id = 0;
  bool bookkeeping_incomplete = false;
  std::uint8_t pickup_cooldown = 0;
  SystemRandomSource system_random = platform_random_source();
};

// Icon sizes of orb values, largest first; also the portions amounts are split into.
inline constexpr std::array<std::int32_t, 11> kOrbPortions{2477, 1237, 617, 307, 149, 73, 37, 17, 7, 3, 1};

// Section order of merge candidates: section x, then z in its low 22 bits, then y in its low 20 bits
// (both unsigned), then the section stamp.
struct EntitySectionKey {
  std::int64_t x = 0;
  std::uint32_t z = 0;
  std::uint32_t y = 0;
  friend auto operator<=>(const EntitySectionKey&, const EntitySectionKey&) = default;
};
EntitySectionKey section_key(const DVec3& p);

void spawn_experience_orbs(OrbStore& store, const DVec3& position, std::int32_t amount);
std::uint8_t orb_size_class(const OrbSnapshot& orb);
std::size_t orb_snapshot(OrbStore& store);

namespace orbs {

Aabb orb_box(const DVec3& p, const IVec3& origin);
void set_resident_chunks(OrbStore& store, std::set<ChunkPos> resident);
// Lifts every resident orb by what `lift` answers for its box (absolute coordinates); republishes
// when one moved.
void push_out_of_blocks(OrbStore& store, const std::function<std::optional<double>(const Aabb&)>& lift);
void restore_saved_orb(OrbStore& store, const SavedOrbRecord& saved);
void trace_movement(ExperienceOrb& orb, const DVec3& from, const DVec3& to, bool plain);
void record_removal(const ExperienceOrb& orb, RemovalReason reason, std::vector<ExperienceOrb>& removed_saved,
                    std::vector<RemovedTracedOrb>& removed_traced);
// The orb's UUID for merge records; none when it is not known. Conflicting identities count as unknown.
std::optional<SavedUuid> known_uuid(const ExperienceOrb& orb);

}  // namespace orbs
}  // namespace loam
