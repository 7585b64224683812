#pragma once

// A model id turned into one document with its parent chain folded in, and the display transforms that
// item rendering reads from such a document.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// The merged document (an object that never holds "parent"), and whether the chain ends in the built-in
// generated-item model with no "elements" on the way.
struct ResolvedModel {
  nlohmann::json document = nlohmann::json::object();
  bool generated = false;
};

// Reads one asset path: its bytes, absent, or a read failure.
using ModelReader = std::function<ReadResult(std::string_view path)>;

struct DisplayTransform {
  std::array<float, 3> translation{0, 0, 0};  // block units, each within [-5, 5]
  std::array<float, 3> rotation{0, 0, 0};     // degrees, as written
  std::array<float, 3> scale{1, 1, 1};        // each within [-4, 4]

  // No value gives the default transform.
  static Result<DisplayTransform> parse(const nlohmann::json* value);

  friend bool operator==(const DisplayTransform&, const DisplayTransform&) = default;
};

enum class GuiLight : std::uint8_t { Front, Side };

struct ModelDisplay {
  DisplayTransform thirdperson_righthand;
  DisplayTransform thirdperson_lefthand;
  DisplayTransform firstperson_righthand;
  DisplayTransform firstperson_lefthand;
  DisplayTransform ground;
  DisplayTransform gui;
  GuiLight gui_light = GuiLight::Side;

  // The six contexts in their order, then "gui_light"; the first error ends the reading.
  static Result<ModelDisplay> read(const ResolvedModel& model);

  friend bool operator==(const ModelDisplay&, const ModelDisplay&) = default;
};

namespace resolved_model {

inline constexpr std::size_t kMaxParentChain = 128;

// Reads through the game resources: resource packs from the highest, then the client archive.
ModelReader asset_reader(const GameResources& resources);

ResolvedModel generated_model();

Result<ResolvedModel> resolve_model(const ModelReader& reader, std::string_view id);
// `visited` holds the ids being resolved, from the requested one down; it is as given again on return.
Result<ResolvedModel> resolve_model_parents(const ModelReader& reader, const ResourceId& id,
                                            std::vector<ResourceId>& visited);

Result<std::array<float, 3>> parse_display_vector(const nlohmann::json& object, std::string_view key,
                                                  const std::array<float, 3>& fallback);

}  // namespace resolved_model
}  // namespace loam
