#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/game_world.h"
#include "session/residency/residency.h"
#include "session/residency/residency_state.h"

namespace loam::chunk_intake {

inline constexpr std::string_view kEntityMismatch = "entity chunk position mismatch";

// Which window takes a delivered chunk in: the resident one (every chunk while none is set), only the
// respawn window, or neither.
enum class Acceptance : std::uint8_t { Resident, RespawnOnly, Refused };
Acceptance accept(const ResidencyState& residency, ChunkPos chunk);

// Whether a delivered entity document is the chunk's own; an absent or wanted one always is.
bool entity_document_matches(const EntitySlot& slot, ChunkPos chunk);

// Files the side documents of a delivery for a chunk the game holds or parks; a resident delivery that
// carries nothing for a chunk it does not know asks for the chunk again.
void install_side_documents(ResidencyState& residency, GameWorld& world, ChunkDelivery& delivery,
                            bool resident_delivery, ResidencyFlags& flags, std::vector<IntakeProblem>& problems);

}  // namespace loam::chunk_intake
