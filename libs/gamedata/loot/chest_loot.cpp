/*
 * Turns the JSON of a chest loot table into typed structures, refusing unknown keys and types
 * instead of skipping them. ChestLootTable::parse reads pools, which read entries, and at each of
 * these levels a modifier list may appear; counts and rolls become IntProvider, damage and bonus
 * rolls the nestable LootFloatProvider. Each reader checks the allowed keys before it uses the
 * fields, and the first error ends the whole parse. Count ranges are checked after a modifier list
 * has been read, not by the list reader itself. Lookup by id and the luck test work on the
 * finished tables.
 */
#include "gamedata/loot/chest_loot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "gamedata/documents/data_document.h"

namespace loam {

using data_document::member;
using nlohmann::json;

namespace chest_loot {

// Judges key names only: an empty object passes, and it is up to the caller to demand required
// fields and check their types.
Result<void> check_loot_fields(const json& value, std::initializer_list<std::string_view> allowed) {
  if (!value.is_object()) return fail("loot value must be an object");
  for (const auto& [key, field] : value.items()) {
    if (std::ranges::find(allowed, std::string_view(key)) == allowed.end()) {
      return fail("unsupported loot field " + key);
    }
  }
  return {};
}

}  // namespace chest_loot

namespace {

using chest_loot::check_loot_fields;

// The value is read as 64-bit first so that the range can be compared before narrowing: 2147483648
// is reported as out of range instead of wrapping to a negative number.
Result<std::int32_t> loot_integer(const json& value) {
  const std::optional<std::int64_t> number = data_document::as_i64(value);
  if (!number) return fail("loot integer must be integral");
  if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
    return fail("loot integer out of range");
  }
  return static_cast<std::int32_t>(*number);
}

// "type" as a `ResourceId` in the voxelmoor namespace; gives its path.
Result<std::string> voxelmoor_type(const json& value, std::string_view missing, std::string_view other_namespace) {
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail(std::string(missing));
  ResourceId id = LOAM_TRY(ResourceId::parse(type->get_ref<const std::string&>()));
  if (id.ns != kDefaultNamespace) return fail(std::string(other_namespace));
  // The explicit move is needed because a member of a local is not moved implicitly on return;
  // without it the string would be copied.
  return std::move(id.path);
}

// Both ends of the provider must lie in 0 to `high`. With a limit of 4096, a uniform 0 to 4096
// passes and 1 to 4097 is refused, even though most of its values would be in range.
Result<IntProvider> rolls_or_count(const json& value, std::int32_t high) {
  IntProvider provider = LOAM_TRY(IntProvider::parse(value));
  if (!provider.within(0, high)) return fail("loot count or rolls out of supported range");
  return provider;
}

// Looks at set_count modifiers only, since the other kinds leave `count` at its default. Zero and
// kMaxCount themselves are accepted.
Result<void> check_counts(const std::vector<ChestLootModifier>& modifiers) {
  for (const ChestLootModifier& modifier : modifiers) {
    if (modifier.kind == ChestLootModifier::Kind::set_count && !modifier.count.within(0, chest_loot::kMaxCount)) {
      return fail("loot count or rolls out of supported range");
    }
  }
  return {};
}

// parse_list does not limit counts, so pools and tables read their modifiers through here.
// parse_entry makes the same two calls itself, with another check in between.
Result<std::vector<ChestLootModifier>> checked_modifiers(const json* value) {
  std::vector<ChestLootModifier> modifiers = LOAM_TRY(ChestLootModifier::parse_list(value));
  LOAM_TRY(check_counts(modifiers));
  return modifiers;
}

// Each kind has its own list of allowed keys, so a key that belongs to another kind is refused:
// "damage" on a set_count fails. Fields the chosen kind does not read keep their defaults.
Result<ChestLootModifier> parse_modifier(const json& value) {
  ChestLootModifier modifier;
  const std::string path =
      LOAM_TRY(voxelmoor_type(value, "missing loot modifier type", "unsupported loot modifier namespace"));
  if (path == "set_count") {
    LOAM_TRY(check_loot_fields(value, {"type", "count", "add"}));
    // An absent "add" or a literal false passes. Anything else is refused, including the number 0,
    // because JSON values of different types do not compare equal.
    if (const json* add = member(value, "add"); add && *add != false)
      return fail("additive loot counts are unsupported");
    const json* count = member(value, "count");
    if (!count) return fail("missing loot count");
    modifier.kind = ChestLootModifier::Kind::set_count;
    // The range is not checked here; check_counts does that once the list is complete.
    modifier.count = LOAM_TRY(IntProvider::parse(*count));
  } else if (path == "set_potion") {
    LOAM_TRY(check_loot_fields(value, {"type", "id"}));
    const json* id = member(value, "id");
    if (!id || !id->is_string()) return fail("missing potion id");
    modifier.kind = ChestLootModifier::Kind::set_potion;
    modifier.id = LOAM_TRY(ResourceId::parse(id->get_ref<const std::string&>()));
  } else if (path == "set_damage") {
    LOAM_TRY(check_loot_fields(value, {"type", "damage", "add"}));
    modifier.kind = ChestLootModifier::Kind::set_damage;
    if (const json* add = member(value, "add")) {
      if (!add->is_boolean()) return fail("invalid damage add flag");
      modifier.add = add->get<bool>();
    }
    const json* damage = member(value, "damage");
    if (!damage) return fail("missing damage provider");
    modifier.damage = LOAM_TRY(LootFloatProvider::parse(*damage, 0));
  } else if (path == "enchant_randomly") {
    LOAM_TRY(check_loot_fields(value, {"type", "options", "only_compatible", "include_additional_cost_component"}));
    modifier.kind = ChestLootModifier::Kind::enchant_randomly;
    if (const json* only = member(value, "only_compatible")) {
      if (!only->is_boolean()) return fail("invalid compatibility flag");
      modifier.only_compatible = only->get<bool>();
    }
    // The flag is checked for its type but not stored, so true and false give the same modifier.
    if (const json* cost = member(value, "include_additional_cost_component"); cost && !cost->is_boolean()) {
      return fail("invalid additional cost flag");
    }
    // Kept as raw JSON, unchecked at this point; absent options stay distinct from an empty list.
    if (const json* options = member(value, "options")) modifier.options = *options;
  } else {
    return fail("unsupported chest loot modifier " + path);
  }
  return modifier;
}

Result<ChestLootEntry> parse_entry(const json& value) {
  LOAM_TRY(check_loot_fields(value, {"type", "name", "weight", "quality", "modifier"}));
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail("missing entry type");
  const ResourceId id = LOAM_TRY(ResourceId::parse(type->get_ref<const std::string&>()));
  if (id.ns != kDefaultNamespace) return fail("unsupported loot entry namespace");
  ChestLootEntry entry;
  if (id.path == "empty") {
    // An empty entry is recognised later by its missing name, so a name is refused here, even a
    // null one if member() reports it as present.
    if (member(value, "name")) return fail("empty loot entry has a name");
  } else if (id.path == "item") {
    const json* name = member(value, "name");
    if (!name || !name->is_string()) return fail("missing item name");
    entry.name = LOAM_TRY(ResourceId::parse(name->get_ref<const std::string&>()));
  } else {
    return fail("unsupported chest loot entry " + id.path);
  }
  // Absent fields keep the struct's defaults, quality 0 and weight 1.
  if (const json* quality = member(value, "quality")) entry.quality = LOAM_TRY(loot_integer(*quality));
  if (const json* weight = member(value, "weight")) entry.weight = LOAM_TRY(loot_integer(*weight));
  entry.modifiers = LOAM_TRY(ChestLootModifier::parse_list(member(value, "modifier")));
  // Comes before check_counts, so an empty entry with modifiers gets this error even if a count is
  // also out of range. An empty modifier array is accepted.
  if (!entry.name && !entry.modifiers.empty()) return fail("modifiers on empty entries are unsupported");
  LOAM_TRY(check_counts(entry.modifiers));
  return entry;
}

Result<ChestLootPool> parse_pool(const json& value) {
  LOAM_TRY(check_loot_fields(value, {"rolls", "bonus_rolls", "entries", "modifier"}));
  ChestLootPool pool;
  // Without the field the pool keeps a constant 0, which uses_luck treats as no bonus rolls.
  if (const json* bonus = member(value, "bonus_rolls"))
    pool.bonus_rolls = LOAM_TRY(LootFloatProvider::parse(*bonus, 0));
  const json* rolls = member(value, "rolls");
  if (!rolls) return fail("missing pool rolls");
  pool.rolls = LOAM_TRY(rolls_or_count(*rolls, chest_loot::kMaxRolls));
  const json* entries = member(value, "entries");
  if (!entries || !entries->is_array()) return fail("missing pool entries");
  // The size is tested before any entry is parsed, so an oversized array costs no parsing. Exactly
  // kMaxEntries entries are accepted.
  if (entries->size() > chest_loot::kMaxEntries) return fail("too many loot entries");
  for (const json& entry : *entries) pool.entries.push_back(LOAM_TRY(parse_entry(entry)));
  pool.modifiers = LOAM_TRY(checked_modifiers(member(value, "modifier")));
  return pool;
}

}  // namespace

// A bare number and the "constant" form give the same result, with min equal to max: 3 becomes 3
// to 3. That lets within() test both kinds with one comparison.
Result<IntProvider> IntProvider::parse(const json& value) {
  IntProvider provider;
  if (value.is_number()) {
    provider.min = provider.max = LOAM_TRY(loot_integer(value));
    return provider;
  }
  // This list covers both forms, so each branch below has to refuse the keys of the other one
  // itself.
  LOAM_TRY(check_loot_fields(value, {"type", "min", "max", "value"}));
  const std::string path =
      LOAM_TRY(voxelmoor_type(value, "missing number provider type", "unsupported number provider namespace"));
  if (path == "uniform") {
    if (member(value, "value")) return fail("invalid uniform provider");
    const json* min = member(value, "min");
    if (!min) return fail("missing uniform minimum");
    provider.min = LOAM_TRY(loot_integer(*min));
    const json* max = member(value, "max");
    if (!max) return fail("missing uniform maximum");
    provider.max = LOAM_TRY(loot_integer(*max));
    // Checked in wrapping 32-bit arithmetic, as the game does: the full range from the minimum to 0 passes.
    const auto span =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(provider.max) - static_cast<std::uint32_t>(provider.min));
    // The span is the wrapped difference. 0 to 2147483647 gives 2147483647 and is refused, while 1
    // to 2147483647 gives 2147483646 and passes. Subtracting as unsigned avoids signed overflow,
    // which would be undefined behaviour. A minimum equal to the maximum is allowed.
    if (provider.max < provider.min || span == std::numeric_limits<std::int32_t>::max()) {
      return fail("invalid uniform range");
    }
    provider.kind = Kind::uniform;
  } else if (path == "constant") {
    if (member(value, "min") || member(value, "max")) return fail("invalid constant provider");
    const json* constant = member(value, "value");
    if (!constant) return fail("missing constant value");
    provider.min = provider.max = LOAM_TRY(loot_integer(*constant));
  } else {
    return fail("unsupported chest loot number provider " + path);
  }
  return provider;
}

// Calls itself for the two ends of a uniform provider, one level deeper each time. Callers start
// at 0, so depth 32 is still read and depth 33 fails, even for a plain number, because the limit
// is tested first. This bounds the recursion on nested input.
Result<LootFloatProvider> LootFloatProvider::parse(const json& value, std::uint32_t depth) {
  if (depth > chest_loot::kMaxFloatDepth) return fail("float provider nesting is too deep");
  auto constant = [](const json& number) -> Result<LootFloatProvider> {
    LootFloatProvider provider;
    // A value that is not a number becomes NaN, so the finite check below refuses it with the same
    // message. The check comes after narrowing to float, so it judges the value that is really
    // stored.
    provider.value = number.is_number() ? static_cast<float>(number.get<double>()) : NAN;
    if (!std::isfinite(provider.value)) return fail("invalid float provider constant");
    return provider;
  };
  if (value.is_number()) return constant(value);
  LOAM_TRY(check_loot_fields(value, {"type", "min", "max", "value"}));
  const std::string path =
      LOAM_TRY(voxelmoor_type(value, "missing float provider type", "unsupported float provider namespace"));
  if (path == "uniform") {
    if (member(value, "value")) return fail("invalid uniform float provider");
    const json* min = member(value, "min");
    if (!min) return fail("missing float minimum");
    LootFloatProvider low = LOAM_TRY(parse(*min, depth + 1));
    const json* max = member(value, "max");
    if (!max) return fail("missing float maximum");
    LootFloatProvider high = LOAM_TRY(parse(*max, depth + 1));
    LootFloatProvider provider;
    provider.kind = Kind::uniform;
    // The ends live on the heap because a struct cannot contain itself by value. A uniform
    // provider always gets both pointers here, which has_nonzero_constant relies on when it
    // dereferences them.
    provider.min = std::make_unique<LootFloatProvider>(std::move(low));
    provider.max = std::make_unique<LootFloatProvider>(std::move(high));
    return provider;
  }
  if (path == "constant") {
    if (member(value, "min") || member(value, "max")) return fail("invalid constant float provider");
    const json* number = member(value, "value");
    if (!number) return fail("missing float constant");
    return constant(*number);
  }
  return fail("unsupported chest loot float provider " + path);
}

// Searches the constants at the leaves, not the possible results: a uniform provider from 0 to a
// nested 0 to 2 answers true because of the 2, and so does -1 to 1.
bool LootFloatProvider::has_nonzero_constant() const {
  if (kind == Kind::uniform) return min->has_nonzero_constant() || max->has_nonzero_constant();
  return value != 0.0f;
}

// A null pointer means the field is absent and gives an empty list. A single modifier object is
// read like an array of one. The size limit applies before any element is parsed.
Result<std::vector<ChestLootModifier>> ChestLootModifier::parse_list(const json* value) {
  std::vector<ChestLootModifier> modifiers;
  if (!value) return modifiers;
  if (value->is_array()) {
    if (value->size() > chest_loot::kMaxModifiers) return fail("too many loot modifiers");
    for (const json& element : *value) modifiers.push_back(LOAM_TRY(parse_modifier(element)));
  } else {
    modifiers.push_back(LOAM_TRY(parse_modifier(*value)));
  }
  return modifiers;
}

Result<ChestLootTable> ChestLootTable::parse(const json& value) {
  LOAM_TRY(check_loot_fields(value, {"type", "random_sequence", "pools", "modifier"}));
  const json* type = member(value, "type");
  if (!type || !type->is_string()) return fail("missing loot table type");
  const ResourceId id = LOAM_TRY(ResourceId::parse(type->get_ref<const std::string&>()));
  // Both parts of the id must match; a table of any other type is refused before its pools are
  // read.
  if (id.ns != kDefaultNamespace || id.path != "chest") return fail("loot table is not a chest table");
  ChestLootTable table;
  if (const json* sequence = member(value, "random_sequence")) {
    if (!sequence->is_string()) return fail("invalid random sequence");
    table.random_sequence = LOAM_TRY(ResourceId::parse(sequence->get_ref<const std::string&>()));
  }
  const json* pools = member(value, "pools");
  // The array is required but may be empty, which gives a table without pools.
  if (!pools || !pools->is_array()) return fail("missing chest loot pools");
  if (pools->size() > chest_loot::kMaxPools) return fail("too many loot pools");
  for (const json& pool : *pools) table.pools.push_back(LOAM_TRY(parse_pool(pool)));
  table.modifiers = LOAM_TRY(checked_modifiers(member(value, "modifier")));
  return table;
}

// True as soon as one pool has a non-zero constant in its bonus rolls or one entry has a quality
// other than 0, negative ones included. Modifiers play no part.
bool ChestLootTable::uses_luck() const {
  for (const ChestLootPool& pool : pools) {
    if (pool.bonus_rolls.has_nonzero_constant()) return true;
    for (const ChestLootEntry& entry : pool.entries) {
      if (entry.quality != 0) return true;
    }
  }
  return false;
}

// Null when the id has no table. The pointer refers into the map and is valid only while that
// element exists.
const ChestLootTable* ChestLootTables::get(const ResourceId& id) const {
  auto found = tables.find(id);
  return found == tables.end() ? nullptr : &found->second;
}

}  // namespace loam
