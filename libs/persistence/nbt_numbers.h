#pragma once

#include <cstdint>
#include <optional>

#include "persistence/nbt_tag.h"

// The lenient numeric readings that the level data and the data documents share.
namespace loam::nbt_numbers {

// Byte to Long sign-extended; Float and Double truncated toward zero, saturated, NaN as 0; none for
// every other tag.
std::optional<std::int64_t> as_i64(const NbtTag& tag);
// Any numeric tag as a 64-bit float; a Long is rounded to the nearest double.
std::optional<double> as_f64(const NbtTag& tag);
// Any numeric tag as the nearest 32-bit float.
std::optional<float> as_f32(const NbtTag& tag);
// True when the number is not zero (a floating NaN counts as not zero); none for non-numeric tags.
std::optional<bool> as_flag(const NbtTag& tag);
// Byte, Short, Int or Long sign-extended; floating values are refused.
std::optional<std::int64_t> as_integer(const NbtTag& tag);

// The first entry named `key` of a compound and whether another entry of that name follows it.
struct UniqueLookup {
  const NbtTag* value = nullptr;
  std::size_t count = 0;
};
UniqueLookup count_entries(const NbtCompound& compound, std::string_view key);

}  // namespace loam::nbt_numbers
