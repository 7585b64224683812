#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "persistence/nbt_tag.h"
#include "session/entities/item_store.h"
#include "session/items/item_stack.h"
#include "session/residency/nbt_uuid.h"
#include "world/collision.h"

namespace loam {

struct SavedItemRecord;
struct ItemTickInputs;
struct ItemStore;
class EntityWorld;

// Fills the bytes from the operating system's random source; false when it could not.
using SystemRandomSource = std::function<bool(std::span<std::uint8_t>)>;
// The platform's source, which never fails softly.
SystemRandomSource platform_random_source();

// Where a dropped item's or an orb's identity lies: nowhere, in its own UUID, or in the saved entity
// compound.
enum class EntityIdentityTag : std::uint8_t { None = 0, OwnUuid = 1, Saved = 2 };

// Who threw a dropped item: no one, the player, or an entity not known here.
enum class Thrower : std::uint8_t { None = 0, Player = 1, Unknown = 2 };

// Why the bookkeeping lists record a removal: picked up whole, despawned by age, absorbed by a merge.
enum class RemovalReason : std::uint8_t { PickedUp = 0, Despawned = 1, Merged = 2 };

inline constexpr std::size_t kEntitySoundRing = 4096;
inline constexpr double kMaxTracedCoordinate = 30000512.0;
inline constexpr std::int32_t kNeverPickUp = 32767;
inline constexpr std::int32_t kNeverAge = -32768;
inline constexpr std::int32_t kDespawnAge = 5999;

// A ring that drops its oldest entry once it holds `kEntitySoundRing`.
template <typename T>
void push_ring(std::deque<T>& ring, T value) {
  if (ring.size() >= kEntitySoundRing) ring.pop_front();
  ring.push_back(std::move(value));
}

struct LastMove {
  DVec3 from{};
  DVec3 movement{};
  DVec3 requested{};
};

// One dropped item; positions are absolute world coordinates. The box is 0.25 wide and 0.25 high,
// standing on the position.
struct ItemEntity {
  Lcg48Random random{0};
  std::optional<double> saved_fall_distance;
  std::optional<LastMove> last_move;
  ItemStack stack;
  DVec3 position{};
  DVec3 previous_position{};
  std::int32_t tick_count = 0;
  float bob_offset = 0.0f;
  // Only while `identity` is not `EntityIdentityTag::Saved`.
  DVec3 spawn_position{};
  double fall_distance = 0.0;
  DVec3 trace_position{};
  std::set<ChunkPos> trace_chunks;
  float yaw = 0.0f;
  Thrower thrower = Thrower::None;
  SavedUuid thrower_uuid{};
  EntityIdentityTag identity = EntityIdentityTag::None;
  SavedUuid uuid{};
  bool trace_intact = false;

  std::int32_t health = 5;
  std::int32_t fire_ticks = 0;
  std::int32_t invulnerable_time = 0;
  bool invulnerable = false;
  DVec3 motion{};
  Shared<NbtTag> saved_compound;  // empty for spawned ones
  std::uint64_t section_stamp = 0;
  std::optional<SavedUuid> owner;
  std::int32_t pickup_delay = 0;
  std::int32_t age = 0;
  std::int32_t entity_id = 0;
  bool first_tick = true;
  bool in_water = false;
  bool on_ground = false;
  bool unsupported_on_ground = false;
  bool no_gravity = false;

  // One tick of every dropped item: the saved world's, and the demo world's without its environment.
  static void tick(ItemStore& store, const ItemTickInputs& inputs, EntityWorld& world);
  static void tick_session(ItemStore& store, const ItemTickInputs& inputs, EntityWorld& demo);
};

struct PositionedSound {
  std::string name;
  float volume = 1.0f;
  float pitch = 1.0f;
  std::uint8_t category = 2;
  DVec3 position{};
};

struct ExtinguishSound {
  DVec3 position{};
  float pitch = 1.0f;
};

struct SplashEvent {
  DVec3 position{};
  DVec3 motion{};
  std::int32_t entity_id = 0;
  std::optional<SavedUuid> uuid;
};

struct PickupRecord {
  ItemStack stack;  // as it was before the pickup
  SavedUuid uuid{};
  std::int32_t inserted = 0;
  std::int32_t vanished = 0;
  bool whole = false;
  std::set<ChunkPos> chunks;
};

// The identity of one side of a merge: a restored item's saved compound, or a spawned item's own UUID.
struct MergeIdentity {
  Shared<NbtTag> saved;  // empty: the own UUID
  SavedUuid uuid{};
  DVec3 position{};
};

struct ItemMergeRecord {
  MergeIdentity absorbing;
  MergeIdentity absorbed;
};

struct RemovedTracedItem {
  SavedUuid uuid{};
  std::set<ChunkPos> chunks;
  RemovalReason reason = RemovalReason::PickedUp;
};

// The world's damage data the entity stores hurt with; damage types live beside the enchantments.
using EntityDamageContext = Shared<EnchantmentRegistry>;

// Every dropped item of one running game with the lists the tick fills.
struct ItemStore {
  // Out of line: compiled once rather than in every file that holds one.
  ItemStore();
  ~ItemStore();
  ItemStore(ItemStore&&) noexcept;
  ItemStore& operator=(ItemStore&&) noexcept;
  ItemStore(const ItemStore&);
  ItemStore& operator=(const ItemStore&);

  Lcg48Random drop_random{0};
  std::optional<std::set<ChunkPos>> resident_chunks;
  XoroshiroRandom entity_random;
  bool entity_random_ready = false;   // the seeding read succeeded
  bool entity_random_seeded = false;  // the one seeding attempt has been made
  std::vector<ItemEntity> items;
  std::vector<ItemEntity> removed_saved_items;
  std::vector<RemovedTracedItem> removed_traced_items;
  std::vector<PickupRecord> pickup_records;
  std::deque<DVec3> pickup_sounds;
  std::deque<ExtinguishSound> extinguish_sounds;
  std::deque<PositionedSound> splash_sounds;
  std::vector<SplashEvent> splash_events;
  std::vector<ItemMergeRecord> merge_records;
  std::set<ChunkPos> changed_chunks;
  std::uint64_t next_section_stamp = 0;
  std::optional<EntityDamageContext> damage_context;
  std::optional<SavedUuid> player_uuid;
  std::uint32_t next_entity_id = 0;
  bool bookkeeping_incomplete = false;
  bool merge_unrecorded = false;
  bool weather_unknown = false;
  SystemRandomSource system_random = platform_random_source();
  // The last published snapshot.
  Shared<std::vector<ItemSnapshot>> snapshot = Shared<std::vector<ItemSnapshot>>::make();
  // Set by the item and orb ticks when an entity met a bubble column; what reads it lies elsewhere.
  bool bubble_column_contact = false;
};

// One entry of a block's loot as the breaking code hands it over.
struct BlockLootStack {
  ItemStack stack;  // id, components and count 1 to 99; the maximum is worked out here
  bool copy_name = false;
};

struct EntityIdentity {
  EntityIdentityTag identity = EntityIdentityTag::None;
  SavedUuid uuid{};
  float bob_offset = 0.0f;
  float yaw = 0.0f;
  Lcg48Random random{0};
};

namespace items {

// x, y and z finite and |x|, |z| within the traced world.
bool position_valid(const DVec3& p);
// The chunk of a valid position.
std::optional<ChunkPos> chunk_of_position(const DVec3& p);
// The chunk (floor(x / 16), floor(z / 16)) when both fit in 32 bits; residency and snapshots use it.
std::optional<ChunkPos> resident_chunk_of(const DVec3& p);
bool is_resident(const std::optional<std::set<ChunkPos>>& resident, const DVec3& p);

// The SplitMix-seeded xoroshiro128++ state for a seed.
XoroshiroRandom seeded_entity_random(std::uint64_t v);

EntityIdentity new_entity_identity(ItemStore& store);
// Appends a spawned record at `position` with the motion and pickup delay given.
ItemEntity& append_spawned(ItemStore& store, const DVec3& position, ItemStack stack, const DVec3& motion,
                           std::int32_t pickup_delay);
void drop_item_at(ItemStore& store, const DVec3& position, ItemStack stack);
// The player's throw (thrower 1 with `player_uuid`, 2 without) or a drop without thrower.
void append_thrown_item(ItemStore& store, const DVec3& position, const DVec3& motion, ItemStack stack,
                        bool has_thrower);
void spawn_item_entities(ItemStore& store, const IVec3& block, const IVec3& face_step, bool from_face,
                         std::span<const BlockLootStack> loot, const std::optional<NbtTag>& custom_name);
void import_entity(ItemStore& store, const SavedItemRecord& saved);
void set_resident_chunks(ItemStore& store, std::set<ChunkPos> resident);
bool any_item_in_chunk(const ItemStore& store, std::int32_t cx, std::int32_t cz);
// Also kept as the store's `snapshot`.
std::pair<Shared<std::vector<ItemSnapshot>>, std::size_t> item_entity_snapshot(ItemStore& store);

}  // namespace items
}  // namespace loam
