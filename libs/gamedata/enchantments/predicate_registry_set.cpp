/*
 * Reads a string or a list of strings into a shared set of id texts; a string that starts with "#"
 * is expanded through the registry tags of `folder`, and one bad element fails the whole set.
 */
#include "gamedata/enchantments/predicate_registry_set.h"

namespace loam::predicate_registry_set {

Result<Shared<IdTextSet>> parse(const GameResources& resources, std::string_view folder, const nlohmann::json& value) {
  if (const std::string* text = value.get_ptr<const std::string*>()) {
    if (text->starts_with('#')) {
      const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
      return Shared<IdTextSet>::make(LOAM_TRY(tags::expand_registry_tag(resources, folder, tag)));
    }
    const ResourceId id = LOAM_TRY(ResourceId::parse(*text));
    return Shared<IdTextSet>::make(IdTextSet{id.to_string()});
  }
  if (!value.is_array()) return fail("predicate registry set is not a list");
  // The limit counts list elements before duplicates merge, and exactly 4096 still pass. The size
  // of an expanded tag is not tested here.
  if (value.size() > kMaxElements) return fail("predicate registry set is too large");
  IdTextSet ids;
  for (const nlohmann::json& element : value) {
    const std::string* text = element.get_ptr<const std::string*>();
    if (text == nullptr) return fail("predicate registry entry is not an identifier");
    ids.insert(LOAM_TRY(ResourceId::parse(*text)).to_string());
  }
  return Shared<IdTextSet>::make(std::move(ids));
}

}  // namespace loam::predicate_registry_set
