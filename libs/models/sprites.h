#pragma once

// One entry of an animated sprite's "frames" list: a bare frame index, or an index with its own time.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <variant>

#include "core/error.h"

namespace loam {

struct FrameIndex {
  std::uint32_t index = 0;
  friend bool operator==(const FrameIndex&, const FrameIndex&) = default;
};

struct TimedFrame {
  std::uint32_t index = 0;
  std::optional<std::uint32_t> time;
  friend bool operator==(const TimedFrame&, const TimedFrame&) = default;
};

using FrameSpec = std::variant<FrameIndex, TimedFrame>;

inline constexpr std::string_view kFrameSpecError = "data did not match any variant of untagged enum FrameSpec";

// Reads a parsed entry. A parsed object has already lost a repeated member; `parse_frame_spec` sees it.
Result<FrameSpec> read_frame_spec(const nlohmann::json& value);
// Reads the source text of one entry, refusing an object that repeats "index" or "time".
Result<FrameSpec> parse_frame_spec(std::span<const std::uint8_t> text);

}  // namespace loam
