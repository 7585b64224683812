#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

inline constexpr std::uint32_t kMaxEffectNesting = 256;

// One saved status effect with the chain of weaker effects it hides, as read; the game turns it into
// its effect slots.
struct SavedEffectInstance {
  std::unique_ptr<SavedEffectInstance> hidden;
  std::int32_t duration = 0;
  std::uint8_t amplifier = 0;
  bool ambient = false;
  bool show_particles = true;
  bool show_icon = true;

  SavedEffectInstance() = default;
  SavedEffectInstance(const SavedEffectInstance& other);
  SavedEffectInstance& operator=(const SavedEffectInstance& other);
  SavedEffectInstance(SavedEffectInstance&&) noexcept = default;
  SavedEffectInstance& operator=(SavedEffectInstance&&) noexcept = default;
  ~SavedEffectInstance();

  friend bool operator==(const SavedEffectInstance& a, const SavedEffectInstance& b);
};

// A compound a reader either parsed itself (from SNBT text) or found in the document.
struct BorrowedOrOwnedTag {
  std::optional<NbtTag> owned;
  const NbtTag* borrowed = nullptr;

  const NbtTag& get() const { return owned ? *owned : *borrowed; }
};

// The shared field readers of saved entities, stacks, player data and chests. Numbers convert by
// fixed rules; floor and truncation saturate to 32 bits with NaN as 0.
namespace nbt_read {

// Absent or not numeric: `fallback`.
std::int16_t short_or_default(const NbtTag* tag, std::int16_t fallback);
std::optional<std::int32_t> as_int(const NbtTag& tag);
// The same rules as `as_int`, for the readers that keep a copy of their own.
std::optional<std::int32_t> as_int_second(const NbtTag& tag);
std::optional<std::uint8_t> as_byte(const NbtTag& tag);
// Absent: `fallback`; a key that is present but not numeric: "invalid {key}".
Result<std::int32_t> int_or_default(const NbtTag& compound, std::string_view key, std::int32_t fallback);
// The first three values of a numeric List (every element numeric) or a numeric array.
std::optional<std::array<double, 3>> vec3(const NbtTag& tag);
// The value of `key`, refusing a compound that holds the key twice; null when absent.
// The text of a String tag of valid UTF-16; none for anything else.
std::optional<std::string> string_text(const NbtTag* tag);
Result<const NbtTag*> unique_child(const NbtTag& tag, std::string_view key);
Result<SavedEffectInstance> effect_instance(const NbtTag& tag, std::uint32_t depth);
// A numeric value that rounds, as a 32-bit float, into [-0.0, 1.0].
bool is_unit_fraction(const NbtTag& tag);

// The "voxelmoor:custom_data" value of a lock predicate's "components" or "predicates" compound;
// null when absent or empty.
Result<const NbtTag*> lock_custom_data(const NbtTag& predicate, std::string_view key);
// SNBT text is parsed, a compound taken as it stands.
Result<BorrowedOrOwnedTag> custom_data_predicate(const NbtTag& tag);
// Appends an entry under a constant component id; a malformed id is fatal.
void push_component(NbtEntries& entries, std::string_view component, NbtTag value);

}  // namespace nbt_read
}  // namespace loam
