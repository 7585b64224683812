#pragma once

#include <string>
#include <vector>

namespace loam::testing {

inline constexpr const char* kSuccess = "<success>";

// A result as one comparable text: "<success>", or the error's whole chain.
std::string error_of(const auto& result) { return result ? std::string(kSuccess) : result.error().to_string(); }

// The lines of a captured output, without their line ends; a last line without one counts too.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace loam::testing
