#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"

namespace loam {

// A checked entity-chunk document; the entities stay as NBT for the entity code.
struct EntityChunk {
  Shared<NbtRoot> root;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

namespace entity_chunk {

Result<EntityChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z);
// The elements of the Entities list; empty when it is missing or not a list.
std::span<const NbtTag> entities_list(const EntityChunk& chunk);

// Byte, Int and Long arrays (bytes sign-extended, longs cut to their low 32 bits), or a List of numbers
// converted like `NbtTag::as_i32`. None when the value is no integer sequence; an error carrying
// `numbers_message` when a List holds something not numeric.
Result<std::optional<std::vector<std::int32_t>>> integer_sequence(const NbtTag& value,
                                                                  std::string_view numbers_message);
// A List of compounds, or an empty List of element type End.
bool is_compound_list(const NbtTag& value);

}  // namespace entity_chunk

}  // namespace loam
