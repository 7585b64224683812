#pragma once

// A block or item model document, its parent chain already folded in, as a flat list of textured quads
// in block units with their sprites resolved; and the same turned by a blockstate variant's quarter turns.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "models/blockstates.h"
#include "models/geometry.h"
#include "resources/resource_id.h"

namespace loam {

struct ModelTexture {
  ResourceId sprite;
  bool force_translucent = false;
  friend bool operator==(const ModelTexture&, const ModelTexture&) = default;
};

// One face of one element.
struct ModelQuad {
  ModelTexture texture;
  std::array<ModelVertex, 4> vertices{};
  std::int32_t tint_index = -1;  // negative: not tinted
  Direction face;                // the "faces" key the quad came from, kept when a variant turns the model
  Direction shade_direction;
  Direction cull_face;
  Direction shade_direction_override;
  std::uint8_t light_emission = 0;
  friend bool operator==(const ModelQuad&, const ModelQuad&) = default;
};

struct BlockModel {
  // Elements in document order; within one element its faces from down to east.
  std::vector<ModelQuad> quads;
  bool ambient_occlusion = true;

  static Result<BlockModel> parse(const nlohmann::json& document);
  // Parses and turns by the variant's x and y about the block centre, with the textures held in
  // place when the variant asks for uvlock. The angles are checked before the document is read.
  static Result<BlockModel> load_rotated(const nlohmann::json& document, const BlockstateVariant& variant);

  // The sprite a texture reference ends at ("#" prefixes optional), following "#name" values.
  static Result<ModelTexture> resolve_texture(const nlohmann::json& document, std::string_view reference);
  static Result<Vec3f> read_coordinates(const nlohmann::json& value);
  // In radians; 0 when `key` is absent.
  static Result<float> read_euler_angle(const nlohmann::json& rotation, std::string_view key);
};

namespace block_model {

// The sprite of the built-in missing model.
inline constexpr std::string_view kMissingSprite = "loam:block/missing";

// The folded document of the full cube drawn for a block whose own models cannot be had: variable
// "all" on all six faces, each face culled on its own side.
const nlohmann::json& missing_model_document();

}  // namespace block_model
}  // namespace loam
