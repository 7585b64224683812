/*
 * Turns a JSON holder value into resource ids that are all in the active registry. A string
 * starting with "#" goes through expand_tag, which leaves the recursive walk to
 * expand_self_contained and supplies the messages and the membership test; other strings and
 * arrays are checked element by element in parse. Expanded tags stay in the memo already filtered
 * by `active`, so one memo must not be used with a different registry or active set.
 */
#include "gamedata/tags/holder_set.h"

#include "gamedata/tags/self_contained_tags.h"

namespace loam::holder_set {

Result<std::optional<std::vector<ResourceId>>> expand_tag(const GameResources& resources, std::string_view registry,
                                                          const std::set<ResourceId>& active, HolderTagMemo& memo,
                                                          const ResourceId& tag, TagIdSet& under_expansion) {
  // The initialisers are positional and follow the field order of MemberRules. A message without
  // "{}" simply drops the argument that the walk passes to it.
  const tags::MemberRules rules{registry,
                                "tag dependency limit exceeded",
                                "cyclic tag dependency",
                                "required tag entry {} is missing",
                                "required nested tag is missing",
                                "invalid tag {}"};
  auto check = [&](const std::string& text, tags::ListAccumulator& ids) -> Result<bool> {
    ResourceId id = LOAM_TRY(ResourceId::parse(text));
    // False is not yet a failure: the walk skips an optional entry and fails on a required one.
    // Text that does not parse fails even when the entry is optional.
    if (!active.contains(id)) return false;
    ids.add(std::move(id));
    return true;
  };
  return tags::expand_self_contained<tags::ListAccumulator>(resources, rules, check, tag, memo, under_expansion);
}

Result<std::vector<ResourceId>> parse(const GameResources& resources, std::string_view registry,
                                      const std::set<ResourceId>& active, HolderTagMemo& memo,
                                      const nlohmann::json& value) {
  if (const std::string* text = value.get_ptr<const std::string*>(); text != nullptr && text->starts_with('#')) {
    const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
    TagIdSet under_expansion;
    auto members = LOAM_TRY(expand_tag(resources, registry, active, memo, tag, under_expansion));
    // An empty optional means the tag has no file; a tag that exists but has no members passes and
    // gives an empty list.
    if (!members) return fail("required holder tag is missing");
    return std::move(*members);
  }
  if (!value.is_string() && !value.is_array()) return fail("invalid holder set");
  // Wrapping a lone id lets it share the loop below with real lists. An empty array yields an
  // empty result.
  const nlohmann::json single = nlohmann::json::array({value});
  const nlohmann::json& list = value.is_string() ? single : value;
  std::vector<ResourceId> members;
  for (const nlohmann::json& element : list) {
    const std::string* text = element.get_ptr<const std::string*>();
    if (text == nullptr) return fail("invalid holder");
    if (text->starts_with('#')) return fail("tags are unsupported inside holder lists");
    ResourceId id = LOAM_TRY(ResourceId::parse(*text));
    // List elements have no optional form, so one unknown id fails the whole value.
    if (!active.contains(id)) return fail("holder is missing from the active registry");
    members.push_back(std::move(id));
  }
  return members;
}

}  // namespace loam::holder_set
