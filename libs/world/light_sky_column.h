#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "world/light_block.h"
#include "world/light_properties.h"
#include "world/loaded.h"

namespace loam {

// A column height that does not exist: nothing in the column stops sky light.
inline constexpr std::int32_t kNoSkyHeight = std::numeric_limits<std::int32_t>::min();

// A block column (x, z); ordered by x, then z.
struct ColumnPos {
  std::int32_t x = 0;
  std::int32_t z = 0;
  friend auto operator<=>(const ColumnPos&, const ColumnPos&) = default;
};

// The cached sky-light height of one column: the lowest y in full sky light, or kNoSkyHeight.
struct SkyColumn {
  LightHeightRange range;
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::int32_t height = kNoSkyHeight;

  friend bool operator==(const SkyColumn&, const SkyColumn&) = default;
};

using SkyColumnMap = std::map<ColumnPos, SkyColumn>;

// A section of the world by chunk x, chunk z and section y.
using SectionKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// The state of one column's blocks for one computation: light properties looked up once per state.
class ColumnProbe {
 public:
  // None when the column's chunk is missing, or not "voxelmoor:full" while `require_full`.
  static std::optional<ColumnProbe> make(const LoadedWorld& world, std::int32_t min_y, std::int32_t max_y,
                                         std::int32_t x, std::int32_t z, bool require_full);
  // Whether `make` would succeed, without building the probe.
  static bool can_probe(const LoadedWorld& world, std::int32_t x, std::int32_t z, bool require_full);

  // The properties index of the block at y; the empty entry outside [min_y, max_y). None when the
  // block or its light properties cannot be found.
  std::optional<std::uint32_t> properties_at(std::int32_t y);
  const LightProperties& operator[](std::uint32_t index) const { return table_[index]; }
  std::int32_t min_y() const { return min_y_; }

 private:
  ColumnProbe(const LoadedWorld& world, std::int32_t min_y, std::int32_t max_y, std::int32_t x, std::int32_t z)
      : world_(&world), min_y_(min_y), max_y_(max_y), x_(x), z_(z) {}

  const LoadedWorld* world_;
  std::int32_t min_y_, max_y_, x_, z_;
  LightPropertiesTable table_;
};

// What the column computation reads, with its section scan classes kept for the context's life.
// Each chunk is held as it was when a column first met it: a later write to the world copies the
// chunk and leaves the held one, so the context reads one unchanging view of every chunk it knows,
// and its columns find their chunk and sections without a lookup.
struct ColumnContext {
  static constexpr std::uint8_t kScanIt = 0, kAllAir = 1, kCannotScan = 2, kUnscanned = 0xFF;
  // The held chunk; the classes of its sections by section y + 128, with the sections themselves
  // (null where absent) once classified; and the lowest section from which every section up to the
  // top of the build height is known to be all air: columns start below it.
  struct ScanRow {
    Shared<Chunk> chunk;
    std::array<std::uint8_t, 256> classes;
    std::array<const Section*, 256> sections{};
    std::int32_t air_from = std::numeric_limits<std::int32_t>::max();
  };

  ColumnContext(const LoadedWorld* read, LightHeightRange height_range, bool full_only)
      : world(read), range(height_range), require_full(full_only) {}

  const LoadedWorld* world = nullptr;
  LightHeightRange range;
  bool require_full = true;
  // Per chunk, one row of section scan classes: a column looks its chunk up once, not per section.
  std::map<ChunkPos, ScanRow> scan_classes;
  // Light properties of the states met, shared by every column of the context.
  LightPropertiesTable properties;
  // The row of the chunk asked for last; map nodes never move, so the pointer stays valid.
  ChunkPos last_chunk;
  ScanRow* last_row = nullptr;
  // Why the last column that could not be computed could not be.
  std::string failure;

  // The cached class of a section; none while it was not scanned.
  std::optional<std::uint8_t> scan_class(SectionKey key) const {
    const auto [cx, cz, sy] = key;
    const auto row = scan_classes.find(ChunkPos{cx, cz});
    if (row == scan_classes.end() || sy < -128 || sy > 127) return std::nullopt;
    const std::uint8_t k = row->second.classes[static_cast<std::size_t>(sy + 128)];
    if (k == kUnscanned) return std::nullopt;
    return k;
  }
};

enum class SectionClass : std::uint8_t { Empty = 0, Occupied = 1, Unknown = 2 };
enum class ColumnUpdate : std::uint8_t { Unchanged, Updated, Undecided };

// The outcome of looking again at one boundary of a column.
struct ColumnRescan {
  enum class Kind : std::uint8_t { Unchanged, Moved, Undecided };
  Kind kind = Kind::Unchanged;
  std::int32_t height = kNoSkyHeight;  // with Moved
};

namespace sky_light {

// Sky light cannot pass from `upper` straight down into `lower`.
bool stops_downward(const LightProperties& upper, const LightProperties& lower);

// None when the column cannot be computed; the context's `failure` then says why.
std::optional<SkyColumn> compute_column_height(ColumnContext& context, std::int32_t x, std::int32_t z);
// Follows one block change at y in the column's record; only Updated writes it (its height). `why`,
// when given, says what left it Undecided.
ColumnUpdate update_column_height(SkyColumn& column, const LoadedWorld& world, std::int32_t y,
                                  std::string* why = nullptr);
ColumnRescan rescan_column_height(ColumnProbe& probe, std::int32_t upper_y, std::int32_t old_height,
                                  std::uint32_t upper, std::uint32_t lower);
SectionClass classify_section(const LoadedWorld& world, const LightHeightRange& range, std::int32_t sx, std::int32_t sz,
                              std::int32_t sy);

}  // namespace sky_light
}  // namespace loam
