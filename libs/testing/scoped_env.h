#pragma once

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/fs.h"

namespace loam::testing {

// Sets or unsets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name), old_(platform::env_var(name)) {
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) {
      platform::set_env_var(name_, *value);
    } else {
      platform::unset_env_var(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace loam::testing
