/*
 * Reads and rewrites a chunk's block entity list, held as one encoded NBT buffer, for sculk
 * sensors and banners. Reads decode the buffer, check the entries' positions against the chunk and
 * reject duplicates; one malformed entry fails the whole call instead of being skipped. Edits
 * never touch the given record: they decode it, change the decoded list and return a newly encoded
 * record for the caller to store. The banner functions also carry data in both directions between
 * an item's components and the block entity, and the last function shares a block entity's
 * components out among dropped stacks.
 */
#include "session/blocks/records/block_entities.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/saturating.h"
#include "persistence/nbt.h"
#include "resources/resource_id.h"
#include "session/items/component_patch.h"
#include "session/items/item_defaults.h"
#include "session/items/item_ids.h"

namespace loam {
namespace {

// The arithmetic shift rounds toward negative infinity, so block -1 falls in chunk -1, where a
// division by 16 would put it in chunk 0.
bool in_chunk(std::int32_t x, std::int32_t z, std::int32_t cx, std::int32_t cz) {
  return (x >> 4) == cx && (z >> 4) == cz;
}

// Accepts every numeric tag type and gives none for the rest. A Long beyond 2^53 may lose its low
// digits in the double.
std::optional<double> number_of(const NbtTag& tag) {
  switch (tag.id()) {
    case TagId::Byte: return *tag.get_if<std::int8_t>();
    case TagId::Short: return *tag.get_if<std::int16_t>();
    case TagId::Int: return *tag.get_if<std::int32_t>();
    case TagId::Long: return static_cast<double>(*tag.get_if<std::int64_t>());
    case TagId::Float: return *tag.get_if<float>();
    case TagId::Double: return *tag.get_if<double>();
    default: return std::nullopt;
  }
}

// Integers as they are; floating point truncated toward zero and clamped, NaN as 0.
std::optional<std::int64_t> as_i64(const NbtTag& tag) {
  switch (tag.id()) {
    case TagId::Byte: return *tag.get_if<std::int8_t>();
    case TagId::Short: return *tag.get_if<std::int16_t>();
    case TagId::Int: return *tag.get_if<std::int32_t>();
    case TagId::Long: return *tag.get_if<std::int64_t>();
    case TagId::Float:
    case TagId::Double: {
      const double v = tag.id() == TagId::Float ? static_cast<double>(*tag.get_if<float>()) : *tag.get_if<double>();
      return saturating_cast<std::int64_t>(v);
    }
    default: return std::nullopt;
  }
}

// Dereferences the buffer directly, so the None and Unusable tags must be ruled out before
// calling.
Result<NbtTag> read_list_root(const BlockEntityData& record) {
  NbtRoot root = LOAM_TRY(nbt::read_root(std::span<const std::uint8_t>(*record.buffer)));
  return std::move(root.tag);
}

BlockEntityData write_list(std::vector<NbtTag> elements) {
  // An empty list is stored as a default record, not as an encoded empty list, so removing the
  // last entry leaves no buffer behind.
  if (elements.empty()) return BlockEntityData{};
  NbtTag list{NbtList{TagId::Compound, std::move(elements)}};
  Result<std::vector<std::uint8_t>> bytes = nbt::write_root(TarnString{}, list);
  // An encoding failure goes to fatal instead of an error result, which is why callers have no
  // failure to handle here.
  if (!bytes) fatal("block entity list cannot be written");
  return BlockEntityData{BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(std::move(*bytes))};
}

bool is_banner_id(const NbtTag* id) {
  if (id == nullptr || id->string() == nullptr) return false;
  return tarn::eq_str(*id->string(), "voxelmoor:banner") || tarn::eq_str(*id->string(), "banner");
}

// Matches whole names, with or without the namespace. `calibrated` is written only on a match, so
// callers must initialise it themselves.
bool is_sensor_id(std::u16string_view id, bool* calibrated) {
  for (std::string_view name : {"voxelmoor:sculk_sensor", "sculk_sensor"}) {
    if (tarn::eq_str(id, name)) {
      *calibrated = false;
      return true;
    }
  }
  for (std::string_view name : {"voxelmoor:calibrated_sculk_sensor", "calibrated_sculk_sensor"}) {
    if (tarn::eq_str(id, name)) {
      *calibrated = true;
      return true;
    }
  }
  return false;
}

// The coordinates of a banner-lookup element, with that reader's messages.
Result<IVec3> banner_lookup_position(const NbtTag& element) {
  if (element.compound() == nullptr) return fail("block entity is not a compound");
  std::array<std::int32_t, 3> v{};
  const std::array<std::string_view, 3> keys = {"x", "y", "z"};
  for (std::size_t i = 0; i < 3; ++i) {
    // The lookup's own error is replaced by a "duplicate" message, while an absent key arrives as
    // a null pointer and is handled below.
    const Result<const NbtTag*> field = compound_get_unique(element, keys[i]);
    if (!field) return fail(fmt::format("duplicate {}", keys[i]));
    // Only an Int tag will do; a Short or Long holding the same number is refused, not converted.
    if (*field == nullptr || (*field)->get_if<std::int32_t>() == nullptr)
      return fail("invalid block entity coordinate");
    v[i] = *(*field)->get_if<std::int32_t>();
  }
  return IVec3{v[0], v[1], v[2]};
}

}  // namespace

// Callers rely on three outcomes: an error, a null pointer for an absent key, or the value.
// Testing only for the error would lead to a null dereference on optional fields.
Result<const NbtTag*> compound_get_unique(const NbtTag& tag, std::string_view key) {
  return block_entity_field(tag, key);
}

bool block_entity_equal(const NbtTag& a, const NbtTag& b) { return a == b; }

Result<std::vector<BlockEntityEntry>> chunk_block_entity_list(const BlockEntityData& record, std::int32_t chunk_x,
                                                              std::int32_t chunk_z) {
  if (record.tag == BlockEntityData::Tag::None) return std::vector<BlockEntityEntry>{};
  // Unusable is an error, not an empty list, so that a chunk whose data cannot be had is not
  // mistaken for one without block entities.
  if (record.tag == BlockEntityData::Tag::Unusable) return fail("block entity data is unavailable");
  NbtTag root = LOAM_TRY(read_list_root(record));
  NbtList* list = root.get_if<NbtList>();
  // An empty list may carry any element type, since NBT writers commonly mark empty lists with the
  // End type.
  if (list == nullptr || (list->element_type != TagId::Compound && !list->elements.empty()))
    return fail("block entities are not a compound list");
  std::vector<BlockEntityEntry> out;
  std::set<IVec3> seen;
  for (NbtTag& element : list->elements) {
    if (element.compound() == nullptr) return fail("expected a compound for x");
    std::array<std::int32_t, 3> v{};
    const std::array<std::string_view, 3> keys = {"x", "y", "z"};
    for (std::size_t i = 0; i < 3; ++i) {
      const NbtTag* field = LOAM_TRY(compound_get_unique(element, keys[i]));
      if (field == nullptr || field->get_if<std::int32_t>() == nullptr)
        return fail(fmt::format("invalid block entity {}", keys[i]));
      v[i] = *field->get_if<std::int32_t>();
    }
    // For example, x = 35 gives 35 >> 4 = 2, so the entry is accepted only when chunk_x is 2.
    if (!in_chunk(v[0], v[2], chunk_x, chunk_z)) return fail("block entity outside chunk");
    if (!seen.insert(IVec3{v[0], v[1], v[2]}).second) return fail("duplicate block entity position");
    // The coordinates were copied out beforehand; moving the element leaves earlier field pointers
    // into it unfit for use.
    out.push_back({v[0], v[1], v[2], std::move(element)});
  }
  return out;
}

Result<std::vector<VibrationListener>> sculk_sensor_block_entity_load(const BlockEntityData& record,
                                                                      std::int32_t chunk_x, std::int32_t chunk_z,
                                                                      const IdTextSet& game_events) {
  std::vector<BlockEntityEntry> entries = LOAM_TRY(chunk_block_entity_list(record, chunk_x, chunk_z));
  std::vector<VibrationListener> out;
  for (const BlockEntityEntry& entry : entries) {
    const NbtTag* id = LOAM_TRY(compound_get_unique(entry.compound, "id"));
    // Every entry needs a string id, even those that are no sensors, so a single entry without one
    // fails the load for the chunk.
    if (id == nullptr || id->string() == nullptr) return fail("invalid block entity id");
    bool calibrated = false;
    if (!is_sensor_id(*id->string(), &calibrated)) continue;
    out.push_back(LOAM_TRY(read_sensor_block_entity(entry.compound, IVec3{entry.x, entry.y, entry.z}, game_events)));
  }
  return out;
}

// Needs the event, distance and position to be present and valid. The position accepts any numeric
// tag type.
Result<Vibration> read_vibration(const NbtTag& compound, const IdTextSet& game_events) {
  Vibration v;
  const NbtTag* event = LOAM_TRY(compound_get_unique(compound, "game_event"));
  if (event == nullptr) return fail("missing game event");
  if (event->string() == nullptr) return fail("invalid game event");
  Result<ResourceId> id = ResourceId::parse(tarn::to_string_lossy(*event->string()));
  if (!id) return std::unexpected(id.error().context("invalid event identifier"));
  // Joined from the parsed parts, so the registry lookup and the stored event share one spelling.
  v.game_event = id->ns + ":" + id->path;
  if (!game_events.contains(v.game_event)) return fail("game event is absent from the active registry");

  const NbtTag* distance = LOAM_TRY(compound_get_unique(compound, "distance"));
  if (distance == nullptr) return fail("missing vibration distance");
  const std::optional<double> d = number_of(*distance);
  // -2^-150 is half the smallest subnormal float, so a negative value no lower than this rounds to
  // zero as a float and is let through. NaN slips past the comparison and is caught by the
  // finiteness test, as is a value like 1e39, which is too large for a float.
  if (!d || *d < -0x1p-150 || !std::isfinite(static_cast<float>(*d))) return fail("invalid vibration distance");
  v.distance = static_cast<float>(*d);

  const NbtTag* pos = LOAM_TRY(compound_get_unique(compound, "pos"));
  if (pos == nullptr) return fail("missing vibration position");
  if (pos->list() == nullptr) return fail("invalid vibration position");
  if (pos->list()->elements.size() != 3) return fail("vibration position must have three coordinates");
  const std::array<std::string_view, 3> axes = {"invalid x", "invalid y", "invalid z"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<double> c = number_of(pos->list()->elements[i]);
    if (!c) return fail(std::string(axes[i]));
    v.pos[i] = *c;
  }
  // Runs after all three coordinates are read, so a wrongly typed one is reported ahead of a
  // non-finite one.
  for (double c : v.pos) {
    if (!std::isfinite(c)) return fail("vibration position is not finite");
  }
  v.source = LOAM_TRY(read_vibration_entity_id(compound, "source"));
  v.projectile_owner = LOAM_TRY(read_vibration_entity_id(compound, "projectile_owner"));
  return v;
}

Result<VibrationListener> read_sensor_block_entity(const NbtTag& compound, const IVec3& position,
                                                   const IdTextSet& game_events) {
  VibrationListener listener;
  const std::array<std::string_view, 3> keys = {"x", "y", "z"};
  const std::array<std::int32_t, 3> expected = {position.x, position.y, position.z};
  // The caller's position has to agree with the compound. From sculk_sensor_block_entity_load it
  // does by construction, but this function can also be called on its own with a position obtained
  // elsewhere.
  for (std::size_t i = 0; i < 3; ++i) {
    const NbtTag* field = LOAM_TRY(compound_get_unique(compound, keys[i]));
    if (field == nullptr || field->get_if<std::int32_t>() == nullptr || *field->get_if<std::int32_t>() != expected[i])
      return fail("sensor block entity coordinates changed");
  }
  const NbtTag* id = LOAM_TRY(compound_get_unique(compound, "id"));
  // Besides checking the id, this call fills in listener.calibrated.
  if (id == nullptr || id->string() == nullptr || !is_sensor_id(*id->string(), &listener.calibrated))
    return fail("block entity is not a sculk sensor");

  const NbtTag* frequency = LOAM_TRY(compound_get_unique(compound, "last_vibration_frequency"));
  // An absent frequency keeps the listener's default, while one that is present but unreadable is
  // an error.
  if (frequency != nullptr) {
    const std::optional<std::int32_t> f = frequency->as_i32();
    if (!f) return fail("invalid last vibration frequency");
    listener.last_vibration_frequency = *f;
  }

  const NbtTag* inner = LOAM_TRY(compound_get_unique(compound, "listener"));
  // The listener compound is optional as a whole. Once present, it must hold a selector with a
  // tick, whereas its event, its delay and the selector's own event may be missing.
  if (inner != nullptr) {
    listener.has_listener = true;
    const NbtTag* event = LOAM_TRY(compound_get_unique(*inner, "event"));
    if (event != nullptr) listener.event = LOAM_TRY(read_vibration(*event, game_events));
    const NbtTag* delay = LOAM_TRY(compound_get_unique(*inner, "event_delay"));
    if (delay != nullptr) {
      const std::optional<std::int32_t> d = delay->as_i32();
      if (!d) return fail("invalid vibration delay");
      if (*d < 0) return fail("negative vibration delay");
      listener.event_delay = *d;
    }
    const NbtTag* selector = LOAM_TRY(compound_get_unique(*inner, "selector"));
    if (selector == nullptr) return fail("missing vibration selector");
    const NbtTag* tick = LOAM_TRY(compound_get_unique(*selector, "tick"));
    // Goes through as_i64, so a fractional tick such as 12.9 is accepted as 12. A missing tick and
    // a non-numeric one both end as none and fail below.
    const std::optional<std::int64_t> t = tick != nullptr ? as_i64(*tick) : std::nullopt;
    if (!t) return fail("invalid selector tick");
    listener.selector.tick = *t;
    const NbtTag* candidate = LOAM_TRY(compound_get_unique(*selector, "event"));
    if (candidate != nullptr) listener.selector.event = LOAM_TRY(read_vibration(*candidate, game_events));
  }
  // Keeps the complete compound, including fields that are not read here, in a copy independent of
  // the caller's tag.
  listener.source_compound = Shared<NbtTag>::make(compound.clone());
  listener.x = position.x;
  listener.y = position.y;
  listener.z = position.z;
  return listener;
}

// Gives none when the record is empty or nothing stands at the position. A block entity there that
// is not a banner is an error, so callers can tell "no data" from "wrong data".
Result<std::optional<NbtTag>> banner_block_entity_at(const BlockEntityData& record, std::int32_t chunk_x,
                                                     std::int32_t chunk_z, const IVec3& position) {
  if (!in_chunk(position.x, position.z, chunk_x, chunk_z)) return fail("banner outside chunk");
  if (record.tag == BlockEntityData::Tag::None) return std::optional<NbtTag>{};
  if (record.tag == BlockEntityData::Tag::Unusable) return fail("block entity data unavailable");
  NbtTag root = LOAM_TRY(read_list_root(record));
  NbtList* list = root.get_if<NbtList>();
  if (list == nullptr || (list->element_type != TagId::Compound && !list->elements.empty()))
    return fail("invalid block entities list");
  std::set<IVec3> seen;
  std::optional<std::size_t> found;
  // The scan continues past a match so that a later duplicate or out-of-chunk entry still fails
  // the call. Only the index is kept until the whole list has been checked.
  for (std::size_t i = 0; i < list->elements.size(); ++i) {
    const IVec3 at = LOAM_TRY(banner_lookup_position(list->elements[i]));
    if (!in_chunk(at.x, at.z, chunk_x, chunk_z) || !seen.insert(at).second)
      return fail("invalid or duplicate block entity position");
    if (at == position) found = i;
  }
  if (!found) return std::optional<NbtTag>{};
  NbtTag& element = list->elements[*found];
  const Result<const NbtTag*> id = compound_get_unique(element, "id");
  if (!id) return fail("duplicate id");
  if (!is_banner_id(*id)) return fail("not a banner block entity");
  // Moving is fine because the decoded tree is local to this call; the record's buffer keeps its
  // contents.
  return std::optional<NbtTag>{std::move(element)};
}

Result<std::pair<BlockEntityData, NbtTag>> remove_banner_block_entity(const BlockEntityData& record,
                                                                      std::int32_t chunk_x, std::int32_t chunk_z,
                                                                      const IVec3& position) {
  // This lookup also validates the whole list, which the loop below relies on: positions are
  // unique, so no more than one element can equal the banner.
  std::optional<NbtTag> banner = LOAM_TRY(banner_block_entity_at(record, chunk_x, chunk_z, position));
  if (!banner) return fail("banner entity is missing");
  if (record.tag != BlockEntityData::Tag::Buffer) return fail("banner entity data is unavailable");
  // Decoded a second time because the lookup hands back only the banner, not the rest of its tree.
  NbtTag root = LOAM_TRY(read_list_root(record));
  NbtList* list = root.get_if<NbtList>();
  if (list == nullptr) return fail("invalid block entity list");
  for (auto it = list->elements.begin(); it != list->elements.end(); ++it) {
    if (!block_entity_equal(*it, *banner)) continue;
    // Must be moved out before the erase, which destroys the element and invalidates the iterator.
    // Returning straight away means that iterator is not used again.
    NbtTag removed = std::move(*it);
    list->elements.erase(it);
    return std::pair{write_list(std::move(list->elements)), std::move(removed)};
  }
  return fail("banner entity disappeared");
}

Result<BlockEntityData> add_banner_block_entity(const BlockEntityData& record, std::int32_t chunk_x,
                                                std::int32_t chunk_z, const NbtTag& banner) {
  const IVec3 at = LOAM_TRY(banner_lookup_position(banner));
  if (!in_chunk(at.x, at.z, chunk_x, chunk_z)) return fail("block entity outside chunk");
  std::vector<NbtTag> elements;
  // Refusing here keeps unavailable data from being replaced by a list that holds just the new
  // banner. A None record, by contrast, simply starts from an empty list.
  if (record.tag == BlockEntityData::Tag::Unusable) return fail("block entities unavailable");
  if (record.tag == BlockEntityData::Tag::Buffer) {
    NbtTag root = LOAM_TRY(read_list_root(record));
    NbtList* list = root.get_if<NbtList>();
    if (list == nullptr || (list->element_type != TagId::Compound && !list->elements.empty()))
      return fail("invalid block entity list");
    elements = std::move(list->elements);
  }
  // Seeded with the new banner's position, so an existing entity in that spot shows up as a
  // duplicate in the loop.
  std::set<IVec3> seen{at};
  for (const NbtTag& element : elements) {
    const IVec3 p = LOAM_TRY(banner_lookup_position(element));
    const Result<const NbtTag*> id = compound_get_unique(element, "id");
    // A lookup error, a missing id, a non-string id and an empty one all share this message.
    // Unlike the banner lookup, this requires an id from every existing entry.
    if (!id || *id == nullptr || (*id)->string() == nullptr || (*id)->string()->empty())
      return fail("invalid block entity id");
    if (!seen.insert(p).second) return fail("occupied or invalid block entity position");
  }
  elements.push_back(banner.clone());
  return write_list(std::move(elements));
}

Result<NbtTag> banner_block_entity_from_item(std::string_view item_id, const NbtTag& components,
                                             const IVec3& position) {
  // All three checks have to pass before anything is built: a banner id, a known default stack
  // size and components the item accepts.
  if (!item_ids::is_banner_id(item_id) || !item_defaults::default_max_stack_size(item_id) ||
      !item_prototype(item_id, components).accepted) {
    return fail("unsupported banner item");
  }
  const NbtCompound* source = components.compound();
  if (source == nullptr) return fail("invalid banner components");
  NbtCompound out;
  out.entries.push_back({tarn::from_str("id"), NbtTag{tarn::from_str("voxelmoor:banner")}});
  out.entries.push_back({tarn::from_str("x"), NbtTag{position.x}});
  out.entries.push_back({tarn::from_str("y"), NbtTag{position.y}});
  out.entries.push_back({tarn::from_str("z"), NbtTag{position.z}});
  // Collects the components that have no field of their own in the block entity;
  // banner_loot_components later merges them back.
  NbtCompound rest;
  for (const NbtEntry& entry : source->entries) {
    if (tarn::eq_str(entry.name, "voxelmoor:banner_patterns")) {
      const NbtList* list = entry.value.list();
      // An empty or non-list pattern value is dropped and does not reach `rest` either.
      if (list != nullptr && !list->elements.empty())
        out.entries.push_back({tarn::from_str("patterns"), entry.value.clone()});
    } else if (tarn::eq_str(entry.name, "voxelmoor:custom_name")) {
      out.entries.push_back({tarn::from_str("CustomName"), entry.value.clone()});
    } else if (!entry.name.empty() && entry.name.front() == u'!') {
      // Entries whose name starts with '!' are left out of the block entity entirely.
      continue;
    } else {
      rest.entries.push_back({entry.name, entry.value.clone()});
    }
  }
  // Written even when `rest` is empty, so the compound has a "components" field in every case.
  out.entries.push_back({tarn::from_str("components"), NbtTag{std::move(rest)}});
  return NbtTag{std::move(out)};
}

// Turns a banner's block entity back into item components, the reverse of
// banner_block_entity_from_item. A null banner gives an empty compound without even a pattern
// list.
Result<NbtTag> banner_loot_components(const NbtTag* banner) {
  if (banner == nullptr) return NbtTag{NbtCompound{}};
  if (banner->compound() == nullptr) return fail("block entity is not a compound");
  const std::array<std::string_view, 3> keys = {"components", "patterns", "CustomName"};
  std::array<const NbtTag*, 3> found{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Result<const NbtTag*> field = compound_get_unique(*banner, keys[i]);
    if (!field) return fail(fmt::format("duplicate {}", keys[i]));
    found[i] = *field;
  }
  NbtCompound out;
  if (found[0] != nullptr) {
    const NbtCompound* rest = found[0]->compound();
    if (rest == nullptr) return fail("invalid block entity components");
    for (const NbtEntry& entry : rest->entries) out.entries.push_back({entry.name, entry.value.clone()});
  }
  // Missing patterns become an explicit empty list. A banner placed from an item without patterns
  // therefore comes back with that component present but empty, not with the exact components it
  // had.
  out.entries.push_back({tarn::from_str("voxelmoor:banner_patterns"),
                         found[1] != nullptr ? found[1]->clone() : NbtTag{NbtList{TagId::Compound, {}}}});
  if (found[2] != nullptr) out.entries.push_back({tarn::from_str("voxelmoor:custom_name"), found[2]->clone()});
  return NbtTag{std::move(out)};
}

Result<ItemStack> banner_item_components(const BlockEntityData& record, std::int32_t chunk_x, std::int32_t chunk_z,
                                         const IVec3& position, std::string_view item_id) {
  const std::optional<NbtTag> banner = LOAM_TRY(banner_block_entity_at(record, chunk_x, chunk_z, position));
  // With no block entity at the position, null is passed on and the result is an item with empty
  // components, not an error.
  NbtTag components = LOAM_TRY(banner_loot_components(banner ? &*banner : nullptr));
  // Checked before the stack is made because the check also supplies the maximum stack size that
  // ItemStack::make needs.
  const PatchCheck check = item_prototype(item_id, components);
  if (!check.accepted) return fail("unsupported banner item components");
  std::optional<ItemStack> stack =
      ItemStack::make(std::string(item_id), 1, check.max_stack_size, std::move(components));
  if (!stack) return fail("invalid banner item");
  return std::move(*stack);
}

Result<std::vector<NbtTag>> block_entity_components(std::span<const LootDrop> stacks, const NbtTag& components) {
  const NbtCompound* source = components.compound();
  if (source == nullptr) return fail("block entity components are not a compound");
  // Holds pointers into the caller's `components`, which must stay unchanged during the call.
  // Parsing the ids once here spares doing it again for each stack.
  std::vector<std::pair<ResourceId, const NbtEntry*>> keyed;
  std::set<ResourceId> seen;
  for (const NbtEntry& entry : source->entries) {
    const std::optional<std::string> text = tarn::to_utf8(entry.name);
    Result<ResourceId> id = text ? ResourceId::parse(*text) : fail("invalid component identifier");
    if (!id) return fail("invalid component identifier");
    // Compares parsed ids, not raw names, so two spellings that parse to the same id also count as
    // duplicates.
    if (!seen.insert(*id).second) return fail("duplicate block entity component");
    keyed.emplace_back(std::move(*id), &entry);
  }
  const ResourceId custom_name{"voxelmoor", "custom_name"};
  std::vector<NbtTag> out;
  for (const LootDrop& stack : stacks) {
    NbtCompound copied;
    for (const auto& [id, entry] : keyed) {
      bool take = stack.copy_custom_name && id == custom_name;
      // The filters add up: one that allows the id is enough, and another that does not cannot
      // take it away. A stack with no filters and no custom name copy gets an empty compound.
      for (const ComponentFilter& filter : stack.filters) take = take || filter.allows(id);
      if (take) copied.entries.push_back({entry->name, entry->value.clone()});
    }
    NbtTag tag{std::move(copied)};
    // A single stack that its item does not accept fails the whole call, so no partial list is
    // returned.
    if (!item_prototype(stack.item.to_string(), tag).accepted) return fail("unsupported dropped item components");
    // One compound per stack, in the order of `stacks`, so results can be matched to drops by
    // index.
    out.push_back(std::move(tag));
  }
  return out;
}

}  // namespace loam
