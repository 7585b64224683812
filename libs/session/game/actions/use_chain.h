#pragma once

namespace loam {

struct LoadedGame;

// The use button and pick block. A use tries the possible actions in a fixed order and stops at the
// first that handles it; that order decides, for example, that a sneaking player holding an item
// places against a chest instead of opening it.
namespace use_chain {

// Kind 28.
void use(LoadedGame& game);
// Kind 23.
void pick_block(LoadedGame& game);

}  // namespace use_chain
}  // namespace loam
