#pragma once

// Where a dimension's type comes from, and saved inline types turned into dimension type documents.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"
#include "persistence/world_gen.h"
#include "resources/game_resources.h"

namespace loam {

// The type written out in place, as dimension type JSON text shared read-only.
struct InlineDocument {
  Shared<Bytes> bytes;

  friend bool operator==(const InlineDocument& a, const InlineDocument& b) {
    if (a.bytes.get() == b.bytes.get()) return true;
    return a.bytes && b.bytes && *a.bytes == *b.bytes;
  }
};
// "namespace:path".
struct TypeIdentifier {
  std::string text;
  friend bool operator==(const TypeIdentifier&, const TypeIdentifier&) = default;
};
struct Unspecified {
  friend bool operator==(const Unspecified&, const Unspecified&) = default;
};

using DimensionTypeSource = std::variant<InlineDocument, TypeIdentifier, Unspecified>;

// Compact, object keys ascending.
std::string json_write_value(const nlohmann::json& value);

namespace inline_dimension {

// Hostile or damaged level data converts in bounded work and recursion.
inline constexpr std::uint32_t kMaxDepth = 128;
inline constexpr std::uint64_t kMaxNodes = 1'000'000;

// The first call passes depth 0, no boolean context and a counter of 0; the counter is shared by the
// whole conversion. Array elements of byte, int and long arrays are not counted.
Result<nlohmann::json> to_json(const NbtTag& tag, bool boolean_context, std::uint32_t depth, std::uint64_t& nodes);

}  // namespace inline_dimension

namespace dimension_preset {

// A data-pack dimension document decides alone; without one the saved definitions (none when the
// world has none) may name the type.
Result<DimensionTypeSource> inline_dimension_type(const GameResources& resources, const DimensionId& dimension,
                                                  const std::map<DimensionId, SavedDimensionType>* saved);

}  // namespace dimension_preset
}  // namespace loam
