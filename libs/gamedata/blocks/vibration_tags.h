#pragma once

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

struct VibrationGameEventTags {
  IdTextSet vibrations;
  IdTextSet ignore_vibrations_sneaking;
};

struct VibrationTags {
  IdTextSet all_blocks;
  IdTextSet occludes;
  IdTextSet dampens;
  IdTextSet resonators;
};

namespace vibration_tags {

// `known_events` are the full ids of the game-event table.
Result<VibrationGameEventTags> resolve_game_events(const GameResources& resources, const IdTextSet& known_events);
Result<VibrationTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);

}  // namespace vibration_tags
}  // namespace loam
