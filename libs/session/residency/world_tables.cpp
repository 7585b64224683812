#include "session/residency/world_tables.h"

namespace loam {

InstalledHandles::InstalledHandles() = default;
InstalledHandles::~InstalledHandles() = default;
InstalledHandles::InstalledHandles(InstalledHandles&&) noexcept = default;
InstalledHandles& InstalledHandles::operator=(InstalledHandles&&) noexcept = default;

}  // namespace loam
