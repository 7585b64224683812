#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "models/block_model.h"
#include "models/blockstates.h"

namespace {

// How far the model's farthest vertex coordinate lies from the block centre: a quarter turn about the
// centre moves coordinates between axes, never nearer or farther.
float reach_of(const loam::BlockModel& model) {
  float farthest = 0;
  for (const loam::ModelQuad& quad : model.quads) {
    for (const loam::ModelVertex& vertex : quad.vertices) {
      for (const float c : {vertex.x, vertex.y, vertex.z}) {
        farthest = std::max(farthest, std::abs(c - 0.5f));
      }
    }
  }
  return farthest;
}

// The same faces, their vertices where the model alone has them up to the rounding of a turn about the
// centre ((v - 0.5) + 0.5 need not give v back in floats); a coordinate past the float range stays past it.
bool same_faces(const loam::BlockModel& a, const loam::BlockModel& b) {
  if (a.quads.size() != b.quads.size() || a.ambient_occlusion != b.ambient_occlusion) return false;
  const auto near = [](float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return !std::isfinite(x) && !std::isfinite(y);
    return std::abs(x - y) <= 1e-5f * std::max({1.0f, std::abs(x), std::abs(y)});
  };
  for (std::size_t i = 0; i < a.quads.size(); ++i) {
    const loam::ModelQuad& p = a.quads[i];
    const loam::ModelQuad& q = b.quads[i];
    if (p.texture != q.texture || p.face != q.face || p.cull_face != q.cull_face || p.tint_index != q.tint_index) {
      return false;
    }
    for (std::size_t v = 0; v < p.vertices.size(); ++v) {
      const loam::ModelVertex& m = p.vertices[v];
      const loam::ModelVertex& n = q.vertices[v];
      if (!near(m.x, n.x) || !near(m.y, n.y) || !near(m.z, n.z) || !near(m.u, n.u) || !near(m.v, n.v)) return false;
    }
  }
  return true;
}

}  // namespace

// The mutations keep to a model document that is JSON and a variant that reads as a variant.
LOAM_FUZZ_GATED_MUTATOR([](std::span<const std::uint8_t> input) {
  const auto parts = loam::fuzz::split(input, loam::fuzz::kPartSeparator, 2);
  if (parts.size() < 2 || !loam::fuzz::is_json(parts[0])) return false;
  const auto value = nlohmann::json::parse(parts[1].begin(), parts[1].end(), nullptr, false);
  return !value.is_discarded() && loam::BlockstateVariant::parse(value).has_value();
})

// The input's parts (cut at the seed separator) stand as a block model's document (its "parent" chain
// already folded in, as the model reader hands it on) and a blockstate variant naming it. The variant is
// read as a blockstate file's variant is read, and the model turned by it as the mesher turns it. A
// variant that does not turn reads as the model alone; a turn keeps every face and keeps the
// vertices as far from the block centre as they were.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 2);
  const auto document = nlohmann::json::parse(parts[0].begin(), parts[0].end(), nullptr, false);
  if (document.is_discarded()) return 0;
  const auto model = loam::BlockModel::parse(document);

  loam::BlockstateVariant still;
  still.model = loam::ResourceId::parse("voxelmoor:block/fuzz").value();
  const auto unturned = loam::BlockModel::load_rotated(document, still);
  if (unturned.has_value() != model.has_value()) std::abort();
  if (model && !same_faces(*unturned, *model)) std::abort();
  if (parts.size() < 2) return 0;

  const auto value = nlohmann::json::parse(parts[1].begin(), parts[1].end(), nullptr, false);
  if (value.is_discarded()) return 0;
  const auto variant = loam::BlockstateVariant::parse(value);
  if (!variant) return 0;
  loam::fuzz::reached_reader();
  const auto turned = loam::BlockModel::load_rotated(document, *variant);
  if (!turned || !model) return 0;
  if (turned->quads.size() != model->quads.size()) std::abort();
  const float before = reach_of(*model);
  if (reach_of(*turned) > before + 1e-3f * std::max(1.0f, before)) std::abort();
  return 0;
}
