#include "session/residency/world_tables.h"

namespace loam {

WorldTables::WorldTables() = default;
WorldTables::~WorldTables() = default;
WorldTables::WorldTables(WorldTables&&) noexcept = default;
WorldTables& WorldTables::operator=(WorldTables&&) noexcept = default;

}  // namespace loam
