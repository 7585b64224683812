#pragma once

// Pieces shared by the readers of the GUI asset documents: JSON integers and members, the code
// points of a JSON string, and the read that falls back to the asset index.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"

namespace loam {

// A JSON integer (no fraction, no exponent) within the signed 32-bit range.
std::optional<std::int32_t> json_as_i32(const nlohmann::json& value);
namespace asset_documents {

inline constexpr std::string_view kVoxelmoorPrefix = "voxelmoor:";

// The value under `key`; none when `object` is not an object or lacks the key.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// The code points of a valid UTF-8 text (nlohmann has checked it).
std::vector<std::uint32_t> code_points(std::string_view text);

// A read through the packs (or every layer), falling back to the asset index object of the same name.
Result<Bytes> read_with_index_fallback(ReadResult read, const AssetIndex& index, const GameFolder& folder,
                                       std::string_view name);

}  // namespace asset_documents

}  // namespace loam
