#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace loam {

// Removals from lists that keep the order of what stays.
namespace in_place {

// Removes every record whose byte in `flags` (one per record, from the record's index on) is set;
// records past the end of `flags` stay.
template <typename Record>
void remove_flagged(std::vector<Record>& records, std::span<const std::uint8_t> flags) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i < flags.size() && flags[i] != 0) continue;
    if (kept != i) records[kept] = std::move(records[i]);
    ++kept;
  }
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
}

}  // namespace in_place

namespace text_triple_records {

// Removes every record whose three texts (`first`, `second`, `third`) equal the given ones.
template <typename Record>
void remove_matching(std::vector<Record>& records, std::string_view first, std::string_view second,
                     std::string_view third) {
  std::erase_if(records, [&](const Record& r) { return r.first == first && r.second == second && r.third == third; });
}

}  // namespace text_triple_records

}  // namespace loam
