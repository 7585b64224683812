#pragma once

// The play window's cache of equipment models for worn items: works out which model a worn stack
// needs, hands unknown models to the loader thread without waiting, takes its answers in and keeps at
// most 64 models and 128 MiB of textures, oldest request out first.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/channel.h"
#include "core/shared.h"
#include "gui/equipment_models.h"
#include "persistence/nbt_tag.h"

namespace loam {

// The loader's answer: the layers, or none when the model failed.
struct EquipmentResult {
  EquipmentRequest request;
  std::optional<Shared<EquipmentLayers>> layers;
};

// The loader thread's ends of the cache's two channels.
struct EquipmentLoaderEnds {
  Receiver<EquipmentRequest> requests;
  Sender<EquipmentResult> results;
};

// The layers worn in the armour slots head (0), chest (1), legs (2) and feet (3).
using WornEquipmentLayers = std::array<std::optional<Shared<EquipmentLayers>>, 4>;

struct EquipmentCache {
  static constexpr std::size_t kRequestSlots = 32;
  static constexpr std::size_t kMaxModels = 64;
  static constexpr std::uint64_t kMaxBytes = 134'217'728;

  enum class State : std::uint8_t { Pending, Failed, Loaded };
  struct Entry {
    State state = State::Pending;
    std::uint64_t size = 0;
    std::optional<Shared<EquipmentLayers>> layers;  // loaded entries only
  };

  Sender<EquipmentRequest> requests;
  Receiver<EquipmentResult> results;
  std::deque<EquipmentRequest> order;  // in the order the requests entered `entries`
  std::unordered_map<EquipmentRequest, Entry, EquipmentRequestHash> entries;
  Shared<TrimRegistry> trims;
  std::uint64_t total = 0;  // bytes of every loaded entry

  // The cache with its two channels; the loader thread takes the other ends.
  static std::pair<EquipmentCache, EquipmentLoaderEnds> make(Shared<TrimRegistry> trims);

  Entry* find(const EquipmentRequest& request);
  // Drops the oldest requests while more than 64 are held, or while the loaded textures exceed
  // 128 MiB and more than one model is held.
  void evict();
};

namespace equipment_cache {

// The model a stack with item id `item_id` and component patch `patch` shows in armour slot `slot`;
// none when it has no equipment there.
std::optional<EquipmentRequest> request_for_item(const TrimRegistry& trims, std::string_view item_id,
                                                 const NbtTag* patch, std::uint8_t slot);

// The loader thread's loop: answers every request until the cache drops its end.
void serve_requests(EquipmentLoaderEnds& ends,
                    const std::function<Result<EquipmentLayers>(const EquipmentRequest&)>& load);

}  // namespace equipment_cache

// The layers of a worn stack when its model is loaded; otherwise none, and the model is asked for
// once the loader has room.
std::optional<Shared<EquipmentLayers>> equipment_asset_for_item(EquipmentCache& cache, std::string_view item_id,
                                                                const NbtTag* patch, std::uint8_t slot);
// Takes in every finished model; true when any entry changed.
bool resolve_worn_equipment(EquipmentCache& cache);

}  // namespace loam
