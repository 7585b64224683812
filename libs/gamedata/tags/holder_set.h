#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// Expanded tags of one registry, or "missing" (no layer has the file); the caller keeps it across the
// holder sets it reads against the same registry.
using HolderTagMemo = std::map<ResourceId, std::optional<std::vector<ResourceId>>>;

namespace holder_set {

// A single id, a list of ids (written order, repeats kept) or "#" and a tag, against the active registry.
Result<std::vector<ResourceId>> parse(const GameResources& resources, std::string_view registry,
                                      const std::set<ResourceId>& active, HolderTagMemo& memo,
                                      const nlohmann::json& value);

// The tag's members in order of first appearance, none when the tag has no file.
Result<std::optional<std::vector<ResourceId>>> expand_tag(const GameResources& resources, std::string_view registry,
                                                          const std::set<ResourceId>& active, HolderTagMemo& memo,
                                                          const ResourceId& tag, TagIdSet& under_expansion);

}  // namespace holder_set
}  // namespace loam
