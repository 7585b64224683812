#pragma once

// What the game's owner reads of the running game once a frame and hands the renderer beside the
// snapshot the game publishes (`GameFrameValues`): the fraction of the next tick already elapsed, the
// world clocks and what the camera is in. Each reads the game's records read-only, so a frame can never
// change what it draws from.

#include <array>
#include <cstdint>
#include <optional>

#include "persistence/world_clocks.h"
#include "session/blocks/changes/rule_records.h"
#include "session/game/player/camera_fluid.h"

namespace loam {

struct BlockReads;
struct RestoreSlots;

namespace client_queries {

// Every world clock; none before the clocks are restored.
const ClockStates& world_clocks(const RestoreSlots& restores);
// The fluid or powder snow of the camera at `eye` and at the points of its near rectangle; all are
// world positions, which the game turns to its own frame.
SubmersionKind camera_submersion(const BlockReads& reads, const std::array<double, 3>& eye,
                                 const std::array<std::array<double, 3>, 5>& probes);

}  // namespace client_queries

// The block the player looks at, within 5 blocks of the eye of the client copy of the position.
std::optional<LookTarget> look_target(const BlockReads& reads, const PlayerPlacement& placement);

}  // namespace loam
