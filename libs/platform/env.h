#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace loam::platform {

// Sets or removes an environment variable of this process (seen by the C runtime and the libraries
// it starts alike); false when the system refused. `env_var` reads them.
bool set_env_var(const char* name, const std::string& value);
bool unset_env_var(const char* name);

// An environment variable naming a folder (APPDATA), as a path; none when unset.
std::optional<std::filesystem::path> env_path(const char* name);

}  // namespace loam::platform
