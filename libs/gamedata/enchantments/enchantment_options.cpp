/*
 * Resolves the candidate enchantment ids and reads each one's document for its maximum level and,
 * on request, the items it supports. load_options settles the candidates, from the given holder
 * set or the whole registry listing, and calls read_option for each id it has not met yet. One
 * item tag memo is handed to all of these readings, and the first failure abandons the whole
 * result.
 */
#include "gamedata/enchantments/enchantment_options.h"

#include <fmt/format.h>

#include <map>

#include "gamedata/documents/data_document.h"
#include "gamedata/documents/registry_ids.h"
#include "gamedata/tags/holder_set.h"

namespace loam::enchantment_json {

namespace {

Result<EnchantmentOption> read_option(const GameResources& resources, const ItemIdSet& item_ids,
                                      HolderTagMemo& item_tags, const ResourceId& id, bool only_compatible) {
  const std::string path = fmt::format("data/{}/enchantment/{}.json", id.ns, id.path);
  const auto bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) return fail(fmt::format("missing enchantment {}", path));
  auto document = data_document::parse(std::span<const std::uint8_t>(*bytes));
  if (!document) {
    return std::unexpected(std::move(document).error().context(fmt::format("invalid enchantment {}", path)));
  }

  EnchantmentOption option;
  option.id = id;
  const nlohmann::json* max_level = data_document::member(*document, "max_level");
  const std::optional<std::int64_t> level = max_level ? data_document::as_i64(*max_level) : std::nullopt;
  // An absent level and one that as_i64 cannot give fail alike. The bounds also keep the narrowing
  // below lossless: 255 fits in eight bits, while 256 would turn into 0.
  if (!level || *level < 1 || *level > kMaxEnchantmentLevel) return fail("invalid enchantment maximum level");
  option.max_level = static_cast<std::uint8_t>(*level);
  // Leaving here means that a document without "supported_items" is still accepted when
  // compatibility does not matter.
  if (!only_compatible) return option;
  const nlohmann::json* supported = data_document::member(*document, "supported_items");
  if (supported == nullptr) return fail("enchantment supported items missing");
  for (const ResourceId& item : LOAM_TRY(holder_set::parse(resources, "item", item_ids, item_tags, *supported))) {
    option.supported_items.insert(item.to_string());
  }
  return option;
}

}  // namespace

Result<EnchantmentOptions> load_options(const GameResources& resources, Shared<ItemIdSet> item_ids,
                                        const nlohmann::json* options, bool only_compatible) {
  std::vector<ResourceId> candidates = LOAM_TRY(registry_ids::collect(resources, "enchantment"));
  if (options != nullptr) {
    const std::set<ResourceId> known(candidates.begin(), candidates.end());
    HolderTagMemo enchantment_tags;
    candidates = LOAM_TRY(holder_set::parse(resources, "enchantment", known, enchantment_tags, *options));
  }
  // A null `item_ids` counts as an empty registry. The set is static so that the reference bound
  // below stays valid.
  static const ItemIdSet kNoItems;
  const ItemIdSet& items = item_ids ? *item_ids : kNoItems;

  EnchantmentOptions read;
  read.only_compatible = only_compatible;
  read.options.reserve(candidates.size());
  // A candidate named twice reuses its first reading: each document is read once per call.
  std::map<ResourceId, std::size_t> first_position;
  HolderTagMemo item_tags;
  for (const ResourceId& id : candidates) {
    // For candidates a, b, a the third step finds a at position 0 and copies that option, giving
    // three options from two readings.
    if (const auto seen = first_position.find(id); seen != first_position.end()) {
      read.options.push_back(read.options[seen->second]);
      continue;
    }
    EnchantmentOption option = LOAM_TRY(read_option(resources, items, item_tags, id, only_compatible));
    read.options.push_back(std::move(option));
    first_position.emplace(id, read.options.size() - 1);
  }
  // The handle is passed on as it came, so a null one stays null instead of becoming kNoItems.
  read.item_ids = std::move(item_ids);
  return read;
}

}  // namespace loam::enchantment_json
