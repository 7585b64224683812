/*
 * Turns a worn stack into an EquipmentRequest and uses that request as the key of a map of loaded
 * models. A miss offers the request to the loader's channel and records a Pending entry;
 * serve_requests answers on the loader's side, and resolve_worn_equipment later turns the entry
 * into Loaded or Failed. The map, the order deque and the byte total describe the same entries and
 * have to change together. They have no lock, so the cache belongs to one thread and the channels
 * are what crosses to the loader.
 */
#include "gui/equipment_cache.h"

#include <array>
#include <limits>
#include <string>

#include "resources/resource_id.h"

namespace loam {
namespace {

struct ArmourSlot {
  std::string_view slot_name;
  std::string_view piece;
};

// The index is the armour slot number, so the order must stay head 0, chest 1, legs 2, feet 3.
constexpr std::array<ArmourSlot, 4> kSlots{
    {{"head", "helmet"}, {"chest", "chestplate"}, {"legs", "leggings"}, {"feet", "boots"}}};

struct Material {
  std::string_view word;
  std::string_view asset;
};

// The word in an item id can differ from the asset's name: "golden" leads to "voxelmoor:gold".
constexpr std::array<Material, 7> kMaterials{{{"iron", "voxelmoor:iron"},
                                              {"golden", "voxelmoor:gold"},
                                              {"copper", "voxelmoor:copper"},
                                              {"leather", "voxelmoor:leather"},
                                              {"diamond", "voxelmoor:diamond"},
                                              {"chainmail", "voxelmoor:chainmail"},
                                              {"netherite", "voxelmoor:netherite"}}};

constexpr std::string_view kNamespace = "voxelmoor:";

std::optional<std::string> string_member(const NbtTag* compound, std::string_view key) {
  const NbtTag* value = compound != nullptr ? compound->compound_get(key) : nullptr;
  return value != nullptr ? nbt_string_tag_to_string(*value) : std::nullopt;
}

std::optional<std::string> canonical_member(const NbtTag* compound, std::string_view key) {
  const auto text = string_member(compound, key);
  return text ? resource_id_canonical_string(*text) : std::nullopt;
}

// Indexes kSlots unchecked, so the slot must be below 4; request_for_item tests that first. For
// "voxelmoor:golden_boots" in slot 3, the rest "golden_boots" splits at 6, "boots" equals the
// slot's piece and "golden" gives "voxelmoor:gold". In slot 0 the piece is "helmet", so the same
// item gives none.
std::optional<std::string> asset_from_item_id(std::string_view item_id, std::uint8_t slot) {
  // Handled apart because "turtle" is not in kMaterials, so the general path below would give
  // none.
  if (item_id == "voxelmoor:turtle_helmet") {
    return slot == 0 ? std::optional<std::string>("voxelmoor:turtle_scute") : std::nullopt;
  }
  if (!item_id.starts_with(kNamespace)) return std::nullopt;
  const std::string_view rest = item_id.substr(kNamespace.size());
  const auto split = rest.find('_');
  if (split == std::string_view::npos || rest.substr(split + 1) != kSlots[slot].piece) return std::nullopt;
  for (const Material& material : kMaterials) {
    if (material.word == rest.substr(0, split)) return std::string(material.asset);
  }
  return std::nullopt;
}

// Counts four bytes a pixel, so a 64 by 32 layer adds 8192. The room left is compared before
// adding, which makes the sum stop at the maximum instead of wrapping to a small number.
std::uint64_t layers_size(const EquipmentLayers& layers) {
  std::uint64_t size = 0;
  for (const EquipmentLayer& layer : layers) {
    const std::uint64_t bytes = layer.image ? std::uint64_t{layer.image->width} * layer.image->height * 4 : 0;
    size = size > std::numeric_limits<std::uint64_t>::max() - bytes ? std::numeric_limits<std::uint64_t>::max()
                                                                    : size + bytes;
  }
  return size;
}

// Stops at zero: an unsigned wrap would leave a huge total and make evict drop all but one model.
void take_off(std::uint64_t& total, std::uint64_t size) { total = total > size ? total - size : 0; }

}  // namespace

std::pair<EquipmentCache, EquipmentLoaderEnds> EquipmentCache::make(Shared<TrimRegistry> trims) {
  // Requests are bounded, so a busy loader makes try_send fail instead of building a backlog;
  // results are unbounded, so the loader need not wait for the cache to drain them.
  auto [request_sender, request_receiver] = make_channel<EquipmentRequest>(kRequestSlots);
  auto [result_sender, result_receiver] = unbounded_channel<EquipmentResult>();
  EquipmentCache cache;
  cache.requests = std::move(request_sender);
  cache.results = std::move(result_receiver);
  cache.trims = std::move(trims);
  return {std::move(cache), EquipmentLoaderEnds{std::move(request_receiver), std::move(result_sender)}};
}

EquipmentCache::Entry* EquipmentCache::find(const EquipmentRequest& request) {
  // Spares hashing the request's strings while nothing is held.
  if (entries.empty()) return nullptr;
  const auto found = entries.find(request);
  return found == entries.end() ? nullptr : &found->second;
}

void EquipmentCache::evict() {
  // Pending and Failed entries count towards the 64 but hold no bytes. With 100 MiB and then 40
  // MiB loaded, 140 exceeds 128, so the older goes and 40 remain. A single model over the limit
  // stays, as the byte rule needs two entries.
  while (order.size() > kMaxModels || (order.size() >= 2 && total > kMaxBytes)) {
    const auto found = entries.find(order.front());
    if (found != entries.end()) {
      // Bytes enter the total when an entry becomes Loaded, so other states have nothing to give
      // back.
      if (found->second.state == State::Loaded) take_off(total, found->second.size);
      entries.erase(found);
    }
    order.pop_front();
  }
}

namespace equipment_cache {

std::optional<EquipmentRequest> request_for_item(const TrimRegistry& trims, std::string_view item_id,
                                                 const NbtTag* patch, std::uint8_t slot) {
  if (slot >= kSlots.size()) return std::nullopt;
  // A patch that is not a compound is treated like no patch, and the item id decides.
  const NbtTag* components = patch != nullptr && patch->compound() != nullptr ? patch : nullptr;
  EquipmentRequest request;
  // The "!" key marks the component as removed, which overrides the equipment that the item id
  // would give.
  if (components != nullptr && components->compound_get("!voxelmoor:equippable") != nullptr) return std::nullopt;
  if (const NbtTag* equippable = components ? components->compound_get("voxelmoor:equippable") : nullptr) {
    // A missing slot member is an empty optional, which differs from any name, so it also ends
    // here. Once the component is present, the item id is not used as a fallback.
    if (string_member(equippable, "slot") != kSlots[slot].slot_name) return std::nullopt;
    auto asset = canonical_member(equippable, "asset_id");
    if (!asset) return std::nullopt;
    request.asset = std::move(*asset);
  } else {
    auto asset = asset_from_item_id(item_id, slot);
    if (!asset) return std::nullopt;
    request.asset = std::move(*asset);
  }
  if (const NbtTag* dye = components ? components->compound_get("voxelmoor:dyed_color") : nullptr) {
    if (const auto colour = dye->as_i32()) {
      request.dyed = true;
      // Clears the top byte, so tags that differ there alone share one cache entry; -1 becomes
      // 0xFFFFFF.
      request.dye_color = static_cast<std::uint32_t>(*colour) & 0xFFFFFFu;
    }
  }
  if (const NbtTag* trim = components ? components->compound_get("voxelmoor:trim") : nullptr) {
    const auto material = canonical_member(trim, "material");
    const auto pattern = canonical_member(trim, "pattern");
    const auto palette = material ? trims.materials.find(*material) : trims.materials.end();
    const auto asset = pattern ? trims.patterns.find(*pattern) : trims.patterns.end();
    // Both halves must be in the registry. Otherwise the request goes on without a trim and the
    // plain armour still shows.
    if (palette != trims.materials.end() && asset != trims.patterns.end()) {
      request.trim = EquipmentTrim{*material, *pattern, asset->second.asset_id, palette->second, asset->second.decal};
    }
  }
  request.leggings = slot == 2;
  return request;
}

void serve_requests(EquipmentLoaderEnds& ends,
                    const std::function<Result<EquipmentLayers>(const EquipmentRequest&)>& load) {
  while (std::optional<EquipmentRequest> request = ends.requests.recv()) {
    // The load borrows the request, so it has to finish before the request is moved into the
    // result.
    Result<EquipmentLayers> layers = load(*request);
    EquipmentResult result{std::move(*request), std::nullopt};
    // A failed load is still answered, with no layers, so the entry leaves Pending and becomes
    // Failed.
    if (layers) result.layers = Shared<EquipmentLayers>::make(std::move(*layers));
    if (!ends.results.send(std::move(result))) return;
  }
}

}  // namespace equipment_cache

std::optional<Shared<EquipmentLayers>> equipment_asset_for_item(EquipmentCache& cache, std::string_view item_id,
                                                                const NbtTag* patch, std::uint8_t slot) {
  // Stands in while the cache has no registry: no trim is found in it, so stacks resolve to
  // untrimmed models.
  static const TrimRegistry kNoTrims;
  std::optional<EquipmentRequest> request =
      equipment_cache::request_for_item(cache.trims ? *cache.trims : kNoTrims, item_id, patch, slot);
  if (!request) return std::nullopt;
  if (const EquipmentCache::Entry* entry = cache.find(*request)) {
    // Pending and Failed both show nothing. A Failed entry stays in the map until evicted, which
    // keeps a broken model from being requested again on each call.
    return entry->state == EquipmentCache::State::Loaded ? entry->layers : std::nullopt;
  }
  // A full or closed channel records nothing, so a later frame offers the request again.
  if (!cache.requests.try_send(*request)) return std::nullopt;
  // The map takes a copy before the deque takes the original; the reverse order would store a
  // moved-from key. Evicting comes last, when both containers hold the new request.
  cache.entries.emplace(*request, EquipmentCache::Entry{});
  cache.order.push_back(std::move(*request));
  cache.evict();
  return std::nullopt;
}

bool resolve_worn_equipment(EquipmentCache& cache) {
  bool changed = false;
  while (true) {
    auto received = cache.results.try_recv();
    if (!received) break;
    EquipmentCache::Entry* entry = cache.find(received->request);
    if (entry == nullptr) continue;  // evicted while it loaded
    // A request evicted while loading and then asked for again can be answered twice. The second
    // answer finds a Loaded entry, whose old size must come off before the new one is added.
    if (entry->state == EquipmentCache::State::Loaded) take_off(cache.total, entry->size);
    entry->layers.reset();
    entry->size = 0;
    if (received->layers) {
      entry->state = EquipmentCache::State::Loaded;
      entry->size = layers_size(**received->layers);
      entry->layers = std::move(received->layers);
      cache.total = cache.total > std::numeric_limits<std::uint64_t>::max() - entry->size
                        ? std::numeric_limits<std::uint64_t>::max()
                        : cache.total + entry->size;
    } else {
      entry->state = EquipmentCache::State::Failed;
    }
    changed = true;
  }
  // Runs after the loop because new bytes arrive there, and erasing inside it could invalidate the
  // entry in use.
  cache.evict();
  return changed;
}

}  // namespace loam
