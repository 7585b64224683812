#pragma once

#include <string_view>

namespace loam {

// Without the block tag these three become mud under a water potion.
bool convertible_to_mud(std::string_view block_name);

}  // namespace loam
