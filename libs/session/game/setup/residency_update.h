#pragma once

namespace loam {

struct LoadedGame;

// The tick's residency step: the resident window follows a pending move (parking and unparking the
// chunks it leaves and meets), far chunks are evicted, delivered chunks are taken in, and a changed
// resident set runs the deferred connections and imports the saved entities.
void update_chunk_residency(LoadedGame& game);

}  // namespace loam
