/*
 * Reads a leaves block's text properties into a validated distance and builds the decay test on
 * it. Anything out of form gives the default result, which is invalid with distance 0, so the
 * decay test rejects it without an error.
 */
#include "session/blocks/records/leaves_state.h"

#include <optional>
#include <string>

#include "session/residency/tick_queues.h"

namespace loam {
namespace {

bool is_boolean_text(const std::string& v) { return v == "true" || v == "false"; }

// Only the canonical spelling counts: no sign and no leading zero.
std::optional<std::uint8_t> canonical_distance(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '7') return std::nullopt;
  return static_cast<std::uint8_t>(text[0] - '0');
}

}  // namespace

LeavesInfo leaves_state_info(const BlockState& state) {
  // The size of three together with the three lookups below rules out extra properties.
  if (!leaves_kind(state.name) || state.properties.size() != 3) return {};
  const auto persistent = state.properties.find("persistent");
  const auto waterlogged = state.properties.find("waterlogged");
  const auto distance = state.properties.find("distance");
  if (persistent == state.properties.end() || waterlogged == state.properties.end() ||
      distance == state.properties.end()) {
    return {};
  }
  if (!is_boolean_text(persistent->second) || !is_boolean_text(waterlogged->second)) return {};
  const std::optional<std::uint8_t> d = canonical_distance(distance->second);
  if (!d) return {};
  return {true, *d};
}

bool is_leaves_decay_candidate(const BlockState& state) {
  const LeavesInfo info = leaves_state_info(state);
  // Validity comes first: it guarantees that `persistent` exists, so `at` cannot throw.
  return info.valid && info.distance == kLeavesFarDistance && state.properties.at("persistent") == "false";
}

}  // namespace loam
