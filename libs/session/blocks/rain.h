#pragma once

#include <cstdint>

namespace loam {

// Whether rain falls: as the game's weather runs, or on one block or entity. Unknown where the sky, the
// heightmap, the biome or the weather itself cannot tell.
enum class Rain : std::uint8_t { Dry, Raining, Unknown };

}  // namespace loam
