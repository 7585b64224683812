#pragma once

#include <string>

namespace loam::testing {

inline constexpr const char* kSuccess = "<success>";

// A result as one comparable text: "<success>", or the error's whole chain.
std::string error_of(const auto& result) { return result ? std::string(kSuccess) : result.error().to_string(); }

}  // namespace loam::testing
