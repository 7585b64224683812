#pragma once

// The unihex font: glyph lines with their size overrides, the archives that hold them, and the
// providers of "unifont.json" that the font options select.

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/error.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"

namespace loam {

// A unihex glyph: 16 row masks in which bit (width - 1 - column) is an inked pixel.
struct UnifontGlyph {
  std::array<std::uint32_t, 16> rows{};
  std::uint32_t width = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;

  // Fills `left` and `right` from the inked columns, as a glyph without a size override gets them.
  static UnifontGlyph from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width);
};

using UnifontGlyphs = std::unordered_map<std::uint32_t, UnifontGlyph>;

struct SizeOverride {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
};

// Each ".hex" entry of a unifont archive is read up to this declared size...
inline constexpr std::uint64_t kMaxUnihexEntryBytes = 16 * 1024 * 1024;
// ...and all entries of one archive together up to this many bytes of text.
inline constexpr std::uint64_t kMaxUnihexArchiveBytes = 64 * 1024 * 1024;

std::optional<SizeOverride> parse_size_override(const nlohmann::json& element);
// The glyph lines of one provider's text; lines that break a rule are skipped.
UnifontGlyphs parse_unihex(std::string_view text, std::span<const SizeOverride> overrides);
// The glyphs of a unihex archive (a ZIP of ".hex" entries).
Result<UnifontGlyphs> read_unihex_archive(std::span<const std::uint8_t> zip, std::span<const SizeOverride> overrides);
// Every unihex provider of "unifont.json" that the two font options select, merged first come first kept.
Result<UnifontGlyphs> load_unifont(const GameResources& resources, const AssetIndex& index, const GameFolder& folder,
                                   bool force_unicode_font, bool japanese_glyph_variants);

}  // namespace loam
