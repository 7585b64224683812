/*
 * Declares the one entry point that updates a loaded game's chunk residency.
 */
#pragma once

namespace loam {

struct LoadedGame;

void update_chunk_residency(LoadedGame& game);

}  // namespace loam
