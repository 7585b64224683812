/*
 * Unpacks a chunk's bit-packed heightmaps into one number per column and answers top-block queries
 * from them; decode stores the bounds that top_y needs to turn a stored height back into a y.
 */
#include "persistence/heightmap.h"

#include <fmt/format.h>

#include <bit>

namespace loam {

namespace {
constexpr std::string_view kKindNames[kHeightmapKinds] = {"MOTION_BLOCKING", "WORLD_SURFACE", "OCEAN_FLOOR"};
}

std::optional<std::int32_t> Heightmaps::top_y(HeightmapKind kind, std::int32_t x, std::int32_t z) const {
  const auto& column = columns[static_cast<std::size_t>(kind)];
  if (!column) return std::nullopt;
  // The masks accept world coordinates, negative ones too: x -1, z 17 gives index 1 * 16 + 15 =
  // 31. With min_y -64, a stored 65 means y 0.
  return min_y + static_cast<std::int32_t>((*column)[static_cast<std::size_t>((z & 15) * 16 + (x & 15))]) - 1;
}

namespace heightmap {

Result<const NbtTag*> unique_field(const NbtCompound& compound, std::string_view key) {
  const NbtTag* found = nullptr;
  for (const auto& e : compound.entries) {
    if (!tarn::eq_str(e.name, key)) continue;
    if (found) return fail(fmt::format("duplicate {} fields", key));
    found = &e.value;
  }
  return found;
}

Result<Heightmaps> decode(const NbtTag& root, std::int32_t min_y, std::int32_t max_y) {
  if (min_y % 16 != 0 || max_y % 16 != 0 || min_y >= max_y || min_y < kMinDimensionY || max_y > kMaxDimensionY) {
    return fail("unsupported dimension height bounds");
  }
  Heightmaps out;
  out.min_y = min_y;
  out.max_y = max_y;
  const auto* root_compound = root.compound();
  if (!root_compound) return out;
  const NbtTag* maps = LOAM_TRY(unique_field(*root_compound, "Heightmaps"));
  const auto* compound = maps ? maps->compound() : nullptr;
  if (!compound) return out;

  // Heights run from 0 to max_y - min_y inclusive. For -64 to 320 that is 384, so 9 bits, 7
  // entries to a long with one bit left over, and (256 + 6) / 7 = 37 longs; no entry crosses into
  // the next long.
  const auto bits = static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(max_y - min_y)));
  const std::size_t per_long = 64 / bits;
  const std::size_t expected = (kHeightmapColumns + per_long - 1) / per_long;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  for (std::size_t kind = 0; kind < kHeightmapKinds; ++kind) {
    const NbtTag* v = LOAM_TRY(unique_field(*compound, kKindNames[kind]));
    const auto* longs = v ? v->get_if<NbtLongArray>() : nullptr;
    // Any other length does not fit this packing, so the kind stays empty.
    if (!longs || longs->size() != expected) continue;
    auto& column = out.columns[kind].emplace();
    for (std::size_t i = 0; i < kHeightmapColumns; ++i) {
      const auto word = static_cast<std::uint64_t>((*longs)[i / per_long]);
      column[i] = static_cast<std::uint32_t>((word >> ((i % per_long) * bits)) & mask);
    }
  }
  return out;
}

}  // namespace heightmap
}  // namespace loam
