/*
 * Turns the NBT compounds of saved entities into item, orb and falling block records, and checks
 * entity lists for types that would obstruct a block or need simulated collision. Each record
 * reader first matches the entity's type, giving nullopt for another one, then copies the compound
 * and reads the shared fields before its own. The two list checks share one walk that also visits
 * riders. Damaged structure ends a read with an error, while many absent scalar fields take a
 * default. No state is kept between calls.
 */
#include "session/entities/saved_entities.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "resources/resource_id.h"
#include "session/items/item_stack_nbt.h"
#include "session/residency/nbt_read.h"
#include "session/residency/player_data.h"
#include "session/residency/residency_state.h"

namespace loam {
namespace {

// The namespace an id must have to match a modelled type; an "item" of another namespace is a
// different entity.
constexpr std::string_view kNamespace = "voxelmoor";
constexpr std::string_view kUnpairedSurrogate = "text holds an unpaired surrogate";

// A compound keeps its entries as a sequence, so one name can occur twice, and a lookup by name
// would not show it. Checks that must not pick between duplicates count first.
std::size_t count_keys(const NbtCompound& compound, std::string_view key) {
  std::size_t n = 0;
  for (const NbtEntry& entry : compound.entries) {
    if (tarn::eq_str(entry.name, key)) ++n;
  }
  return n;
}

// A UTF-8 text, or the conversion error under `message`.
Result<std::string> text_of(const TarnString& units, std::string_view message) {
  std::optional<std::string> text = tarn::to_utf8(units);
  if (!text) return std::unexpected(Error::msg(std::string(kUnpairedSurrogate)).context(std::string(message)));
  return std::move(*text);
}

// An empty list may carry the End element type instead of Compound, so both are accepted. A list
// typed End that still has elements is refused, as is a tag that is no list.
bool is_compound_list(const NbtTag& tag) {
  const NbtList* list = tag.list();
  return list &&
         (list->element_type == TagId::Compound || (list->element_type == TagId::End && list->elements.empty()));
}

// Collision looks each type up in the registry; Obstruction lets just items and experience orbs
// pass and needs no registry.
enum class WalkKind : std::uint8_t { Collision, Obstruction };

// Checks each entity and, through Passengers, its riders at every depth. The first refusal ends
// the walk, so success means the whole tree passed. `registry` must be set for Collision, which
// dereferences it, and may be null for Obstruction.
Result<void> walk_entities(std::span<const NbtTag> entities, WalkKind kind,
                           const saved_entities::CollisionRegistry* registry) {
  // An explicit stack keeps deeply nested riders from deepening the call stack. It holds pointers
  // into the caller's tags, which stay put because the walk changes none of them. Entities come
  // off last first, so of two bad ones in the list the later is reported.
  std::vector<const NbtTag*> stack;
  for (const NbtTag& entity : entities) stack.push_back(&entity);
  while (!stack.empty()) {
    const NbtTag& entity = *stack.back();
    stack.pop_back();
    const NbtCompound* compound = entity.compound();
    if (!compound) return fail("saved entity is not a compound");
    // Exactly one id must exist before the lookup below, whose result is dereferenced without a
    // null test.
    if (compound->entries.empty() || count_keys(*compound, "id") != 1)
      return fail("entity type is missing or duplicated");
    if (count_keys(*compound, "Passengers") > 1) return fail("entity passengers are duplicated");
    const TarnString* id_units = entity.compound_get("id")->string();
    if (!id_units) return fail("saved entity type is missing");
    const std::string id_text =
        LOAM_TRY(text_of(*id_units, kind == WalkKind::Collision ? "saved entity type is invalid UTF-16"
                                                                : "entity type is invalid UTF-16"));
    const ResourceId id = LOAM_TRY(ResourceId::parse(id_text));
    if (kind == WalkKind::Collision) {
      const std::string canonical = id.to_string();
      const auto it = registry->find(canonical);
      // A type the registry does not list is refused just like one marked true, since without an
      // entry nothing tells how it collides.
      if (it == registry->end()) return fail(fmt::format("unknown saved entity type {}", canonical));
      if (it->second) return fail(fmt::format("collision behavior of {} requires a simulated entity", canonical));
    } else if (id.ns != kNamespace || (id.path != "item" && id.path != "experience_orb")) {
      return fail("entity may obstruct block placement");
    }
    // Riders go through the same checks, so an item carrying another kind of entity still fails
    // the obstruction check. An empty passenger list adds nothing.
    if (const NbtTag* passengers = entity.compound_get("Passengers")) {
      if (!is_compound_list(*passengers)) return fail("entity passengers are not a compound list");
      for (const NbtTag& rider : passengers->list()->elements) stack.push_back(&rider);
    }
  }
  return {};
}

struct EntityTexts {
  std::string_view missing_id;
  std::string_view invalid_id;
  std::string_view missing_position;
};

// The shared opening of the three readers: none when the entity is of another type.
Result<bool> is_entity_of(const NbtTag& entity, std::string_view path, const EntityTexts& texts) {
  if (!entity.compound()) return fail("entity must be a compound");
  const NbtTag* id_tag = entity.compound_get("id");
  if (!id_tag || !id_tag->string()) return fail(std::string(texts.missing_id));
  const std::string text = LOAM_TRY(text_of(*id_tag->string(), texts.invalid_id));
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  // A well-formed id of another type gives false rather than an error, so one entity can be
  // offered to several readers in turn.
  return id.ns == kNamespace && id.path == path;
}

// What the item, orb and falling block readers have in common. `saved` is a copy of the whole
// compound, so fields that no record models are still at hand.
struct CommonFields {
  Shared<NbtTag> saved;
  std::array<double, 3> position{};
  PlayerMotion motion;
};

// Runs after the type check, so entities of other types are not cloned. A missing position fails
// under the caller's own text, as there is no default for it.
Result<CommonFields> read_common(const NbtTag& entity, std::string_view missing_position) {
  CommonFields out;
  out.saved = Shared<NbtTag>::make(entity.clone());
  const std::optional<std::array<double, 3>> position = LOAM_TRY(player_data::read_position(entity));
  if (!position) return fail(std::string(missing_position));
  out.position = *position;
  out.motion = LOAM_TRY(player_data::read_motion(entity));
  return out;
}

// False for an absent tag and for one that as_byte cannot read, so a flag needs a readable nonzero
// value; 2 sets it as well as 1.
bool byte_not_zero(const NbtTag* tag) {
  if (!tag) return false;
  const std::optional<std::uint8_t> value = nbt_read::as_byte(*tag);
  return value && *value != 0;
}

// The fallback covers both an absent tag and one that as_int cannot read, so neither fails the
// read.
std::int32_t int_or(const NbtTag* tag, std::int32_t fallback) {
  if (!tag) return fallback;
  return nbt_read::as_int(*tag).value_or(fallback);
}

// Accepts three forms: no tag gives voxelmoor:sand, a string gives a bare name, and a compound
// gives an id with optional properties. `name_only` is an output that tells a bare name from a
// compound without properties, since both leave the property map empty.
Result<SavedBlockState> read_block_state(const NbtTag* tag, bool& name_only) {
  SavedBlockState out;
  name_only = true;
  if (!tag) {
    out.name = "voxelmoor:sand";
    return out;
  }
  // Writes the parsed id back in its namespace:path form, so names can be compared as plain
  // strings.
  const auto canonical_name = [](const TarnString& units) -> Result<std::string> {
    const std::optional<std::string> text = tarn::to_utf8(units);
    if (!text) return fail("invalid block name");
    return LOAM_TRY(ResourceId::parse(*text)).to_string();
  };
  if (const TarnString* name = tag->string()) {
    out.name = LOAM_TRY(canonical_name(*name));
    return out;
  }
  if (!tag->compound()) return fail("BlockState must be a compound");
  const NbtTag* id = tag->compound_get("id");
  if (!id || !id->string()) return fail("BlockState has no id");
  out.name = LOAM_TRY(canonical_name(*id->string()));
  if (const NbtTag* properties = tag->compound_get("properties")) {
    const NbtCompound* compound = properties->compound();
    if (!compound) return fail("block properties must be a compound");
    for (const NbtEntry& entry : compound->entries) {
      const TarnString* value = entry.value.string();
      if (!value) return fail("block property is not a string");
      const std::optional<std::string> key = tarn::to_utf8(entry.name);
      const std::optional<std::string> text = tarn::to_utf8(*value);
      if (!key || !text) return fail("invalid block name");
      // A property named twice keeps its last value. The map orders the keys, so two states
      // compare equal whatever order their properties were saved in.
      out.properties.insert_or_assign(*key, *text);
    }
  }
  name_only = false;
  return out;
}

}  // namespace

namespace saved_entities {

Result<void> validate_collision_types(std::span<const NbtTag> entities, const CollisionRegistry& registry) {
  return walk_entities(entities, WalkKind::Collision, &registry);
}

// Errors in the list's structure come back the same way as an obstruction, so a failure does not
// prove that something stands in the way.
Result<void> find_obstructing(const EntityChunk& chunk) {
  const std::span<const NbtTag> entities = LOAM_TRY(read_entities_tag(chunk));
  return walk_entities(entities, WalkKind::Obstruction, nullptr);
}

// The span borrows from the chunk's root tag and must not outlive it. A chunk without Entities
// gives an empty span, while a duplicated or wrongly typed list is an error.
Result<std::span<const NbtTag>> read_entities_tag(const EntityChunk& chunk) {
  const NbtTag& root = chunk.root->tag;
  const NbtCompound* compound = root.compound();
  if (!compound) return fail("entity chunk is not a compound");
  if (count_keys(*compound, "Entities") > 1) return fail("entity list is duplicated");
  const NbtTag* entities = root.compound_get("Entities");
  if (!entities) return std::span<const NbtTag>{};
  if (!is_compound_list(*entities)) return fail("entity chunk list is invalid");
  return std::span<const NbtTag>(entities->list()->elements);
}

// The stack and the position are required; absent numbers take defaults, which are 5 for health
// and 0 for the age, the delay, the fire and the invulnerable time.
Result<std::optional<SavedItemRecord>> read_item_entity(const NbtTag& entity) {
  if (!LOAM_TRY(is_entity_of(
          entity, "item",
          {"entity is missing a valid id", "invalid entity id UTF-16", "saved item is missing its position"})))
    return std::nullopt;
  CommonFields common = LOAM_TRY(read_common(entity, "saved item is missing its position"));
  const NbtTag* no_gravity = entity.compound_get("NoGravity");
  const NbtTag* item = entity.compound_get("Item");
  if (!item) return fail("saved item has no stack");
  SavedItemRecord out{.stack = LOAM_TRY(item_stack_nbt::read(*item)), .saved = std::move(common.saved)};
  out.position = common.position;
  out.motion = common.motion.motion;
  out.on_ground = common.motion.on_ground;
  out.no_gravity = byte_not_zero(no_gravity);
  out.uuid = LOAM_TRY(nbt_uuid::read(entity, "UUID"));
  out.age = nbt_read::short_or_default(entity.compound_get("Age"), 0);
  out.pickup_delay = nbt_read::short_or_default(entity.compound_get("PickupDelay"), 0);
  out.health = nbt_read::short_or_default(entity.compound_get("Health"), 5);
  out.fire = nbt_read::short_or_default(entity.compound_get("Fire"), 0);
  out.invulnerable = byte_not_zero(entity.compound_get("Invulnerable"));
  out.invulnerable_time = int_or(entity.compound_get("invulnerable_time"), 0);
  out.owner = LOAM_TRY(nbt_uuid::read(entity, "Owner"));
  out.thrower = LOAM_TRY(nbt_uuid::read(entity, "Thrower"));
  return out;
}

Result<std::optional<SavedOrbRecord>> read_experience_orb(const NbtTag& entity) {
  if (!LOAM_TRY(is_entity_of(entity, "experience_orb",
                             {"entity is missing a valid id", "invalid entity id UTF-16",
                              "saved experience orb is missing its position"})))
    return std::nullopt;
  CommonFields common = LOAM_TRY(read_common(entity, "saved experience orb is missing its position"));
  SavedOrbRecord out;
  out.position = common.position;
  out.motion = common.motion.motion;
  out.on_ground = common.motion.on_ground;
  out.saved = std::move(common.saved);
  const std::int32_t count = int_or(entity.compound_get("Count"), 0);
  // A record stands for at least one orb: a Count of 0, of -3 or none at all gives 1, and 4 stays
  // 4.
  out.count = count > 0 ? count : 1;
  out.uuid = LOAM_TRY(nbt_uuid::read(entity, "UUID"));
  out.no_gravity = byte_not_zero(entity.compound_get("NoGravity"));
  out.age = nbt_read::short_or_default(entity.compound_get("Age"), 0);
  out.value = nbt_read::short_or_default(entity.compound_get("Value"), 0);
  out.health = nbt_read::short_or_default(entity.compound_get("Health"), 5);
  out.fire = nbt_read::short_or_default(entity.compound_get("Fire"), 0);
  out.invulnerable = byte_not_zero(entity.compound_get("Invulnerable"));
  out.invulnerable_time = int_or(entity.compound_get("invulnerable_time"), 0);
  return out;
}

Result<std::optional<SavedFallingBlockRecord>> read_falling_block(const NbtTag& entity) {
  if (!LOAM_TRY(is_entity_of(entity, "falling_block",
                             {"entity has no valid id", "invalid entity id", "falling block is missing its position"})))
    return std::nullopt;
  CommonFields common = LOAM_TRY(read_common(entity, "falling block is missing its position"));
  SavedFallingBlockRecord out;
  // This call also fills name_only of the record through its second argument.
  out.block = LOAM_TRY(read_block_state(entity.compound_get("BlockState"), out.name_only));
  out.saved = std::move(common.saved);
  out.position = common.position;
  out.motion = common.motion.motion;
  out.fall_distance = common.motion.fall_distance;
  out.on_ground = common.motion.on_ground;
  out.uuid = LOAM_TRY(nbt_uuid::read(entity, "UUID"));
  out.no_gravity = byte_not_zero(entity.compound_get("NoGravity"));
  out.time = int_or(entity.compound_get("Time"), 0);
  const NbtTag* drop = entity.compound_get("DropItem");
  // Just a readable zero turns the drop off. An absent DropItem, or one that as_byte cannot read,
  // leaves drop_item true, whereas CancelDrop below is false in those cases.
  out.drop_item = !(drop && nbt_read::as_byte(*drop) == std::uint8_t{0});
  out.cancel_drop = byte_not_zero(entity.compound_get("CancelDrop"));
  return out;
}

// Stricter than the flag and integer helpers: a distance saved as a float or int tag is refused
// rather than converted, and so are NaN and the infinities. An absent tag means 0.0.
Result<double> read_fall_distance(const NbtTag& entity) {
  const NbtCompound* compound = entity.compound();
  if (!compound) return fail("entity must be a compound");
  if (count_keys(*compound, "fall_distance") > 1) return fail("duplicate entity fall_distance");
  const NbtTag* tag = entity.compound_get("fall_distance");
  if (!tag) return 0.0;
  const double* value = tag->get_if<double>();
  if (!value || !std::isfinite(*value)) return fail("fall distance cannot be preserved safely");
  return *value;
}

// Tells three answers apart: nullopt while the slot is missing or wanted, an empty vector when it
// is neither wanted nor present, and otherwise the items of its document.
Result<std::optional<std::vector<SavedItemRecord>>> saved_items_of_chunk(const ResidencyState& residency,
                                                                         std::int32_t x, std::int32_t z) {
  const EntitySlot* slot = residency::entity_slot(residency, {x, z});
  if (!slot || slot->is_wanted()) return std::nullopt;
  std::vector<SavedItemRecord> out;
  if (!slot->is_present()) return out;
  std::set<SavedUuid> seen;
  for (const NbtTag& entity : entity_chunk::entities_list(**slot->document)) {
    std::optional<SavedItemRecord> item = LOAM_TRY(saved_entities::read_item_entity(entity));
    if (!item) continue;
    // Items without a UUID are not compared. One repeated UUID, like one unreadable item, fails
    // the whole chunk, so a caller never gets a partial list.
    if (item->uuid && !seen.insert(*item->uuid).second) return fail("duplicate saved item UUID in entity chunk");
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace saved_entities

}  // namespace loam
