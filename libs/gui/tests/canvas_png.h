#pragma once

#include <filesystem>
#include <string>

#include "gui/canvas.h"

namespace loam::testing {

// Writes a canvas as an 8-bit RGBA PNG, for looking at a failed drawing test. Returns an empty
// text on success, else what went wrong.
std::string write_canvas_png(const Canvas& canvas, const std::filesystem::path& path);

// Writes the canvas under the system's temporary folder and returns the path, for a failure message.
std::string dump_canvas(const Canvas& canvas, const std::string& name);

}  // namespace loam::testing
