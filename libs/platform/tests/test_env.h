#pragma once

#include <cstdlib>

namespace loam::test_env {

// Sets an environment variable for the drivers SDL picks at start; 0 on success.
inline int set_env(const char* name, const char* value) {
#ifdef _WIN32
  return _putenv_s(name, value);
#else
  return setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

}  // namespace loam::test_env
