#include <cstdlib>

#include "platform/time_zone.h"

namespace loam::platform {

void keep_time_zone_loaded() {
  // glibc's own default; a leading colon names a zone file. A zone the player set is theirs.
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace loam::platform
