#include "models/sprites.h"

#include <nlohmann/json.hpp>
#include <string>

#include "resources/json_record.h"

namespace loam {

namespace {

std::optional<std::uint32_t> as_u32(const nlohmann::json& value) {
  const auto number = json_record::json_as_u64(value);
  if (!number || *number > 0xFFFF'FFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

}  // namespace

Result<FrameSpec> read_frame_spec(const nlohmann::json& value) {
  auto invalid = [] { return fail(std::string(kFrameSpecError)); };
  if (const auto index = as_u32(value)) return FrameIndex{*index};
  if (!value.is_object()) return invalid();
  const auto index = value.find("index");
  if (index == value.end()) return invalid();
  const auto number = as_u32(*index);
  if (!number) return invalid();
  TimedFrame frame{*number, std::nullopt};
  if (const auto time = value.find("time"); time != value.end() && !time->is_null()) {
    frame.time = as_u32(*time);
    if (!frame.time) return invalid();
  }
  return frame;
}

Result<FrameSpec> parse_frame_spec(std::span<const std::uint8_t> text) {
  auto document = json_record::parse(text);
  if (!document) return fail(std::string(kFrameSpecError));
  if (document->has_duplicate(document->value, "index") || document->has_duplicate(document->value, "time")) {
    return fail(std::string(kFrameSpecError));
  }
  return read_frame_spec(document->value);
}

}  // namespace loam
