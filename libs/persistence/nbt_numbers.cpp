/*
 * Reads NBT tags as plain numbers: the lenient conversions try the integer kinds through
 * `as_integer` first, then Float and Double, so an empty result means the tag is not numeric.
 */
#include "persistence/nbt_numbers.h"

#include <cmath>
#include <limits>

#include "core/saturating.h"

namespace loam::nbt_numbers {

std::optional<std::int64_t> as_integer(const NbtTag& tag) {
  if (const auto* v = tag.get_if<std::int8_t>()) return *v;
  if (const auto* v = tag.get_if<std::int16_t>()) return *v;
  if (const auto* v = tag.get_if<std::int32_t>()) return *v;
  if (const auto* v = tag.get_if<std::int64_t>()) return *v;
  return std::nullopt;
}

std::optional<std::int64_t> as_i64(const NbtTag& tag) {
  if (auto v = as_integer(tag)) return v;
  // A plain cast of NaN or an out-of-range value would be undefined behaviour.
  if (const auto* v = tag.get_if<float>()) return saturating_cast<std::int64_t>(*v);
  if (const auto* v = tag.get_if<double>()) return saturating_cast<std::int64_t>(*v);
  return std::nullopt;
}

std::optional<double> as_f64(const NbtTag& tag) {
  if (auto v = as_integer(tag)) return static_cast<double>(*v);
  if (const auto* v = tag.get_if<float>()) return static_cast<double>(*v);
  if (const auto* v = tag.get_if<double>()) return *v;
  return std::nullopt;
}

std::optional<float> as_f32(const NbtTag& tag) {
  // Straight from the integer: going through double would round a large Long twice.
  if (auto v = as_integer(tag)) return static_cast<float>(*v);
  if (const auto* v = tag.get_if<float>()) return *v;
  if (const auto* v = tag.get_if<double>()) return static_cast<float>(*v);
  return std::nullopt;
}

std::optional<bool> as_flag(const NbtTag& tag) {
  if (auto v = as_integer(tag)) return *v != 0;
  // Tested unconverted, so 0.5 is true although `as_i64` reads it as 0; -0.0 is false.
  if (const auto* v = tag.get_if<float>()) return *v != 0.0f;
  if (const auto* v = tag.get_if<double>()) return *v != 0.0;
  return std::nullopt;
}

UniqueLookup count_entries(const NbtCompound& compound, std::string_view key) {
  UniqueLookup out;
  for (const NbtEntry& entry : compound.entries) {
    if (!tarn::eq_str(entry.name, key)) continue;
    // Entries a, b, a with key a give the first a and count 2, whereas `compound_get` takes the
    // last. The pointer borrows from `compound`.
    if (out.count++ == 0) out.value = &entry.value;
  }
  return out;
}

}  // namespace loam::nbt_numbers
