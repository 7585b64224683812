#pragma once

// The main thread's cache of loaded item models: keys not cached yet go to the item-model loader
// thread, and their results are taken in once per GUI frame. Compass keys whose needle angles reach
// one leaf of their definition share the model requested first for that leaf.

#include <array>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/dimensions/biomes.h"
#include "gui/canvas.h"
#include "gui/gui_image.h"
#include "models/item_model_loader.h"
#include "models/resolved_model.h"
#include "models/sprites.h"
#include "render/items/generated_item.h"
#include "render/items/held_items.h"
#include "render/items/player_preview.h"
#include "session/items/item_stack.h"

namespace loam {

struct ItemModelLayer {
  Shared<Sprite> sprite;
  AtlasPlacement placement;
  Tint tint;
};

struct ItemModel {
  // Out of line: compiled once rather than in every file that holds one.
  ItemModel();
  ~ItemModel();
  ItemModel(ItemModel&&) noexcept;
  ItemModel& operator=(ItemModel&&) noexcept;
  ItemModel(const ItemModel&);
  ItemModel& operator=(const ItemModel&);

  std::vector<ItemQuad> quads;
  // Each distinct sprite of the quads once; filled only when the model shows the glint.
  std::vector<std::pair<Shared<Sprite>, AtlasPlacement>> glint_sprites;
  std::vector<ItemModelLayer> layers;  // generated models only, in layer order
  // One per quad; only while a glinting model that is not a flat icon is being loaded.
  std::optional<std::vector<AtlasPlacement>> quad_placements;
  bool item_known = false;
  std::uint32_t item_number = 0;
  std::optional<Shared<Sprite>> particle;
  std::optional<Shared<GuiImage>> icon;  // 16 by 16
  std::optional<Shared<GlintUvMap>> glint_map;
  AtlasPlacement flat_placement;
  // thirdperson right and left, firstperson right and left, ground, gui.
  std::array<DisplayTransform, 6> display{};
  bool glint = false;
  bool gui_light_side = false;
};

// What the loader answers for a key: the model and its estimated size, or none for a failed load.
struct LoadedItemModel {
  ItemModelKey key;
  std::optional<std::pair<Shared<ItemModel>, std::uint64_t>> model;
};

struct ItemDefinitionMessage {
  std::string item;
  Shared<nlohmann::json> document;
};

// A key with `property` 0 and the leaf it reaches, as compact JSON text.
struct ItemSelection {
  ItemModelKey key;
  std::string leaf;

  friend bool operator==(const ItemSelection&, const ItemSelection&) = default;
};

struct ItemSelectionHash {
  std::size_t operator()(const ItemSelection& selection) const;
};

// The loader thread's ends of the three channels.
struct ItemModelLoaderEnds {
  Receiver<ItemModelKey> requests;
  Sender<LoadedItemModel> results;
  Sender<ItemDefinitionMessage> definitions;
};

struct BlockTarget {
  std::string dimension;  // "namespace:path"
  std::array<std::int32_t, 3> position{};
};

// The last death location: unknown, known to be absent, or known.
struct RecoveryLocation {
  bool known = false;
  std::optional<BlockTarget> location;
};

// Refreshed by the in-game GUI every frame; the needle and spin states persist across frames.
struct CompassContext {
  SpinState lodestone_spin;
  SpinState spawn_spin;
  SpinState recovery_spin;
  std::optional<std::string> dimension;
  RecoveryLocation recovery;
  std::optional<Shared<BlockTarget>> spawn;
  std::array<double, 3> holder_position{};
  std::uint64_t tick = 0;
  float yaw = 0.0f;
  NeedleState lodestone_needle;
  NeedleState spawn_needle;
  NeedleState recovery_needle;
};

class ItemModels {
 public:
  static constexpr std::size_t kRequestCapacity = 32;
  static constexpr std::size_t kKeptKeys = 64;
  static constexpr std::uint64_t kKeptBytes = 128ull << 20;
  static constexpr std::size_t kKeptUsedKeys = 256;
  static constexpr std::uint64_t kKeptUsedBytes = 256ull << 20;

  enum class EntryState : std::uint8_t { Pending, Failed, Loaded };
  struct Entry {
    EntryState state = EntryState::Pending;
    std::uint64_t bytes = 0;
    std::optional<Shared<ItemModel>> model;
  };

  // The cache with its three channels; the other ends go to the loader thread, which ends when this
  // cache is dropped.
  static std::pair<ItemModels, ItemModelLoaderEnds> create();

  std::optional<Shared<ItemModel>> resolve(const ItemModelKey& key);
  std::optional<ItemSelection> select_model(const ItemModelKey& key) const;
  // True when a cache entry changed.
  bool poll_loaded();
  void evict();
  void begin_frame();

  CompassContext compass;

  const nlohmann::json* definition(const std::string& item) const {
    const auto it = definitions_.find(item);
    return it == definitions_.end() ? nullptr : &*it->second;
  }
  const std::unordered_map<ItemModelKey, Entry, ItemModelKeyHash>& cache() const { return cache_; }
  std::uint64_t total_bytes() const { return total_bytes_; }
  // HUD, containers and overlay.
  const std::unordered_map<std::string, Shared<nlohmann::json>>& definitions() const { return definitions_; }

 private:
  ItemModels(Sender<ItemModelKey> requests, Receiver<LoadedItemModel> results,
             Receiver<ItemDefinitionMessage> definitions_in);

  // A selection with its leaf text interned: the compass keys are selected on every frame, and the
  // leaves of one definition are written out only once.
  struct LeafSelection {
    ItemModelKey key;
    std::uint32_t leaf = 0;
    friend bool operator==(const LeafSelection&, const LeafSelection&) = default;
  };
  struct LeafSelectionHash {
    std::size_t operator()(const LeafSelection& selection) const;
  };

  std::optional<LeafSelection> select_leaf(const ItemModelKey& key) const;
  void remove_selections_of(const ItemModelKey& key);

  std::unordered_map<std::string, Shared<nlohmann::json>> definitions_;
  Receiver<ItemDefinitionMessage> definitions_in_;
  std::unordered_map<LeafSelection, ItemModelKey, LeafSelectionHash> selections_;
  // Leaf nodes of the current documents, and every leaf text seen, by interned number.
  mutable std::unordered_map<const nlohmann::json*, std::uint32_t> leaf_ids_;
  mutable std::unordered_map<std::string, std::uint32_t> leaf_texts_;
  // Nodes of the current documents, read once each.
  mutable held_items::WalkTables range_tables_;
  Sender<ItemModelKey> requests_;
  Receiver<LoadedItemModel> results_;
  std::deque<ItemModelKey> order_;
  std::unordered_map<ItemModelKey, Entry, ItemModelKeyHash> cache_;
  std::unordered_set<ItemModelKey, ItemModelKeyHash> used_now_;
  std::unordered_set<ItemModelKey, ItemModelKeyHash> used_before_;
  std::uint64_t total_bytes_ = 0;
  bool tracking_ = false;
};

// What the world view knows of an item entity for its compass needle.
struct CompassItemEntity {
  ItemStack stack;
  std::array<double, 3> position{};
  std::int32_t number = 0;
  std::int32_t age = 0;
  float spin_offset = 0.0f;  // radians
};

namespace held_items {

// The model of a stack in the GUI or a hand, with its needle angle when it is a compass; the caller
// picks the holder number (most GUI callers pass 0).
std::optional<Shared<ItemModel>> compass_model_for_stack(ItemModels& models, const ItemStack& stack,
                                                         std::int32_t holder);
std::optional<Shared<ItemModel>> compass_model_for_item_entity(ItemModels& models, const CompassItemEntity& entity);

}  // namespace held_items

namespace item_models {

// `tints` is the leaf's array of tint sources (null when it has none); an index beyond it is white.
Result<Tint> tint_color(const nlohmann::json* tints, std::uint32_t tint_index, const ItemModelKey& key,
                        const Colormap* grass_colormap);

// What the cache trims by: a saturating sum in which each quad sprite's pixels count once by handle.
std::uint64_t estimated_bytes(const ItemModel& model);

}  // namespace item_models
}  // namespace loam
