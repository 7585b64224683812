#include <array>

#include "core/shared.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/enchantments/damage_types.h"
#include "gamedata/enchantments/enchantment_options.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/enchantments/enchantment_tooltips.h"

// The input's parts (cut at the seed separator) stand as an enchantment, a damage type, an enchantment
// tag and a damage type tag of the data pack; the registry, the tooltip order and the loot options are
// loaded from them as a world opening loads them, and the damage type is read on its own as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 4> kPaths = {
      "data/voxelmoor/enchantment/fuzz.json", "data/voxelmoor/damage_type/fuzz.json",
      "data/voxelmoor/tags/enchantment/fuzz.json", "data/voxelmoor/tags/damage_type/fuzz.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  if (parts.size() > 1) (void)loam::damage_types::parse_definition(parts[1]);

  const auto& resources = scratch.resources();
  if (loam::enchantment_json::load_all(resources)) loam::fuzz::reached_reader();
  (void)loam::enchantment_json::load_tooltip_order(resources);
  const auto items = loam::Shared<loam::ItemIdSet>::make(loam::ItemIdSet{
      loam::ResourceId::parse("voxelmoor:diamond_sword").value(), loam::ResourceId::parse("voxelmoor:book").value()});
  (void)loam::enchantment_json::load_options(resources, items, nullptr, true);
  const nlohmann::json tag = "#voxelmoor:fuzz";
  (void)loam::enchantment_json::load_options(resources, items, &tag, false);
  return 0;
}
