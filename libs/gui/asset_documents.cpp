/*
 * Small decoding helpers for asset readers that report unsuitable JSON values as absent instead of
 * throwing, plus a read that tries the asset index second.
 */
#include "gui/asset_documents.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace loam {

using nlohmann::json;

std::optional<std::int32_t> json_as_i32(const json& value) {
  // Unsigned values must be tested first, because nlohmann also counts them as integers. Read as
  // signed, 18446744073709551615 would turn into -1 and pass the range check.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

namespace asset_documents {

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length and its own low bits. For C3 A9 the length is 2, the
    // lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // The second condition stops a sequence cut short at the end from reading past the text.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

Result<Bytes> read_with_index_fallback(ReadResult read, const AssetIndex& index, const GameFolder& folder,
                                       std::string_view name) {
  auto bytes = LOAM_TRY(std::move(read));
  // Bytes found by the first read win; the index is consulted only when that read yielded none.
  if (bytes) return std::move(*bytes);
  return index.read_object(folder, name);
}

}  // namespace asset_documents
}  // namespace loam
