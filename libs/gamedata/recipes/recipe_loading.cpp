// Loading a world's crafting recipes: item tags, recipe documents and the unlocks of advancements. Bad
// documents become problems or are left out; only failures to list or read the data end the load.

#include <fmt/format.h>

#include <deque>

#include "gamedata/documents/data_document.h"
#include "gamedata/recipes/recipes.h"

namespace loam::recipes {

using data_document::member;
using nlohmann::json;

namespace {

// These are compared with the text exactly as written, so a type of "crafting_shaped" without the
// namespace does not match and ends in skipped_types.
constexpr std::string_view kShaped = "voxelmoor:crafting_shaped";
constexpr std::string_view kShapeless = "voxelmoor:crafting_shapeless";
constexpr std::string_view kInventoryChanged = "voxelmoor:inventory_changed";

// Works in three passes: merge the copies of each tag file, expand the merged tags, then spread
// brokenness to the tags that name a broken one. Expansion waits until every tag is loaded because
// a tag may name one that is listed later.
Result<void> load_item_tags(const GameResources& resources, RecipeSet& set) {
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("tags/item"));
  LoadedTags loaded;
  for (const ResourceId& tag : listed) {
    const std::string path = fmt::format("data/{}/tags/item/{}.json", tag.ns, tag.path);
    const std::vector<Bytes> copies = LOAM_TRY(resources.read_data_layers(path));
    std::vector<TagEntry> entries;
    for (const Bytes& copy : copies) {
      Result<TagFile> file = tags::parse_tag_file(copy);
      if (!file) {
        // One bad copy marks the tag broken, but its other copies are still merged, so the tag
        // stays in loaded and its references are still walked below.
        set.broken_item_tags.insert(tag);
        set.problems.push_back(fmt::format("invalid item tag {}: {}", path, file.error().to_string()));
        continue;
      }
      // A replacing file drops what earlier copies gave and keeps what later ones add: [a], then a
      // replacing [b], then [c] leaves b and c.
      if (file->replace) entries.clear();
      entries.insert(entries.end(), file->entries.begin(), file->entries.end());
    }
    loaded.insert_or_assign(tag, std::move(entries));
  }
  for (const auto& [tag, entries] : loaded) {
    TagIdSet in_progress;
    // The expanded sets are collected in set.item_tags, which is passed along as the cache, so
    // only the error is looked at here.
    if (Result<IdTextSet> expanded = tags::expand_tag(tag, loaded, set.item_tags, in_progress); !expanded) {
      set.broken_item_tags.insert(tag);
      set.problems.push_back(
          fmt::format("cannot resolve item tag {}:{}: {}", tag.ns, tag.path, expanded.error().to_string()));
    }
  }
  // A tag naming a broken tag, required or optional, is broken too. Walking the references backwards
  // from the broken tags visits each reference once however long the chains are.
  std::map<ResourceId, std::vector<ResourceId>> referenced_by;
  for (const auto& [tag, entries] : loaded) {
    for (const TagEntry& entry : entries) {
      // The edge is stored from the named tag to the tag naming it. A tag that names another twice
      // is listed twice, which does no harm because the walk queues it once.
      if (entry.is_tag) referenced_by[entry.tag].push_back(tag);
    }
  }
  std::deque<ResourceId> work(set.broken_item_tags.begin(), set.broken_item_tags.end());
  while (!work.empty()) {
    // Taken out before pop_front, which destroys the element that front() refers to.
    const ResourceId broken = std::move(work.front());
    work.pop_front();
    auto found = referenced_by.find(broken);
    if (found == referenced_by.end()) continue;
    for (const ResourceId& referrer : found->second) {
      // A tag is queued only when it is newly marked, so the walk ends even if tags name each
      // other. If a is broken, b names a and c names b, the queue holds a, then b, then c.
      if (set.broken_item_tags.insert(referrer).second) work.push_back(referrer);
    }
  }
  return {};
}

// A document that cannot be used costs only itself: it leaves a problem or a skipped type behind
// and the loop goes on.
Result<void> load_recipes(const GameResources& resources, RecipeSet& set) {
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("recipe"));
  for (const ResourceId& id : listed) {
    const std::string path = fmt::format("data/{}/recipe/{}.json", id.ns, id.path);
    const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
    if (!bytes) continue;
    Result<json> document = data_document::parse(*bytes);
    if (!document) {
      set.problems.push_back(fmt::format("invalid recipe {}: {}", path, document.error().to_string()));
      continue;
    }
    const json* type = member(*document, "type");
    if (!type || !type->is_string()) {
      set.problems.push_back(fmt::format("recipe {} has no type", path));
      continue;
    }
    const auto& text = type->get_ref<const std::string&>();
    if (text != kShaped && text != kShapeless) {
      set.skipped_types.insert(text);
      continue;
    }
    Result<Recipe> recipe = parse_recipe(id, *document);
    if (!recipe) {
      set.problems.push_back(fmt::format("invalid recipe {}: {}", path, recipe.error().to_string()));
      continue;
    }
    set.recipes.push_back(std::move(*recipe));
  }
  // The index stores positions in set.recipes, so it is built after the last push_back, and
  // reordering or removing recipes later would make it wrong.
  for (std::size_t position = 0; position < set.recipes.size(); ++position) {
    const std::uint32_t count = set.recipes[position].ingredient_count;
    // The count is about to be used as an index, so it has to be between 1 and kMaxGridCells.
    if (count == 0 || count > kMaxGridCells) fatal("recipe fills more grid cells than a grid has");
    set.by_ingredient_count[count].push_back(position);
  }
  return {};
}

// The names of the requirement group, or none when the advancement has another shape.
std::optional<std::vector<std::string>> requirement_names(const json& advancement, const json& criteria) {
  std::vector<std::string> names;
  if (const json* requirements = member(advancement, "requirements")) {
    // Just one group is accepted: [["a","b"]] passes, while [["a"],["b"]], which needs both
    // criteria, gives none.
    if (!requirements->is_array() || requirements->size() != 1 || !(*requirements)[0].is_array()) return std::nullopt;
    for (const json& name : (*requirements)[0]) {
      if (!name.is_string()) return std::nullopt;
      names.push_back(name.get<std::string>());
    }
  } else {
    // Without requirements a single criterion is the only shape where any one criterion is enough.
    // It also means begin() has an element to point at.
    if (criteria.size() != 1) return std::nullopt;
    names.push_back(criteria.begin().key());
  }
  if (names.empty() || criteria.empty()) return std::nullopt;
  for (const std::string& name : names) {
    // load_unlocks looks each name up in the constant criteria object, where operator[] must not
    // be given a key that is absent.
    if (!criteria.contains(name)) return std::nullopt;
  }
  // Every criterion must be named, so that any one of them grants the advancement.
  for (const auto& [key, criterion] : criteria.items()) {
    if (std::ranges::find(names, key) == names.end()) return std::nullopt;
  }
  return names;
}

// The items of an inventory-changed criterion of the one supported form.
std::optional<Ingredient> criterion_items(const json& criterion) {
  const json* trigger = member(criterion, "trigger");
  if (!trigger || *trigger != kInventoryChanged) return std::nullopt;
  const json* conditions = member(criterion, "conditions");
  // A second condition would mean that holding the item is not enough, so exactly one is allowed.
  // The one-element checks below keep to the same rule.
  if (!conditions || !conditions->is_object() || conditions->size() != 1) return std::nullopt;
  const json* items = member(*conditions, "items");
  if (!items || !items->is_array() || items->size() != 1) return std::nullopt;
  const json& element = (*items)[0];
  if (!element.is_object() || element.size() != 1 || !element.contains("items")) return std::nullopt;
  Result<Ingredient> ingredient = parse_ingredient(element["items"]);
  if (!ingredient) return std::nullopt;
  return std::move(*ingredient);
}

// Needs the recipes and item tags already in the set: the recipes decide which rewards count, and
// the tags turn an ingredient into item names.
Result<void> load_unlocks(const GameResources& resources, RecipeSet& set) {
  std::set<ResourceId> known;
  for (const Recipe& recipe : set.recipes) known.insert(recipe.id);
  std::map<std::string, std::set<ResourceId>, std::less<>> unlocks;
  const std::vector<ResourceId> listed = LOAM_TRY(resources.list_data("advancement"));
  for (const ResourceId& id : listed) {
    const std::optional<Bytes> bytes =
        LOAM_TRY(resources.read_data(fmt::format("data/{}/advancement/{}.json", id.ns, id.path)));
    if (!bytes) continue;
    const Result<json> document = data_document::parse(*bytes);
    // An unreadable advancement is passed over without a problem entry, unlike an unreadable
    // recipe.
    if (!document) continue;
    std::vector<ResourceId> rewards;
    const json* rewarded = member(*document, "rewards");
    const json* recipes = rewarded ? member(*rewarded, "recipes") : nullptr;
    if (recipes && recipes->is_array()) {
      for (const json& element : *recipes) {
        if (!element.is_string()) continue;
        Result<ResourceId> recipe = ResourceId::parse(element.get_ref<const std::string&>());
        if (recipe && known.contains(*recipe)) rewards.push_back(std::move(*recipe));
      }
    }
    if (rewards.empty()) continue;
    const json* criteria = member(*document, "criteria");
    if (!criteria || !criteria->is_object()) continue;
    const std::optional<std::vector<std::string>> names = requirement_names(*document, *criteria);
    if (!names) continue;
    for (const std::string& name : *names) {
      const std::optional<Ingredient> items = criterion_items((*criteria)[name]);
      // Any criterion alone grants the advancement, so one of an unsupported form can be skipped
      // while the others still unlock.
      if (!items) continue;
      for (const std::string& item : items->matching_items(set.item_tags)) {
        // The set merges repeats, as when two advancements reward the same recipe for the same
        // item, and leaves the IDs sorted for the vectors built below.
        unlocks[item].insert(rewards.begin(), rewards.end());
      }
    }
  }
  for (auto& [item, recipes] : unlocks)
    set.unlocks.emplace(item, std::vector<ResourceId>(recipes.begin(), recipes.end()));
  return {};
}

}  // namespace

// The order matters: load_unlocks reads what the two loads before it stored, and index_items runs
// on the filled set. An error from any load returns at once and the partly filled set is dropped.
Result<RecipeSet> load_all(const GameResources& resources) {
  RecipeSet set;
  LOAM_TRY(load_item_tags(resources, set));
  LOAM_TRY(load_recipes(resources, set));
  LOAM_TRY(load_unlocks(resources, set));
  set.index_items();
  return set;
}

}  // namespace loam::recipes
