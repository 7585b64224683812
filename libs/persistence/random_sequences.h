#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/random.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct WorldHandle;

// The generator state of one named sequence, low word then high word.
using SequenceState = XoroshiroRandom;

// A change of the overlay: Insert when `state` is present, Remove otherwise.
struct SequenceChange {
  DimensionId id;
  std::optional<SequenceState> state;

  friend bool operator==(const SequenceChange&, const SequenceChange&) = default;
};

// The world's named random sequences: the states read from the document, never changed, and an
// overlay of the states advanced since the world was opened.
struct RandomSequences {
  std::optional<NbtRoot> source;
  std::map<DimensionId, SequenceState> stored;
  std::map<DimensionId, SequenceState> overlay;
  std::int32_t salt = 0;
  bool include_world_seed = true;
  bool include_sequence_id = true;

  static Result<RandomSequences> decode(std::optional<NbtRoot> root);
  static Result<DimensionId> parse_identifier(std::string_view text);

  Result<SequenceState> state_for(std::string_view identifier, std::int64_t world_seed) const;
  Result<void> store(std::string_view identifier, SequenceState state);
  Result<SequenceChange> find(std::string_view identifier) const;
  void apply_entry(SequenceChange change);
};

namespace random_sequences {

// Stands in for a state of two zero words, which the generator cannot leave.
inline constexpr SequenceState kZeroStateReplacement{0x9E3779B97F4A7C15ull, 0x6A09E667F3BCC909ull};

Result<RandomSequences> read_document(const WorldHandle& world);

}  // namespace random_sequences

// The only entry named `key` of a compound value, none when there is none.
Result<const NbtTag*> nbt_unique_field(const NbtTag& value, std::string_view key);
// A Byte 0 or 1; none reads as true.
Result<bool> nbt_flag_field(const NbtTag* value, std::string_view name);

}  // namespace loam
