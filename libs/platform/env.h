#pragma once

#include <string>

namespace loam::platform {

// Sets or removes an environment variable of this process (seen by the C runtime and the libraries
// it starts alike); false when the system refused. `env_var` reads them.
bool set_env_var(const char* name, const std::string& value);
bool unset_env_var(const char* name);

}  // namespace loam::platform
