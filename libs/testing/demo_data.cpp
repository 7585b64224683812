/*
 * Writes a small set of damage types and tags as JSON and loads an enchantment registry from them.
 * No data pack is started, so the fixture puts the files in the client archive's own data. A
 * failed load ends in `fatal` rather than in an error for the caller.
 */
#include "testing/demo_data.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "core/error.h"
#include "testing/data_pack_fixture.h"

namespace loam::testing {
namespace {

// The comma depends on the text gathered so far: a and b give {"values":["a","b"]}, and no members
// give {"values":[]}. Members are not escaped, so they must be plain ids.
std::string values_of(const std::vector<std::string>& members) {
  std::string values;
  for (const std::string& member : members) values += fmt::format("{}\"{}\"", values.empty() ? "" : ",", member);
  return fmt::format(R"({{"values":[{}]}})", values);
}

}  // namespace

Shared<EnchantmentRegistry> demo_damage_data(const DemoDamageTags& tags) {
  DataPackFixture data;
  struct Type {
    std::string_view name;
    std::string_view exhaustion;
    std::string_view effects;
  };
  for (const Type& type : {Type{"magic", "0.0", "hurt"}, Type{"in_fire", "0.1", "burning"},
                           Type{"starve", "0.0", "hurt"}, Type{"fall", "0.0", "hurt"}}) {
    data.file(fmt::format("data/voxelmoor/damage_type/{}.json", type.name),
              fmt::format(R"({{"message_id":"{}","exhaustion":{},"scaling":"never","effects":"{}"}})", type.name,
                          type.exhaustion, type.effects));
  }
  const auto tag = [&](std::string_view name, const std::vector<std::string>& members) {
    data.file(fmt::format("data/voxelmoor/tags/damage_type/{}.json", name), values_of(members));
  };
  tag("bypasses_armor", {"voxelmoor:magic", "voxelmoor:starve", "voxelmoor:fall"});
  tag("bypasses_effects", {"voxelmoor:starve"});
  tag("is_fire", {"voxelmoor:in_fire"});
  tag("is_fall", {"voxelmoor:fall"});
  // An empty list still writes a file, so the tag exists without members. That differs from a tag
  // with no file, the case `bypasses_cooldown` selects.
  tag("bypasses_resistance", {});
  tag("bypasses_enchantments", {});
  tag("no_knockback", tags.no_knockback);
  if (tags.bypasses_cooldown) tag("bypasses_cooldown", {});
  data.file("data/voxelmoor/tags/entity_type/fall_damage_immune.json", values_of({}));
  const GameResources resources = data.open();
  Result<EnchantmentRegistry> loaded = enchantment_json::load_all(resources);
  if (!loaded) fatal("demo damage data: " + loaded.error().to_string());
  return Shared<EnchantmentRegistry>::make(std::move(*loaded));
}

}  // namespace loam::testing
