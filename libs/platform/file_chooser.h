#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "core/error.h"

namespace loam::platform {

// A file filter of a chooser: a name and one extension without the dot ("zip").
struct FileFilter {
  std::string name;
  std::string extension;
};

// Shows the system's modal folder chooser and waits for the answer: the chosen folder, none when the
// user cancelled, or an error when no chooser can be shown. A stop request on `stop` closes the chooser
// as if the user had cancelled it. Call it from a worker thread.
Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title, std::stop_token stop = {});
// The same for one existing file, offering only files of the filter.
Result<std::optional<std::filesystem::path>> choose_file(const std::string& title, const FileFilter& filter,
                                                         std::stop_token stop = {});

}  // namespace loam::platform
