#pragma once

// The saved survival player the play tests open: a level naming them and their player file.

#include <filesystem>

namespace loam::testing {

// Writes level.dat and the player at (20.5, 10, -7.25), yaw 90 and the given pitch.
void write_saved_player(const std::filesystem::path& world, float pitch = 0.0f);

// The saved player above standing on stone (y 0 to 9) that covers chunks 0 to 2 by -2 to 0.
void write_saved_world_on_stone(const std::filesystem::path& world);

// The play installation with an overworld dimension type (y 0 to 64, sky, no ceiling) in `folder`.
std::filesystem::path write_play_game(const std::filesystem::path& folder);

}  // namespace loam::testing
