#pragma once

// Armour equipment: the trim registry read from the data packs, and the equipment models that say how
// a worn piece is drawn: texture layers, some tinted with a dye colour, and one recoloured trim layer.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gui/gui_image.h"
#include "resources/game_resources.h"

namespace loam {

struct TrimPattern {
  std::string asset_id;  // canonical "namespace:path"
  bool decal = false;
};

// The trim materials and patterns that exist, keyed by their "namespace:path" as listed.
struct TrimRegistry {
  std::unordered_map<std::string, std::string> materials;  // to the palette's canonical id
  std::unordered_map<std::string, TrimPattern> patterns;
};

// Reads every "trim_material" and "trim_pattern" document of the data layers. A file that is absent,
// not JSON or without a usable identifier is passed over; a listing or read error fails the load.
Result<TrimRegistry> load_trim_definitions(const GameResources& resources);

// Red, green and blue multipliers from 0 to 1.
struct Tint {
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
};

// The armour trim of a request; every text is a canonical "namespace:path".
struct EquipmentTrim {
  std::string material;
  std::string pattern;
  std::string texture;  // the pattern's asset, the default trim texture
  std::string palette;  // the material's palette, the default palette
  bool decal = false;   // part of the request's identity only; the layers do not depend on it

  friend bool operator==(const EquipmentTrim&, const EquipmentTrim&) = default;
};

// One equipment model to load, and the key of the equipment cache.
struct EquipmentRequest {
  std::string asset;  // canonical, such as "voxelmoor:iron"
  std::optional<EquipmentTrim> trim;
  bool dyed = false;
  std::uint32_t dye_color = 0;  // 0xRRGGBB, meaningful only when dyed
  bool leggings = false;        // the "humanoid_leggings" layers instead of "humanoid"

  // The dye colour counts only when dyed.
  friend bool operator==(const EquipmentRequest& a, const EquipmentRequest& b) {
    return a.asset == b.asset && a.leggings == b.leggings && a.dyed == b.dyed &&
           (!a.dyed || a.dye_color == b.dye_color) && a.trim == b.trim;
  }
};

struct EquipmentRequestHash {
  std::size_t operator()(const EquipmentRequest& request) const;
};

// One drawn layer; the image is shared, never copied, from the reader to drawing.
struct EquipmentLayer {
  Shared<GuiImage> image;
  Tint tint;
};

using EquipmentLayers = std::vector<EquipmentLayer>;

namespace equipment_models {

inline constexpr std::size_t kMaxLayers = 32;
// Decoded texture bytes of one model, its trim layer included.
inline constexpr std::uint64_t kModelBudget = 134'217'728;
inline constexpr std::uint32_t kMaxTextureSide = 4096;
inline constexpr std::uint64_t kMaxTextureBytes = 64ull * 1024 * 1024;

}  // namespace equipment_models

// The layers of one model in drawing order, the trim layer last. A broken trim only costs the trim
// layer, which is reported on standard error; every other problem fails the whole model.
Result<EquipmentLayers> load_equipment_models(const GameResources& resources, const EquipmentRequest& request);
// The trim picture for the layer kind, with the equipment document's trim overrides applied.
Result<GuiImage> load_trim_palettes(const GameResources& resources, const EquipmentTrim& trim,
                                    std::string_view layer_kind, const nlohmann::json& document);
// The first frame of a texture, cut by its sidecar's animation.
Result<GuiImage> read_equipment_texture(const GameResources& resources, std::string_view path);

}  // namespace loam
