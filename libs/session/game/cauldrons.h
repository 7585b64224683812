#pragma once

#include <string_view>

namespace loam {

namespace cauldrons {

// Whether water washes the dye out of the item: the dyed items the game knows without item tags.
bool can_remove_dye(std::string_view item_id);

}  // namespace cauldrons
}  // namespace loam
