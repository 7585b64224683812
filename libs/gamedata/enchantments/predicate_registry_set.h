#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam::predicate_registry_set {

inline constexpr std::size_t kMaxElements = 4096;

// One id, "#" and a registry tag, or a list of ids (a "#" element is read as an id here), as canonical
// texts. Ids are not checked against the registry.
Result<Shared<IdTextSet>> parse(const GameResources& resources, std::string_view folder, const nlohmann::json& value);

}  // namespace loam::predicate_registry_set
