/*
 * Translates between packed block kinds and named block states with text properties. One direction
 * writes the property a kind calls for; the strict way back accepts a state only with exactly the
 * properties expected, while the loose one ignores extra properties. Both ways lean on the same
 * predicates or class checks and on the axis numbering x, y, z as 0, 1, 2.
 */
#include "world/block_kind_states.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::uint8_t kPodzol = 10;
constexpr std::uint8_t kMycelium = 11;
// The position in this array is the axis number stored in byte 3 of a wood kind, so the order must
// not change.
constexpr std::array<std::string_view, 3> kAxisNames = {"x", "y", "z"};

// Accepts exactly one character from '0' up to and including `highest`: with '7', "7" gives 7,
// while "8", "07" and an empty value give none.
std::optional<std::uint8_t> digit_property(const BlockState& state, std::string_view key, char highest) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end() || it->second.size() != 1 || it->second[0] < '0' || it->second[0] > highest)
    return std::nullopt;
  return static_cast<std::uint8_t>(it->second[0] - '0');
}

}  // namespace

namespace block_kinds {

bool is_snowy(BlockKind kind) {
  // Byte 0 is compared only outside the wood class, so a wood kind that happens to hold the same
  // byte is not taken for one of these.
  const std::uint8_t k = kind.byte(0);
  return kind.kind_class() != BlockKind::kWoodClass && (k == BlockKind::kGrassBlock || k == kPodzol || k == kMycelium);
}
bool is_farmland(BlockKind kind) {
  return kind.kind_class() != BlockKind::kWoodClass && kind.byte(0) == BlockKind::kFarmland;
}
bool is_dirt_path(BlockKind kind) {
  return kind.kind_class() != BlockKind::kWoodClass && kind.byte(0) == BlockKind::kDirtPath;
}
bool is_wood(BlockKind kind) { return kind.kind_class() == BlockKind::kWoodClass; }

}  // namespace block_kinds

BlockState block_state_of_kind(BlockKind kind) {
  BlockState state;
  state.name = std::string(kind.name().value_or("voxelmoor:air"));
  if (block_kinds::is_snowy(kind)) state.properties.emplace("snowy", "false");
  if (block_kinds::is_farmland(kind)) state.properties.emplace("moisture", std::to_string(kind.byte(1)));
  // The remainder keeps the index inside the three names: a byte of 4 gives "y".
  if (block_kinds::is_wood(kind)) state.properties.emplace("axis", std::string(kAxisNames[kind.byte(3) % 3]));
  return state;
}

std::optional<BlockKind> kind_of_block_state(const BlockState& state) {
  if (block_traits::is_named(state.name, NamedBlock::Air))
    return state.properties.empty() ? std::optional(BlockKind::air()) : std::nullopt;
  std::optional<BlockKind> kind = BlockKind::from_name(state.name);
  if (!kind) return std::nullopt;
  // Yields the value only when `key` is the state's sole property, so an extra property makes the
  // state one without a kind. The pointer is into `state`.
  const auto only = [&](std::string_view key) -> const std::string* {
    if (state.properties.size() != 1) return nullptr;
    const auto it = state.properties.find(std::string(key));
    return it == state.properties.end() ? nullptr : &it->second;
  };
  if (block_kinds::is_snowy(*kind)) {
    const std::string* snowy = only("snowy");
    if (!snowy || (*snowy != "true" && *snowy != "false")) return std::nullopt;
    // Both values give the same kind, so a snowy state comes back from `block_state_of_kind` with
    // "false".
    return kind;
  }
  if (block_kinds::is_farmland(*kind)) {
    const std::string* moisture = only("moisture");
    if (!moisture) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(moisture->data(), moisture->data() + moisture->size(), value);
    // The whole text must be a number that fits one byte: "12" passes, "12a" stops early and "300"
    // is out of range.
    if (ec != std::errc{} || end != moisture->data() + moisture->size() || value > 255) return std::nullopt;
    return BlockKind::of(BlockKind::kFarmland, static_cast<std::uint8_t>(value));
  }
  if (block_kinds::is_wood(*kind)) {
    const std::string* axis = only("axis");
    if (!axis) return std::nullopt;
    for (std::uint8_t i = 0; i < kAxisNames.size(); ++i) {
      if (*axis == kAxisNames[i]) return BlockKind::of(kind->byte(0), kind->byte(1), kind->byte(2), i);
    }
    return std::nullopt;
  }
  if (!state.properties.empty()) return std::nullopt;
  return kind;
}

std::optional<BlockKind> transformed_block_kind(const BlockState& state) {
  std::optional<BlockKind> kind = BlockKind::from_name(state.name);
  if (!kind) return std::nullopt;
  if (kind->byte(0) == BlockKind::kFarmland) {
    const std::optional<std::uint8_t> moisture = digit_property(state, "moisture", '7');
    if (!moisture) return std::nullopt;
    return BlockKind::of(BlockKind::kFarmland, *moisture);
  }
  if (kind->kind_class() == BlockKind::kWoodClass) {
    const auto it = state.properties.find("axis");
    if (it == state.properties.end()) return kind;
    std::uint8_t axis = 0;
    if (it->second == "x") {
      axis = 0;
    } else if (it->second == "y") {
      axis = 1;
    } else if (it->second == "z") {
      axis = 2;
    } else {
      return std::nullopt;
    }
    // Replaces the top byte and keeps the other three: axis "z" puts 0x02 there, the byte
    // `block_state_of_kind` reads back as the axis.
    return BlockKind{(kind->value & 0x00FFFFFFu) | static_cast<std::uint32_t>(axis) << 24};
  }
  return kind;
}

}  // namespace loam
