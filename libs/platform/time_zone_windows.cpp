#include "platform/time_zone.h"

namespace loam::platform {

// The lookup on every conversion is glibc's; the Windows runtime is left as it is.
void keep_time_zone_loaded() {}

}  // namespace loam::platform
