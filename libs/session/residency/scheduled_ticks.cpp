#include "session/residency/scheduled_ticks.h"

namespace loam {

ScheduledTicks::ScheduledTicks() = default;
ScheduledTicks::~ScheduledTicks() = default;
ScheduledTicks::ScheduledTicks(ScheduledTicks&&) noexcept = default;
ScheduledTicks& ScheduledTicks::operator=(ScheduledTicks&&) noexcept = default;

}  // namespace loam
