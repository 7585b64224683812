#pragma once

// The item registry and the reference-id classes, read from the client archive's class files by walking
// their static initialisers; nothing of the game is executed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/error.h"
#include "resources/class_file.h"
#include "resources/client_archive.h"

namespace loam {

namespace item_registry {

// Hash of owned strings that also finds by borrowed text.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

}  // namespace item_registry

// Static field name of a reference class to the (namespace-less, unchecked) name it stands for.
using ReferenceMap = item_registry::TextMap<std::string>;

namespace item_registry {

inline constexpr std::string_view kItemIdsClass = "net/voxelmoor/references/ItemIds";
inline constexpr std::string_view kBlockItemIdsClass = "net/voxelmoor/references/BlockItemIds";
inline constexpr std::string_view kBlockIdsClass = "net/voxelmoor/references/BlockIds";
inline constexpr std::string_view kItemsClass = "net/voxelmoor/world/item/Items";

// Reads "{name}.class" and checks that the class inside is `name`.
Result<class_file::ClassFile> read_class(const ClientArchive& archive, std::string_view name);

// The item registry's view of ItemIds or BlockItemIds: the last literal before each store, or a name
// derived from the field by one of the class's own generators.
Result<ReferenceMap> item_reference_fields(const class_file::ClassFile& file);
// The block registry's view of BlockItemIds: the first argument of each BlockItemId.create call.
Result<ReferenceMap> block_item_reference_fields(const class_file::ClassFile& file);
// BlockIds: the literal of each ResourceKey created by BlockIds.create.
Result<ReferenceMap> block_key_fields(const class_file::ClassFile& file);

}  // namespace item_registry

inline constexpr std::uint8_t kRarityCommon = 0, kRarityUncommon = 1, kRarityRare = 2, kRarityEpic = 3;
inline constexpr std::uint8_t kUnknownItemRarity = 255;

// Every item of the installed game with its dense numeric id (registration order, "voxelmoor:air" = 0)
// and the few facts needed before item data is loaded. Built whole, then only read.
class ItemRegistry {
 public:
  static Result<ItemRegistry> from_archive(const ClientArchive& archive);

  std::optional<std::int32_t> id_of(std::string_view name) const;
  // 0 common to 3 epic; `kUnknownItemRarity` for a name that is not registered.
  std::uint8_t default_rarity_of(std::string_view name) const;
  // The damage resistance an item has before its components are read: fire-resistant items, the
  // nether star (explosions), ordinary items, and what the registry cannot decide (other
  // damage-resistant items and unknown names).
  enum class ResistanceClass : std::uint8_t { Fire = 0, Explosion = 1, None = 2, Undecided = 3 };
  ResistanceClass damage_resistance_of(std::string_view name) const;
  // "block.voxelmoor.stone" or "item.voxelmoor.stick"; none for an unknown name.
  std::optional<std::string> description_id(std::string_view name) const;

  // All (full name, id) pairs, in no defined order.
  const item_registry::TextMap<std::int32_t>& iter() const { return ids_; }
  std::size_t size() const { return ids_.size(); }

  // Adds `name` (no namespace) with the next id from `next_id`.
  static Result<void> insert_id(ItemRegistry& registry, std::int32_t& next_id, std::string_view name,
                                bool block_description, std::uint8_t rarity);

 private:
  friend class ItemRegistration;

  item_registry::TextMap<std::int32_t> ids_;
  item_registry::TextSet block_description_names_;
  item_registry::TextMap<std::uint8_t> rarities_;
  item_registry::TextSet fire_resistant_names_;
  item_registry::TextSet damage_resistant_names_;
};

}  // namespace loam
