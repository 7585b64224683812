#pragma once

// Starting other programs. Never through a shell: the file is handed over as one argument, so no
// character in its name can become a command.

#include <cstdint>
#include <filesystem>
#include <stop_token>

namespace loam::platform {

// Opens `file` with the program the desktop associates with it and waits for the opener. 0 when it
// succeeded, else the opener's exit status (128 + the signal for one killed) or the system's error
// code when it could not start. A stop request on `stop` ends the wait at once with 0, the opener
// left running: the program's end never waits for a viewer the player still has open.
std::int32_t open_with_default_program(const std::filesystem::path& file, std::stop_token stop = {});

// Runs `program` (found on the search path) with `argument` as its only argument and waits for it;
// the result and the stop request as above.
std::int32_t run_with_one_argument(const char* program, const std::filesystem::path& argument,
                                   std::stop_token stop = {});

}  // namespace loam::platform
