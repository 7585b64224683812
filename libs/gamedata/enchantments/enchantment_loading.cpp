/*
 * Builds the enchantment registry from the game resources. load_all parses each enchantment
 * document into several maps keyed by enchantment id, gathering the item tags its effects name,
 * then loads damage types and their tags, expands the gathered item tags and builds the index
 * last. Trouble inside one document or tag is stored under its id, so the rest stays usable. A
 * failed listing, or a failed read of an enchantment file, ends the load with an error instead.
 */
#include <fmt/format.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/effect_tags.h"
#include "gamedata/enchantments/enchantment_registry.h"

namespace loam::enchantment_json {

namespace {

constexpr std::string_view kFallDamageImmune = "voxelmoor:fall_damage_immune";

template <typename T>
void store_error(PerEnchantment<T>& into, const ResourceId& id, const std::string& text) {
  into.emplace(id, std::unexpected(text));
}

// Covers the same eight maps that read_enchantment fills, so a broken document is found as an
// error in each rather than as a missing entry. A map added to one function belongs in the other
// too.
void store_all_errors(EnchantmentRegistry& registry, const ResourceId& id, const std::string& text) {
  store_error(registry.definitions, id, text);
  store_error(registry.location_effects, id, text);
  store_error(registry.tick_effects, id, text);
  store_error(registry.damage_protection, id, text);
  store_error(registry.damage_immunity, id, text);
  store_error(registry.repair_with_xp, id, text);
  store_error(registry.item_damage, id, text);
  store_error(registry.block_experience, id, text);
}

// A component that failed to parse adds no tags; its error is already in the registry.
void collect_item_tags(const StoredComponent<std::vector<ItemDamageEffect>>& effects, std::set<ResourceId>& into) {
  if (!effects) return;
  for (const ItemDamageEffect& effect : *effects) item_damage_predicate::collect_tag(effect.requirements, into);
}

// Each component is parsed and stored separately, so a bad one leaves the others usable. The
// definition is the exception: parse_location_effects reads it again, so bad slots, for instance,
// spoil both entries.
void read_enchantment(const GameResources& resources, const ResourceId& id, const nlohmann::json& document,
                      EnchantmentRegistry& registry, std::set<ResourceId>& item_tags) {
  registry.definitions.emplace(id, store_component(parse_definition(document)));
  registry.location_effects.emplace(id, store_component(parse_location_effects(resources, document)));
  registry.tick_effects.emplace(id, store_component(parse_tick_effects(resources, document)));
  registry.damage_protection.emplace(id, store_component(parse_damage_protection(document)));
  registry.damage_immunity.emplace(id, store_component(parse_damage_immunity(document)));
  registry.repair_with_xp.emplace(id, store_component(parse_repair_with_xp(document)));
  const auto& item_damage =
      registry.item_damage.emplace(id, store_component(parse_effect_map(document, "item_damage"))).first->second;
  const auto& block_experience =
      registry.block_experience.emplace(id, store_component(parse_effect_map(document, "block_experience")))
          .first->second;
  collect_item_tags(item_damage, item_tags);
  collect_item_tags(block_experience, item_tags);
}

// Every pack's copy merged, a replacing copy dropping those below; a broken copy is the tag's error
// even beside valid ones.
Result<void> load_damage_type_tags(const GameResources& resources, EnchantmentRegistry& registry) {
  const std::vector<ResourceId> ids = LOAM_TRY(resources.list_data("tags/damage_type"));
  LoadedTags merged;
  std::map<ResourceId, std::string> failed;
  for (const ResourceId& tag : ids) {
    // The lambda gives LOAM_TRY a function of its own to return from. A failed read or merge thus
    // ends this tag only, where without it the whole load would stop.
    auto entries = [&]() -> Result<std::vector<TagEntry>> {
      const auto layers = LOAM_TRY(resources.read_data_layers(tags::tag_file_path("damage_type", tag)));
      return tags::merge_layers(layers);
    }();
    if (entries) {
      merged.insert_or_assign(tag, std::move(*entries));
    } else {
      failed.insert_or_assign(tag, entries.error().to_string());
    }
  }
  // One memo for all roots, so a tag that several others name is expanded once.
  TagCache resolved;
  // Expansion waits until the loop above has merged all tags, since a tag may name one that comes
  // later in the listing. `in_progress` starts empty for each root, while `resolved` carries over.
  for (const auto& [tag, entries] : merged) {
    TagIdSet in_progress;
    registry.damage_type_tags.emplace(tag, store_component(tags::expand_tag(tag, merged, resolved, in_progress)));
  }
  for (auto& [tag, text] : failed) registry.damage_type_tags.emplace(tag, std::unexpected(std::move(text)));
  return {};
}

}  // namespace

Result<EnchantmentRegistry> load_all(const GameResources& resources) {
  EnchantmentRegistry registry;
  std::set<ResourceId> item_tags;
  for (const ResourceId& id : LOAM_TRY(resources.list_data("enchantment"))) {
    const auto bytes = LOAM_TRY(resources.read_data(fmt::format("data/{}/enchantment/{}.json", id.ns, id.path)));
    // A listed id without a file is skipped and gets no entry in the maps, unlike invalid JSON,
    // which gets an error in each.
    if (!bytes) continue;
    auto document = data_document::parse(std::span<const std::uint8_t>(*bytes));
    if (!document) {
      store_all_errors(registry, id, std::move(document).error().context("invalid enchantment JSON").to_string());
      continue;
    }
    read_enchantment(resources, id, *document, registry, item_tags);
  }

  const std::vector<ResourceId> damage_types = LOAM_TRY(resources.list_data("damage_type"));
  // Filled before load_entries, which takes the set of ids as its argument.
  registry.damage_type_ids.insert(damage_types.begin(), damage_types.end());
  registry.damage_types = damage_types::load_entries(resources, registry.damage_type_ids);
  LOAM_TRY(load_damage_type_tags(resources, registry));

  const ResourceId fall_damage_immune = LOAM_TRY(ResourceId::parse(kFallDamageImmune));
  // Has to follow the enchantment loop, when the set holds the tags of all documents. Being a set,
  // it names a tag shared by several enchantments once.
  registry.item_tags = effect_tags::expand_item_tags(resources, item_tags);
  // A failure to expand this tag is stored in the registry, so the load itself still succeeds.
  registry.fall_damage_immune =
      store_component(tags::expand_registry_tag(resources, "entity_type", fall_damage_immune));
  // Built from the registry, hence after its other fields are filled.
  registry.index = EnchantmentIndex(registry);
  return registry;
}

}  // namespace loam::enchantment_json

namespace loam {

EnchantmentRegistry::EnchantmentRegistry() = default;
EnchantmentRegistry::~EnchantmentRegistry() = default;
EnchantmentRegistry::EnchantmentRegistry(EnchantmentRegistry&&) noexcept = default;
EnchantmentRegistry& EnchantmentRegistry::operator=(EnchantmentRegistry&&) noexcept = default;
EnchantmentRegistry::EnchantmentRegistry(const EnchantmentRegistry&) = default;
EnchantmentRegistry& EnchantmentRegistry::operator=(const EnchantmentRegistry&) = default;

}  // namespace loam
