/*
 * Builds the tooltip data for enchantments by reading every listed enchantment document into an
 * entry, then loading two tags over the finished entries. An entry needs a convertible description
 * and a 32-bit maximum level, while its attributes may be absent.
 */
#include "gamedata/enchantments/enchantment_tooltips.h"

#include <fmt/format.h>

#include <limits>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_tags.h"
#include "resources/json_nbt.h"

namespace loam::enchantment_json {

namespace {

Result<EnchantmentTooltipEntry> read_entry(const nlohmann::json& document, std::string_view path) {
  EnchantmentTooltipEntry entry;
  const nlohmann::json* description = data_document::member(document, "description");
  std::optional<NbtTag> converted = description ? json_to_nbt(*description) : std::nullopt;
  if (!converted) return fail(fmt::format("invalid description in {}", path));
  entry.description = std::move(*converted);
  const nlohmann::json* max_level = data_document::member(document, "max_level");
  const std::optional<std::int64_t> level = max_level ? data_document::as_i64(*max_level) : std::nullopt;
  // The range is checked on the 64-bit value, so 2147483648 is refused here instead of changing in
  // the cast below. Zero and negative levels pass.
  if (!level || *level < std::numeric_limits<std::int32_t>::min() ||
      *level > std::numeric_limits<std::int32_t>::max()) {
    return fail(fmt::format("invalid max_level in {}", path));
  }
  entry.max_level = static_cast<std::int32_t>(*level);
  // The tooltip then lists no modifiers for it; the registry reports what is wrong.
  if (auto attributes = parse_attributes(document)) entry.attributes = std::move(*attributes);
  return entry;
}

}  // namespace

Result<EnchantmentTooltips> load_tooltip_order(const GameResources& resources) {
  EnchantmentTooltips tooltips;
  for (const ResourceId& id : LOAM_TRY(resources.list_data("enchantment"))) {
    const std::string path = fmt::format("data/{}/enchantment/{}.json", id.ns, id.path);
    const auto bytes = LOAM_TRY(resources.read_data(path));
    if (!bytes) continue;
    const nlohmann::json document = LOAM_TRY(data_document::parse(std::span<const std::uint8_t>(*bytes)));
    EnchantmentTooltipEntry entry = LOAM_TRY(read_entry(document, path));
    // An id listed twice keeps the entry read last.
    tooltips.entries.insert_or_assign(id.to_string(), std::move(entry));
  }
  // Both tag loads take the entries, so they have to follow the loop that fills them. The order
  // stays a list, while curses become a set for lookup by key.
  tooltips.tooltip_order = LOAM_TRY(enchantment_tags::load(tooltips.entries, resources, "voxelmoor:tooltip_order"));
  for (std::string& key : LOAM_TRY(enchantment_tags::load(tooltips.entries, resources, "voxelmoor:curse"))) {
    tooltips.curses.insert(std::move(key));
  }
  return tooltips;
}

}  // namespace loam::enchantment_json
