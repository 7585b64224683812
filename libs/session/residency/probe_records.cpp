/*
 * Reads the text properties of a leaves block state into typed values, giving none when the state
 * does not have the expected form.
 */
#include "session/residency/probe_records.h"

#include <charconv>
#include <string>

#include "session/residency/tick_queues.h"

namespace loam::probe_records {

std::optional<LeavesProperties> leaves_properties(const BlockState& state) {
  // With a count of three and all three names found below, no other property can be present.
  if (!leaves_kind(state.name) || state.properties.size() != 3) return std::nullopt;
  const auto persistent = state.properties.find("persistent");
  const auto waterlogged = state.properties.find("waterlogged");
  const auto distance = state.properties.find("distance");
  if (persistent == state.properties.end() || waterlogged == state.properties.end() ||
      distance == state.properties.end())
    return std::nullopt;
  LeavesProperties out;
  if (persistent->second == "true") {
    out.persistent = true;
  } else if (persistent->second != "false") {
    return std::nullopt;
  }
  out.waterlogged = waterlogged->second == "true";
  const std::string& text = distance->second;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so the end test is what refuses 7x; 0 and 8 fail the
  // range.
  if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > 7) return std::nullopt;
  out.distance = static_cast<std::uint8_t>(value);
  return out;
}

}  // namespace loam::probe_records
