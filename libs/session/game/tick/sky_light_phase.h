#pragma once

namespace loam {

struct LoadedGame;

namespace sky_light_phase {

// Installs the sky light that finished jobs delivered and relights every changed block once.
void run(LoadedGame& game);

}  // namespace sky_light_phase
}  // namespace loam
