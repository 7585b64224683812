#pragma once

namespace loam {

struct LoadedGame;

namespace resident_entities {

// Brings the saved dropped items, experience orbs and falling blocks of the resident chunks into play,
// each chunk and kind once; what cannot be imported becomes a diagnostic.
void import_saved_entities(LoadedGame& game);

}  // namespace resident_entities
}  // namespace loam
