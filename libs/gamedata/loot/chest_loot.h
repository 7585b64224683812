#pragma once

// Container loot tables: the strict reader, which refuses every key and type it does not know.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/enchantments/enchantment_options.h"
#include "resources/resource_id.h"

namespace loam {

namespace chest_loot {

inline constexpr std::size_t kMaxPools = 1024;
inline constexpr std::size_t kMaxEntries = 4096;
inline constexpr std::size_t kMaxModifiers = 1024;
inline constexpr std::int32_t kMaxRolls = 4096;
inline constexpr std::int32_t kMaxCount = 1000000;
inline constexpr std::uint32_t kMaxFloatDepth = 32;

// "unsupported loot field {key}" for the first key, in byte order, not in `allowed`.
Result<void> check_loot_fields(const nlohmann::json& value, std::initializer_list<std::string_view> allowed);

}  // namespace chest_loot

struct IntProvider {
  enum class Kind : std::uint8_t { constant, uniform };
  Kind kind = Kind::constant;
  std::int32_t min = 0;  // the constant's value
  std::int32_t max = 0;

  static Result<IntProvider> parse(const nlohmann::json& value);
  // Every value the provider can give lies in [low, high].
  bool within(std::int32_t low, std::int32_t high) const { return min >= low && max <= high; }
};

struct LootFloatProvider {
  enum class Kind : std::uint8_t { constant, uniform };
  Kind kind = Kind::constant;
  float value = 0;
  std::unique_ptr<LootFloatProvider> min;
  std::unique_ptr<LootFloatProvider> max;

  static Result<LootFloatProvider> parse(const nlohmann::json& value, std::uint32_t depth);
  // -0.0 counts as zero, NaN as non-zero.
  bool has_nonzero_constant() const;
};

struct ChestLootModifier {
  enum class Kind : std::uint8_t { set_count, set_potion, set_damage, enchant_randomly };
  Kind kind = Kind::set_count;
  IntProvider count;         // set_count
  ResourceId id;             // set_potion
  LootFloatProvider damage;  // set_damage
  bool add = false;          // set_damage
  bool only_compatible = true;
  std::optional<nlohmann::json> options;  // enchant_randomly, resolved later
  // enchant_randomly: empty after parsing; bound, and shared by every modifier of the same options and
  // flag, when the tables are loaded for a world.
  Shared<EnchantmentOptions> enchantment_options;

  static Result<std::vector<ChestLootModifier>> parse_list(const nlohmann::json* value);
};

struct ChestLootEntry {
  std::optional<ResourceId> name;  // none for an empty entry
  std::int32_t weight = 1;
  std::int32_t quality = 0;
  std::vector<ChestLootModifier> modifiers;
};

struct ChestLootPool {
  std::vector<ChestLootEntry> entries;
  std::vector<ChestLootModifier> modifiers;
  LootFloatProvider bonus_rolls;
  IntProvider rolls;
};

struct ChestLootTable {
  std::vector<ChestLootPool> pools;
  std::vector<ChestLootModifier> modifiers;
  std::optional<ResourceId> random_sequence;

  static Result<ChestLootTable> parse(const nlohmann::json& value);
  bool uses_luck() const;
};

struct ChestLootTables {
  std::map<ResourceId, ChestLootTable> tables;

  const ChestLootTable* get(const ResourceId& id) const;
};

}  // namespace loam
